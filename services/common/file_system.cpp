/*
 * Wraps system and GLib file calls so that failures come back as a runtime::Result, carrying an
 * errno where one is known. Most steps read errno straight after the call that set it; the atomic
 * write gets a GError instead, which errno_of turns back into a number. No state is kept between
 * calls.
 */
#include "services/common/file_system.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "runtime/glib/gobject_ptr.hpp"

namespace velumetra::services {

namespace {

// GLib reports file errors by kind, not by errno; the kinds map back one to one
// for every failure a write can meet, so the page still gets the system's words.
int errno_of(const GError* error) {
  // A GError code has a meaning only within its domain, so a code from another domain must not go
  // through this table. Zero stands for no known errno.
  if (error->domain != G_FILE_ERROR) return 0;
  switch (static_cast<GFileError>(error->code)) {
    case G_FILE_ERROR_EXIST:
      return EEXIST;
    case G_FILE_ERROR_ISDIR:
      return EISDIR;
    case G_FILE_ERROR_ACCES:
      return EACCES;
    case G_FILE_ERROR_NAMETOOLONG:
      return ENAMETOOLONG;
    case G_FILE_ERROR_NOENT:
      return ENOENT;
    case G_FILE_ERROR_NOTDIR:
      return ENOTDIR;
    case G_FILE_ERROR_NXIO:
      return ENXIO;
    case G_FILE_ERROR_NODEV:
      return ENODEV;
    case G_FILE_ERROR_ROFS:
      return EROFS;
    case G_FILE_ERROR_TXTBSY:
      return ETXTBSY;
    case G_FILE_ERROR_FAULT:
      return EFAULT;
    case G_FILE_ERROR_LOOP:
      return ELOOP;
    case G_FILE_ERROR_NOSPC:
      return ENOSPC;
    case G_FILE_ERROR_NOMEM:
      return ENOMEM;
    case G_FILE_ERROR_MFILE:
      return EMFILE;
    case G_FILE_ERROR_NFILE:
      return ENFILE;
    case G_FILE_ERROR_BADF:
      return EBADF;
    case G_FILE_ERROR_INVAL:
      return EINVAL;
    case G_FILE_ERROR_PIPE:
      return EPIPE;
    case G_FILE_ERROR_AGAIN:
      return EAGAIN;
    case G_FILE_ERROR_INTR:
      return EINTR;
    case G_FILE_ERROR_IO:
      return EIO;
    case G_FILE_ERROR_PERM:
      return EPERM;
    case G_FILE_ERROR_NOSYS:
      return ENOSYS;
    // GLib's catch-all for failures without a kind of their own, so there is no number to recover.
    case G_FILE_ERROR_FAILED:
      return 0;
  }
  return 0;
}

}  // namespace

bool entry_exists(const std::filesystem::path& path) {
  std::error_code error;
  // symlink_status examines a link itself rather than its target, and the error_code overload
  // keeps a failed lookup from throwing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

runtime::Result<void> make_folder(const std::filesystem::path& folder, mode_t mode) {
  // EEXIST is accepted without looking at what is there, so success does not prove that the entry
  // is a folder: a plain file of that name passes too.
  if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) return runtime::fail_with_errno(errno);
  return runtime::success();
}

runtime::Result<void> make_folder_with_parents(const std::filesystem::path& folder, mode_t mode) {
  // A folder already there counts as success, but a file standing in its place is a failure,
  // unlike in make_folder.
  if (g_mkdir_with_parents(folder.c_str(), static_cast<gint>(mode)) != 0) {
    return runtime::fail_with_errno(errno);
  }
  return runtime::success();
}

runtime::Result<void> write_file_atomically(const std::filesystem::path& path,
                                            std::string_view text, mode_t mode) {
  runtime::GErrorOut error;
  // CONSISTENT asks for the temporary file and the rename; DURABLE also syncs the containing
  // folder after the rename, so that the new version is still there after a crash.
  const auto flags = static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT |
                                                        G_FILE_SET_CONTENTS_DURABLE);
  // The length is passed along because a string_view need not end in a NUL.
  if (!g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()), flags,
                                static_cast<int>(mode), error.out())) {
    const int number = errno_of(error.get());
    // Without a number, GLib's own message is passed on, so the cause is not lost.
    return number != 0 ? runtime::fail_with_errno(number) : runtime::fail(error.message());
  }
  return runtime::success();
}

// remove() unlinks a file or a link itself and calls rmdir on a folder, so a folder that still
// holds something is a failure and its content stays.
runtime::Result<void> remove_entry(const std::filesystem::path& path) {
  // ENOTDIR: a parent on the way is not a folder, so nothing can be there.
  if (::remove(path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
    return runtime::fail_with_errno(errno);
  }
  return runtime::success();
}

}  // namespace velumetra::services
