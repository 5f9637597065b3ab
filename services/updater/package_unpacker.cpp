/*
 * Turns a gzip-compressed tar archive held in memory into files below a destination folder,
 * reading it twice. The first pass walks the headers and holds entries and bytes against the
 * limits; the second, with a fresh reader, takes each entry through name, kind and parent-link
 * checks before libarchive's disk writer gets it. Symbolic links are judged by their text before
 * they are created and, once the writer is closed, by where they lead on disk. The first error
 * ends the work and is handed up as the result.
 */
#include "services/updater/package_unpacker.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/unique_handle.hpp"
#include "services/common/utf8_text.hpp"

namespace velumetra::services::updater {
namespace {

namespace fs = std::filesystem;

using ArchiveReader = runtime::UniqueHandle<archive, archive_read_free>;
using ArchiveWriter = runtime::UniqueHandle<archive, archive_write_free>;

// Entry names are bytes; the error text reaches the page as JSON, so it must be UTF-8.
std::string printable(std::string_view name) {
  return "\"" + valid_utf8(name) + "\"";
}

runtime::Error refuse(std::string_view name, std::string_view reason) {
  return runtime::fail("The update package entry " + printable(name) + " " + std::string(reason));
}

// libarchive gives null when it has recorded no error, and a std::string may not be built from
// null.
std::string archive_text(archive* handle) {
  const char* text = archive_error_string(handle);
  return text ? text : "unknown archive error";
}

// The parts are views into the caller's text and live only as long as it does. A doubled slash
// gives an empty part, a trailing one gives nothing: "a//b/" becomes "a", "", "b".
std::vector<std::string_view> split_path(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const auto slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// The entry's path inside the bundle, its first component (the bundle folder,
// "." included) dropped. Empty for the bundle folder itself.
runtime::Result<std::vector<std::string>> path_in_bundle(std::string_view name) {
  // Must come before the split: the empty part before the slash would be dropped as if it were the
  // bundle folder, turning "/etc/x" into "etc/x".
  if (name.starts_with('/')) return refuse(name, "has an absolute path");
  auto parts = split_path(name);
  std::vector<std::string> inside;
  // Starts at 1, so the first part never reaches the target path, whatever it is: "app/bin/tool"
  // gives "bin" and "tool", a lone "notes.txt" gives an empty list.
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const auto part = parts[i];
    // An empty first part after the bundle folder ("bundle//etc") is a root.
    if (part.empty() && i == 1 && parts.size() > 2) return refuse(name, "has an absolute path");
    if (part.empty() || part == ".") continue;
    // Refused even where it would stay inside, as in "app/a/../b", so the joined path never has to
    // be normalised.
    if (part == "..") return refuse(name, "leads out of the bundle folder");
    inside.emplace_back(part);
  }
  return inside;
}

// Resolves the link's text against the folder holding the link, by name only;
// links already on disk are checked again once everything is unpacked.
bool link_stays_inside(std::vector<std::string> folder, std::string_view target) {
  if (target.empty() || target.starts_with('/')) return false;
  for (const auto part : split_path(target)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // `folder` is a stack whose empty state is the bundle root. For a link in "lib",
      // "../bin/tool" pops to empty and climbs again, which is fine; "../../etc" meets the empty
      // stack at its second ".." and fails, even if later parts would lead back in.
      if (folder.empty()) return false;
      folder.pop_back();
    } else {
      folder.emplace_back(part);
    }
  }
  return true;
}

// Compares whole path components, so "/tmp/app2" is not within "/tmp/app", as a comparison of
// characters would have it. The root counts as within itself. Both paths must already be resolved,
// since ".." and links are not interpreted here.
bool lies_within(const fs::path& path, const fs::path& root) {
  auto [root_end, path_end] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return root_end == root.end();
}

// Links followed one after another can leave the folder even when each one
// alone looks harmless (a link to ".." beside a link through it).
runtime::Result<void> check_links_on_disk(const fs::path& root) {
  std::error_code error;
  // The iterator reports links to folders but does not descend into them, so the walk stays below
  // the root.
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_symlink(error)) continue;
    const auto target = fs::read_symlink(it->path(), error);
    if (error) break;
    // A relative target counts from the folder holding the link. weakly_canonical follows the
    // links in the part that exists and normalises the rest by text, so a dangling link gets a
    // verdict too.
    const auto resolved = fs::weakly_canonical(it->path().parent_path() / target, error);
    if (error || !lies_within(resolved, root)) {
      return refuse(it->path().lexically_relative(root).string(),
                    "is a symbolic link pointing outside the bundle folder");
    }
  }
  if (error) return runtime::fail("Unpacked bundle could not be checked: " + error.message());
  return runtime::success();
}

