/*
 * Lets the page query, create and remove the entry that starts this program at login. `configure`
 * or the injecting constructor supplies the backend and program path, which must happen before a
 * command runs, since the operations use the backend unchecked. The backend decides where the
 * entry lives and what it says, while the shared file helpers touch the disk. No enabled flag is
 * kept: the entry file is looked up at each query.
 */
#include "services/launch_at_login/launch_at_login_service.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "services/common/file_system.hpp"
#include "services/common/running_executable.hpp"
#include "services/launch_at_login/platform_backend.hpp"

namespace velumetra::services {

namespace {

// A success carries no value, so the page receives JSON null.
runtime::Result<runtime::Json> null_or_error(const runtime::Result<void>& outcome) {
  if (!outcome) return outcome.error();
  return runtime::Json(nullptr);
}

}  // namespace

runtime::Result<void> LaunchAtLoginService::configure(const runtime::ServiceConfig& config) {
  // Resolved before either member is assigned, so a failure here leaves the service as it was.
  auto program = running_executable();
  if (!program) return program.error();
  backend_ = make_platform_backend(config.identity.product_name);
  program_ = std::move(program.value());
  return runtime::success();
}

LaunchAtLoginService::LaunchAtLoginService(std::unique_ptr<LaunchAtLoginBackend> backend,
                                           std::filesystem::path program)
    : backend_(std::move(backend)), program_(std::move(program)) {}

// The handlers capture `this`, so the service must outlive their use by the registry.
void LaunchAtLoginService::register_commands(runtime::CommandRegistry& registry) {
  using runtime::CallContext;
  using runtime::Json;
  // Called from the page's settings; none of them takes arguments.
  registry.add(
      {"launch_at_login.is_enabled", runtime::CommandThread::queue,
       [this](const Json&, CallContext&) -> runtime::Result<Json> { return Json(is_enabled()); }});
  registry.add({"launch_at_login.enable", runtime::CommandThread::queue,
                [this](const Json&, CallContext&) { return null_or_error(enable()); }});
  registry.add({"launch_at_login.disable", runtime::CommandThread::queue,
                [this](const Json&, CallContext&) { return null_or_error(disable()); }});
}

bool LaunchAtLoginService::is_enabled() const {
  auto entry = backend_->entry_file();
  // When the entry's location cannot be found, the answer is false rather than an error.
  return entry && entry_exists(entry.value());
}

runtime::Result<void> LaunchAtLoginService::enable() const {
  // An entry naming a missing program would fail silently at every login.
  std::error_code error;
  if (!std::filesystem::exists(program_, error)) {
    return runtime::fail("app path doesn't exist: " + program_.string());
  }
  // The text is built before the folder is made, so a program path the format cannot hold leaves
  // the disk untouched.
  auto text = backend_->entry_text(program_);
  if (!text) return text.error();
  auto entry = backend_->entry_file();
  if (!entry) return entry.error();
  if (auto folder = backend_->make_entry_folder(entry.value().parent_path()); !folder) {
    return folder;
  }
  // Enabling again replaces the entry, so one that names an old program path is brought up to
  // date.
  return write_file_atomically(entry.value(), text.value());
}

runtime::Result<void> LaunchAtLoginService::disable() const {
  auto entry = backend_->entry_file();
  if (!entry) return entry.error();
  // Disabling when no entry exists succeeds, because `remove_entry` accepts an absent file.
  return remove_entry(entry.value());
}

}  // namespace velumetra::services
