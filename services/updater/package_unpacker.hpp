// Unpacks an update package (a gzip-compressed tar archive held in memory)
// into a folder, refusing anything that could reach outside that folder or
// create more than a bundle needs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "runtime/core/error.hpp"

namespace velumetra::services::updater {

struct UnpackLimits {
  // File content, summed over all entries. A real bundle is a few tens of
  // megabytes; the cap stops a small hostile archive from filling the disk.
  std::uint64_t max_content_bytes = std::uint64_t{1} << 30;  // 1 GiB
  // Headers alone also cost disk space (empty files, folders). A bundle holds
  // a handful of entries; this leaves room for far larger ones.
  std::uint64_t max_entries = 10'000;
};

// Unpacks `package` into the existing, empty folder `destination`. The limits
// are checked from the archive's headers before anything is written. The first
// component of every entry path (the bundle folder's own name) is dropped.
// Folders, regular files and symbolic links pointing inside the destination
// are created with their permission bits, set-uid, set-gid and sticky bits
// dropped. Absolute paths, "..", links leading out, entries written through a
// link, hard links, devices, FIFOs and sockets fail the whole unpack; what was
// already written stays for the caller to remove.
runtime::Result<void> unpack_package(std::string_view package,
                                     const std::filesystem::path& destination,
                                     const UnpackLimits& limits = {});

}  // namespace velumetra::services::updater
