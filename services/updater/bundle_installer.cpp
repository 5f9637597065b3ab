/*
 * Replaces an installed bundle folder with the content of a package. The package is unpacked into
 * a temporary folder and checked there, down to running its program, so the installed bundle stays
 * untouched until the swap. Where the user may not write beside the bundle or swap it, the checked
 * folder goes to a privileged move instead. TemporaryFolder owns the unpacked tree on both ways,
 * so an early return also removes it.
 */
#include "services/updater/bundle_installer.hpp"

#include <fcntl.h>
#include <glib.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

#include "runtime/glib/gobject_ptr.hpp"
#include "services/common/utf8_text.hpp"
#include "services/updater/bundle_marker.hpp"
#include "services/updater/bundle_swap.hpp"
#include "services/updater/program_probe.hpp"
#include "services/updater/signed_release.hpp"

namespace velumetra::services::updater {
namespace {

namespace fs = std::filesystem;

// Only these two errors lead to the privileged way; others, such as a full disk (ENOSPC), are
// reported as they are.
bool permission_refused(const runtime::Error& error) {
  return error.system_error == EACCES || error.system_error == EPERM;
}

// Removes a folder tree we made, even where the package made folders read-only.
void remove_tree(const fs::path& root) {
  std::error_code error;
  ::chmod(root.c_str(), S_IRWXU);
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // A folder gets its permissions when it is visited, before the iterator steps into it;
    // otherwise one without read access could not be listed, nor one without write access emptied.
    // Links are left out because permissions() follows them and would change a folder outside the
    // tree.
    if (it->is_directory(error) && !it->is_symlink(error)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
  }
  fs::remove_all(root, error);
}

// A temporary folder that is removed with everything in it when it goes out of scope.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(fs::path path) : path_(std::move(path)) {}
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  // Empties the source's path, so that its destructor does not remove the tree the new owner still
  // uses.
  TemporaryFolder(TemporaryFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  TemporaryFolder& operator=(TemporaryFolder&&) = delete;
  ~TemporaryFolder() {
    if (!path_.empty()) remove_tree(path_);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Beside the bundle, so that every move is a rename within one file system.
runtime::Result<fs::path> make_folder_beside(const fs::path& bundle) {
  // For `/opt/app` this gives `/opt/.app.update-XXXXXX`; mkdtemp writes the real ending over the
  // X's in this same string, which is then the folder's path.
  std::string name_template =
      (bundle.parent_path() / ("." + bundle.filename().string() + ".update-XXXXXX")).string();
  // Passes errno on, as permission_refused() needs the system's code to choose the privileged way.
  if (!::mkdtemp(name_template.data())) return runtime::fail_with_errno(errno);
  return fs::path(name_template);
}

// In the user's own temporary folder, for the privileged step to copy from.
runtime::Result<fs::path> make_folder_of_user() {
  runtime::GErrorOut error;
  runtime::GCharPtr made(g_dir_make_tmp("velumetra-update-XXXXXX", error.out()));
  if (!made) return runtime::fail(error.message());
  return fs::path(made.get());
}

// Both versions are compared in the text form of a parsed version, so the marker's own spelling
// does not matter.
runtime::Result<void> check_version(const BundleMarker& marker, const InstallRequest& request) {
  auto recorded = runtime::SemanticVersion::parse(marker.version);
  if (!recorded) {
    return runtime::fail("The new bundle records a version that is not valid: " + marker.version);
  }
  const auto announced = request.announced_version.to_string();
  if (recorded.value().to_string() != announced) {
    return runtime::fail("The new bundle records version " + recorded.value().to_string() +
                         ", not the announced " + announced);
  }
  // A request without a comparison is refused like a version that is not newer.
  if (!request.newer_than_running || !request.newer_than_running(recorded.value())) {
    return runtime::fail("The new bundle's version " + announced +
                         " is not newer than the running one");
  }
  return runtime::success();
}

runtime::Result<void> check_program(const fs::path& bundle, const std::string& program_name) {
  struct stat status {};
  const auto program = bundle / program_name;
  // The name must be a single path component, so it cannot lead out of the bundle. lstat does not
  // follow links, so a link to a program is refused as well.
  if (program_name.empty() || program_name.find('/') != std::string::npos ||
      ::lstat(program.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      (status.st_mode & S_IXUSR) == 0) {
    return runtime::fail("The new bundle holds no executable program file \"" + program_name +
                         "\"");
  }
  return runtime::success();
}

// The answer is the new program's bytes, and the error text travels as JSON.
std::string in_quotes(const std::string& text) {
  return "\"" + valid_utf8(text) + "\"";
}

runtime::Result<void> check_program_runs(const fs::path& program, const InstallRequest& request) {
  auto answer = version_answer(program, request.version_time_limit);
  if (!answer) {
    return runtime::fail("The new program does not run on this machine: " + answer.error().message);
  }
  const auto expected = request.product_name + " " + request.announced_version.to_string();
  // The whole answer must match: product name, one space, version, as in `Name 1.2.3`.
  if (answer.value() != expected) {
    return runtime::fail("The new program answers " + in_quotes(answer.value()) +
                         " to --version, not " + in_quotes(expected));
  }
  return runtime::success();
}

// The unpacked folder must be a bundle of this program, of the announced
// version, whose program runs here.
runtime::Result<void> check_new_bundle(const fs::path& folder, const InstallRequest& request) {
  // The order matters: the new program is started last, once the marker's id, the version and the
  // file itself have passed.
  auto marker = read_bundle_marker(folder);
  if (!marker) return marker.error();
  if (marker.value().id != request.app_id) {
    return runtime::fail("The new bundle belongs to another application: " + marker.value().id);
  }
  if (auto version = check_version(marker.value(), request); !version) return version;
  if (auto program = check_program(folder, request.program_name); !program) return program;
  return check_program_runs(folder / request.program_name, request);
}

runtime::Result<void> unpack_and_check(const VerifiedPackage& package, const fs::path& folder,
                                       const InstallRequest& request) {
  // A failure may leave the folder partly filled; the caller's TemporaryFolder clears it.
  if (auto unpacked = unpack_package(package.bytes(), folder, request.limits); !unpacked) {
    return unpacked;
  }
  return check_new_bundle(folder, request);
}

void renew_modification_time(const fs::path& bundle) {
  // Desktop caches and file managers look at it; a failure changes nothing else.
  ::utimensat(AT_FDCWD, bundle.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
}

// `unpacked` is either empty, and the package is then unpacked and checked here, or a folder that
// has already passed the checks. Taken by value, it lives until the privileged move has returned.
runtime::Result<void> install_with_privilege(const VerifiedPackage& package,
                                             const InstallRequest& request,
                                             std::optional<TemporaryFolder> unpacked) {
  if (!unpacked) {
    auto folder = make_folder_of_user();
    if (!folder) return folder.error();
    // Owned before unpacking starts, so a failed unpack or check also removes it.
    unpacked.emplace(std::move(folder.value()));
    if (auto checked = unpack_and_check(package, unpacked->path(), request); !checked) {
      return checked;
    }
  }
  return privileged_move(unpacked->path(), request.bundle, request.privileged);
}

runtime::Result<void> check_installed(const fs::path& bundle) {
  struct stat status {};
  // A path ending in a slash has no file name and is refused: for `/opt/app/` the parent is
  // `/opt/app`, and make_folder_beside() would work inside the bundle. A link to a folder is
  // refused too, since lstat looks at the link itself.
  if (!bundle.is_absolute() || !bundle.has_filename() || ::lstat(bundle.c_str(), &status) != 0 ||
      !S_ISDIR(status.st_mode)) {
    return runtime::fail("Failed to determine updater package extract path.");
  }
  return runtime::success();
}

}  // namespace

runtime::Result<void> install_bundle(const VerifiedPackage& package,
                                     const InstallRequest& request) {
  const fs::path& bundle = request.bundle;
  if (auto installed = check_installed(bundle); !installed) return installed;
  // Program, version and target are compared with the package's trusted comment before anything is
  // written to disk.
  if (auto named = check_signed_release(
          package.trusted_comment(),
          {request.release_program, request.announced_version, request.release_target});
      !named) {
    return named;
  }

  auto beside = make_folder_beside(bundle);
  if (!beside) {
    // Nothing is unpacked yet, so the privileged way starts with an empty folder argument.
    if (permission_refused(beside.error())) return install_with_privilege(package, request, {});
    return beside.error();
  }
  TemporaryFolder extraction(std::move(beside.value()));
  if (auto checked = unpack_and_check(package, extraction.path(), request); !checked) {
    return checked;
  }
  struct stat installed_status {};
  // mkdtemp makes its folder 0700, which would shut other users out of the new bundle. The mask
  // keeps the permission bits and drops the file type: 040755 becomes 0755.
  if (::stat(bundle.c_str(), &installed_status) == 0) {
    ::chmod(extraction.path().c_str(), installed_status.st_mode & 07777);
  }
  auto previous = swap_folders(extraction.path(), bundle);
  if (!previous) {
    if (permission_refused(previous.error())) {
      // The checked folder is handed over rather than unpacked again; `extraction` is left empty
      // and its destructor does nothing.
      return install_with_privilege(package, request, std::move(extraction));
    }
    return previous.error();
  }
  // The new bundle is in place from here on, so a failure in the remaining clean-up no longer
  // fails the install.
  renew_modification_time(bundle);
  // The extraction folder now holds the previous bundle, or it went to a backup folder.
  if (previous.value() != extraction.path()) remove_tree(previous.value());
  return runtime::success();
}

}  // namespace velumetra::services::updater