// Refuses an entry whose parent folders include a link: whatever it holds would
// land wherever the link points.
runtime::Result<void> check_not_through_link(std::string_view name, const fs::path& root,
                                             const std::vector<std::string>& inside) {
  fs::path folder = root;
  // The last part is the entry itself and is left out: for "a", "b", "c" the folders looked at are
  // "a" and "a/b". Writing i + 1 keeps an empty list from wrapping around.
  for (std::size_t i = 0; i + 1 < inside.size(); ++i) {
    folder /= inside[i];
    struct stat status {};
    // lstat looks at the link itself, where stat would follow it. A folder that does not exist yet
    // is no link and passes.
    if (::lstat(folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      return refuse(name, "would be written through a symbolic link");
    }
  }
  return runtime::success();
}

// `inside` must not be empty, because the link case takes all but its last part as the holding
// folder; unpack_entry deals with empty lists before calling this.
runtime::Result<void> check_kind(std::string_view name, archive_entry* entry,
                                 const std::vector<std::string>& inside) {
  // A hard link is marked by its link name, not by a file type of its own, so the switch could not
  // single it out.
  if (archive_entry_hardlink(entry) != nullptr) return refuse(name, "is a hard link");
  switch (archive_entry_filetype(entry)) {
    case AE_IFDIR:
    case AE_IFREG:
      return runtime::success();
    case AE_IFLNK: {
      const char* target = archive_entry_symlink(entry);
      std::vector<std::string> folder(inside.begin(), inside.end() - 1);
      if (!target || !link_stays_inside(std::move(folder), target)) {
        return refuse(name, "is a symbolic link pointing outside the bundle folder");
      }
      return runtime::success();
    }
    default:
      return refuse(name, "is a device, FIFO or socket, which a bundle may not hold");
  }
}

runtime::Error unreadable(archive* reader) {
  return runtime::fail("The update package could not be read: " + archive_text(reader));
}

// A reader of the gzip-compressed tar archive held in `package`.
runtime::Result<ArchiveReader> open_reader(std::string_view package) {
  ArchiveReader reader(archive_read_new());
  if (!reader) return runtime::fail("The archive reader could not be created");
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  // The reader works on the caller's bytes without copying them, so `package` must outlive it.
  if (archive_read_open_memory(reader.get(), package.data(), package.size()) != ARCHIVE_OK) {
    return unreadable(reader.get());
  }
  return reader;
}

// Counted from the headers alone, before anything is written: a package over
// a limit leaves nothing behind. Sparse entries declare their full length.
runtime::Result<void> check_limits(std::string_view package, const UnpackLimits& limits) {
  // A reader only moves forward, so this pass uses up its own and Unpacker::open starts another.
  auto reader = open_reader(package);
  if (!reader) return reader.error();
  std::uint64_t entries = 0;
  std::uint64_t content_bytes = 0;
  while (true) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.value().get(), &entry);
    if (status == ARCHIVE_EOF) return runtime::success();
    // ARCHIVE_WARN still delivers a usable entry; only the codes below it, ARCHIVE_FAILED and
    // ARCHIVE_FATAL, end the pass.
    if (status < ARCHIVE_WARN) return unreadable(reader.value().get());
    // Entries of every kind count, the bundle folder included. Exactly max_entries is accepted,
    // the next one fails.
    if (++entries > limits.max_entries) {
      return runtime::fail("The update package holds more than " +
                           std::to_string(limits.max_entries) + " entries, the limit");
    }
    if (archive_entry_filetype(entry) == AE_IFREG) {
      // A negative size counts as 0; cast directly, it would become a huge unsigned number.
      const auto size =
          static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0));
      // With the default limit, the total before this is at most 2^30 and one size at most 2^63 -
      // 1, so the sum cannot wrap. Two files of 600 MiB pass and fail in turn.
      content_bytes += size;
      if (size > limits.max_content_bytes || content_bytes > limits.max_content_bytes) {
        return runtime::fail("The update package unpacks to more than " +
                             std::to_string(limits.max_content_bytes) + " bytes, the limit");
      }
    }
    if (archive_read_data_skip(reader.value().get()) < ARCHIVE_WARN) {
      return unreadable(reader.value().get());
    }
  }
}

// Holds the reader and the disk writer for one unpack: open() has to succeed before unpack_all()
// is called, once. `root` must be canonical, as the link checks compare resolved paths with it.
class Unpacker {
 public:
  explicit Unpacker(const fs::path& root) : root_(root) {}

