// Serves our pages to the web views under our own secure scheme: the embedded page files, and
// the pictures the user added, from their folder only.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

#include "runtime/core/page_files.hpp"

namespace velumetra::runtime {

struct PageSchemeSources {
  const PageFileTable& pages;
  std::filesystem::path image_folder;  // see runtime/core/image_files.hpp
};

// `sources` must outlive the context.
void register_page_scheme(WebKitWebContext* context, const PageSchemeSources& sources);

}  // namespace velumetra::runtime
