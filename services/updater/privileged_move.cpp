#include "services/updater/privileged_move.hpp"

#include <glib.h>
#include <sys/wait.h>

#include <cerrno>
#include <vector>

namespace velumetra::services::updater {

std::string default_authorisation_program() {
  return VELUMETRA_AUTHORISATION_PROGRAM;
}

namespace {

// Run by root with the two paths as $1 and $2; nothing from the paths ever
// becomes script text. Copying (rather than moving) makes root the owner of
// every file, so nothing the user could still edit ends up in a root-owned
// install. The swap is two renames with the previous bundle moved back on
// failure: the tools of the system cannot exchange two folders in one step.
constexpr const char* kRootScript = R"(set -eu
umask 022
new=$1
bundle=$2
parent=$(dirname -- "$bundle")
name=$(basename -- "$bundle")
stage=
backup=
cleanup() {
  if [ -n "$stage" ]; then rm -rf -- "$stage"; fi
  if [ -n "$backup" ]; then rm -rf -- "$backup"; fi
}
trap cleanup EXIT
[ -d "$new" ] && [ -d "$bundle" ] && [ ! -L "$bundle" ] || exit 1
stage=$(mktemp -d "$parent/.$name.update-XXXXXX")
cp -R -- "$new/." "$stage"
chmod -R u-s,g-s -- "$stage"
chmod --reference="$bundle" -- "$stage"
backup=$(mktemp -d "$parent/.$name.backup-XXXXXX")
mv -T -- "$bundle" "$backup/current_app"
if ! mv -T -- "$stage" "$bundle"; then
  mv -T -- "$backup/current_app" "$bundle"
  exit 1
fi
stage=
touch -c -- "$bundle" || true
)";

// The name the script sees as $0, shown by process listings.
constexpr const char* kScriptName = "velumetra-install";

struct SpawnResult {
  bool started = false;
  GPid pid = 0;
};

SpawnResult start_root_command(const std::string& authorisation_program,
                               const std::filesystem::path& new_bundle,
                               const std::filesystem::path& bundle) {
  std::vector<std::string> arguments = {authorisation_program, "/bin/sh",   "-c",
                                        kRootScript,           kScriptName, new_bundle.string(),
                                        bundle.string()};
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  SpawnResult result;
  // Whatever stops the start, the page gets the one text kPrivilegedMoveFailed.
  result.started = g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                 nullptr, &result.pid, nullptr);
  return result;
}

bool exited_cleanly(GPid pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

runtime::Result<void> privileged_move(const std::filesystem::path& new_bundle,
                                      const std::filesystem::path& bundle,
                                      const PrivilegedMoveSettings& settings) {
  if (!new_bundle.is_absolute() || !bundle.is_absolute()) {
    return runtime::fail(kPrivilegedMoveFailed);
  }
  SpawnResult spawned;
  auto start = [&] {
    spawned = start_root_command(settings.authorisation_program, new_bundle, bundle);
  };
  if (settings.run_on_ui_thread) {
    settings.run_on_ui_thread(start);
  } else {
    start();
  }
  // The prompt may stay open for long: the wait happens here, not on the
  // user-interface thread, which keeps drawing meanwhile.
  if (!spawned.started || !exited_cleanly(spawned.pid)) return runtime::fail(kPrivilegedMoveFailed);
  return runtime::success();
}

}  // namespace velumetra::services::updater
