// The folder of kept pictures: each written once under its content name, and those no entry
// uses any more removed. Only content names are ever written or removed, and only in the folder
// (runtime/core/image_files.hpp): nothing a page sends becomes a path.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/error.hpp"
#include "services/images/image_check.hpp"

namespace velumetra::services::images {

// The content name of what is kept: the SHA-256 of its bytes and its kind's extension.
std::string content_name(const KeptImage& image);

// Writes `image` in `folder` (made if need be, for the user alone) under its content name,
// atomically; a picture kept already is left as it is. Answers the name.
runtime::Result<std::string> keep_image(const std::filesystem::path& folder,
                                        const KeptImage& image);

// Removes from `folder` every content-named file whose name is not in `kept`, and answers the
// names removed, in order. Files of other names are never touched; no folder is no picture.
runtime::Result<std::vector<std::string>> forget_images(const std::filesystem::path& folder,
                                                        const std::set<std::string>& kept);

}  // namespace velumetra::services::images
