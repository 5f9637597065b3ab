// The pictures the user added, as kept in the program's data folder and served to our pages at
// velumetra://app/images/<name>. Each file is named after its content: the SHA-256 of its bytes
// in lowercase hexadecimal and the extension of its kind. The service that writes them and the
// page scheme that reads them both go by the name rule below, so the scheme never opens anything
// the service could not have written, and a page path can name no other file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "runtime/core/error.hpp"
#include "runtime/core/file_descriptor.hpp"

namespace velumetra::runtime {

// No file over this is taken in, so none is served either.
inline constexpr std::size_t kMaxImageFileBytes = 20 * 1024 * 1024;

// Where our pages find the kept pictures: the rest of the path is an image name.
inline constexpr std::string_view kImagePagePrefix = "/images/";

// The folder of kept pictures inside the user's data folder (XDG_DATA_HOME or its default),
// beside the web engine's storage, which lives in the folder named after the identifier.
std::filesystem::path image_folder(const std::filesystem::path& user_data_folder,
                                   std::string_view identifier);

// True for a content name: 64 lowercase hexadecimal digits, a dot and "png", "jpg" or "webp".
bool is_image_name(std::string_view name);

// The media type of a content name's kind; "application/octet-stream" for any other name.
std::string image_media_type(std::string_view name);

// True when a page path asks for a kept picture (whether or not it names one well): such a
// path is answered from the folder or not at all, never by a page file.
bool is_image_page_path(std::string_view page_path);

struct KeptImageFile {
  FileDescriptor file;
  std::uint64_t size = 0;
  std::string media_type;
};

// Opens the kept picture a page path names: only a content name, only in `folder`, only a
// regular file (a symbolic link is not followed) of at most kMaxImageFileBytes. Anything else
// fails with a text saying why, which the scheme turns into "not found".
Result<KeptImageFile> open_image_for_page(const std::filesystem::path& folder,
                                          std::string_view page_path);

}  // namespace velumetra::runtime