  runtime::Result<void> open(std::string_view package) {
    // The writer is made by its member initialiser, which cannot report a failure, so it is tested
    // here.
    if (!writer_) return runtime::fail("The archive writer could not be created");
    auto reader = open_reader(package);
    if (!reader) return reader.error();
    reader_ = std::move(reader.value());
    // Our own checks run first with clearer texts; these stay as a second guard.
    archive_write_disk_set_options(writer_.get(), ARCHIVE_EXTRACT_PERM |
                                                      ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                      ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    return runtime::success();
  }

  runtime::Result<void> unpack_all() {
    while (true) {
      archive_entry* entry = nullptr;
      const int status = archive_read_next_header(reader_.get(), &entry);
      if (status == ARCHIVE_EOF) break;
      if (status < ARCHIVE_WARN) return unreadable(reader_.get());
      if (auto unpacked = unpack_entry(entry); !unpacked) return unpacked;
    }
    // Closing carries out what the writer put off, such as final folder permissions, so its
    // failure counts as a failed unpack and the link check comes after it.
    if (archive_write_close(writer_.get()) != ARCHIVE_OK) {
      return runtime::fail("The update package could not be unpacked: " +
                           archive_text(writer_.get()));
    }
    return check_links_on_disk(root_);
  }

 private:
  runtime::Result<void> unpack_entry(archive_entry* entry) {
    const char* raw_name = archive_entry_pathname(entry);
    const std::string name = raw_name ? raw_name : "";
    auto inside = path_in_bundle(name);
    if (!inside) return inside.error();
    if (inside.value().empty()) {
      // The bundle folder itself: the destination already stands for it.
      if (archive_entry_filetype(entry) == AE_IFDIR) return runtime::success();
      // Reached by a file or link whose name has a single part, and by one with no name at all.
      return refuse(name, "lies beside the bundle folder instead of in it");
    }
    if (auto kind = check_kind(name, entry, inside.value()); !kind) return kind;
    if (auto through = check_not_through_link(name, root_, inside.value()); !through) {
      return through;
    }

    fs::path target = root_;
    // No part contains a slash, so each is appended; an absolute one would replace the path.
    for (const auto& part : inside.value()) target /= part;
    // The writer creates whatever path the entry carries, so the archive's own name has to be
    // replaced before the header is written.
    archive_entry_set_pathname(entry, target.c_str());
    // Set-uid, set-gid and sticky bits have no place in a user's bundle.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
    if (archive_write_header(writer_.get(), entry) < ARCHIVE_WARN) return write_failure(name);
    if (archive_entry_filetype(entry) == AE_IFREG) {
      if (auto copied = copy_content(name); !copied) return copied;
    }
    if (archive_write_finish_entry(writer_.get()) < ARCHIVE_WARN) return write_failure(name);
    return runtime::success();
  }

  // Blocks carry their offset, so gaps in a sparse file are skipped over instead of being written
  // as zeros. Each block belongs to the reader and is used up before the next call.
  runtime::Result<void> copy_content(std::string_view name) {
    while (true) {
      const void* block = nullptr;
      size_t length = 0;
      la_int64_t offset = 0;
      const int status = archive_read_data_block(reader_.get(), &block, &length, &offset);
      if (status == ARCHIVE_EOF) return runtime::success();
      if (status < ARCHIVE_WARN) return unreadable(reader_.get());
      if (archive_write_data_block(writer_.get(), block, length, offset) < ARCHIVE_WARN) {
        return write_failure(name);
      }
    }
  }

  // Takes its text from the writer; failures on the reading side go through unreadable() instead.
  runtime::Error write_failure(std::string_view name) {
    return refuse(name, "could not be unpacked: " + archive_text(writer_.get()));
  }

  fs::path root_;
  ArchiveReader reader_;
  ArchiveWriter writer_{archive_write_disk_new()};
};

bool is_gzip(std::string_view data) {
  // The casts matter where char is signed: 0x8b would be negative there and never compare equal.
  return data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0x1f &&
         static_cast<unsigned char>(data[1]) == 0x8b;
}

}  // namespace

runtime::Result<void> unpack_package(std::string_view package, const fs::path& destination,
                                     const UnpackLimits& limits) {
  // libarchive also accepts input without any compression, so a plain tar would get through if
  // this were not tested.
  if (!is_gzip(package)) return runtime::fail("The update package is not gzip-compressed");
  std::error_code error;
  // Without links in the destination's own path, every link met below it is the package's.
  const auto root = fs::canonical(destination, error);
  // canonical fails for a path that does not exist, so the caller has to create the folder first.
  if (error) return runtime::fail(error.message());
  if (auto within = check_limits(package, limits); !within) return within;
  Unpacker unpacker(root);
  if (auto opened = unpacker.open(package); !opened) return opened;
  return unpacker.unpack_all();
}

}  // namespace velumetra::services::updater
