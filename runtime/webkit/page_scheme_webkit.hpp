// Serves the embedded page files to the web views under our own secure scheme.
#pragma once

#include <webkit2/webkit2.h>

#include "runtime/core/page_files.hpp"

namespace velumetra::runtime {

// `table` must outlive the context.
void register_page_scheme(WebKitWebContext* context, const PageFileTable& table);

}  // namespace velumetra::runtime
