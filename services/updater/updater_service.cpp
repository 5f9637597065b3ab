/*
 * Connects the page's two update commands to the checking, downloading, verifying and installing
 * code. `check` stores a found release as a PendingUpdate among the caller's resources and answers
 * with its handle; `download_and_install` takes that handle back, fetches the package and passes
 * the bytes to `install_package`. configure must have succeeded before either command runs, since
 * both rely on the settings and identity it stores. The command handlers do not change the
 * service's members.
 */
#include "services/updater/updater_service.hpp"

#include "services/common/running_executable.hpp"
#include "services/updater/bundle_installer.hpp"
#include "services/updater/bundle_location.hpp"
#include "services/updater/manifest_fetch.hpp"
#include "services/updater/minisign.hpp"
#include "services/updater/package_download.hpp"
#include "services/updater/pending_update.hpp"

namespace velumetra::services::updater {
namespace {

using runtime::CallContext;
using runtime::Json;
using runtime::Result;

constexpr const char* kNoBundle = "Failed to determine updater package extract path.";
// One queue for the service: a check and an install never overlap.
constexpr const char* kQueue = "updater";

// What the page needs to know of a release, and nothing of the manifest beyond
// it: the answer is written out as text on the UI thread, and a manifest is
// whatever the update host chose to send.
Json describe(const AvailableUpdate& update, runtime::ResourceId rid,
              const runtime::SemanticVersion& current) {
  // `rid` is what the page later passes to download_and_install. A missing date or missing notes
  // are sent as null, so the keys are always present.
  const auto& manifest = update.manifest;
  return {{"rid", rid},
          {"currentVersion", current.to_string()},
          {"version", manifest.version.to_string()},
          {"date", manifest.pub_date ? Json(manifest.pub_date->to_string()) : Json(nullptr)},
          {"body", manifest.notes ? Json(*manifest.notes) : Json(nullptr)}};
}

// Resolves the `rid` argument to the release that `check` stored. The caller gets a shared
// pointer, so the release stays alive through a long download even if its handle is dropped
// meanwhile.
Result<std::shared_ptr<PendingUpdate>> pending_update(const Json& args, CallContext& call) {
  auto rid = runtime::argument<runtime::ResourceId>(args, "rid");
  if (!rid) return rid.error();
  auto pending = call.resources().get<PendingUpdate>(rid.value());
  if (!pending) {
    return runtime::fail("no pending update has the handle " + std::to_string(rid.value()));
  }
  return pending;
}

// Downloads the package, telling the page's channel how it goes.
Result<std::string> fetch_package(const HttpClientSettings& http, const PendingUpdate& pending,
                                  const Json& args, CallContext& call) {
  // Read before the download starts, so a call without a usable channel fails before anything is
  // transferred.
  auto channel = CallContext::channel(args, "onEvent");
  if (!channel) return channel.error();
  // Both callbacks hold `call` by reference and are valid only while this command runs. The first
  // forwards progress events to the page, the second lets the download notice a cancelled call.
  return download_package(
      http, pending.update().package.url,
      [&call, channel = channel.value()](Json event) { call.send(channel, std::move(event)); },
      [&call] { return call.cancelled(); });
}

}  // namespace

UpdaterService::UpdaterService(UpdaterSettings settings) : settings_(std::move(settings)) {}

// The endpoints and key are checked first; on a refusal the version, identity and HTTP settings
// below stay unset.
Result<void> UpdaterService::configure(const runtime::ServiceConfig& config) {
  config_ = {settings_.endpoints, settings_.public_key};
  if (auto checked = check_updater_config(config_); !checked) return checked;
  current_version_ = config.identity.version;
  app_id_ = config.identity.identifier;
  release_program_ = config.identity.short_name;
  product_name_ = config.identity.product_name;
  http_.user_agent = "velumetra-updater/" + current_version_.to_string();
  http_.ca_file = settings_.test_ca_file;
  return runtime::success();
}

void UpdaterService::register_commands(runtime::CommandRegistry& registry) {
  // The handlers capture `this`, so the service must outlive every call the registry makes to
  // them.
  registry.add({"updater.check", runtime::CommandThread::queue,
                [this](const Json&, CallContext& call) { return check(call); }, kQueue});
  registry.add(
      {"updater.download_and_install", runtime::CommandThread::queue,
       [this](const Json& args, CallContext& call) { return download_and_install(args, call); },
       kQueue});
}

Result<Json> UpdaterService::check(CallContext& call) const {
  // No headers are configured here, so check_for_update adds its own Accept header.
  const CheckRequest request{config_.endpoints, current_version_, target_, {}};
  auto found = check_for_update(
      request, fetch_manifest_over_https(http_, [&call] { return call.cancelled(); }));
  if (!found) return found.error();
  // Null tells the page that there is nothing newer; failures travel as errors instead.
  if (!found.value()) return Json(nullptr);

  const auto executable = running_executable();
  // The bundle path is determined now and kept with the release for the later install. If the
  // executable cannot be found, the program name is left empty and the check still succeeds.
  auto pending = std::make_shared<PendingUpdate>(
      std::move(*found.value()), running_bundle_path(app_id_),
      executable ? executable.value().filename().string() : std::string());
  const auto rid = call.resources().add(pending);
  // Built from `pending`, because the release was moved out of `found` above.
  return describe(pending->update(), rid, current_version_);
}

// Each step runs only if the one before it succeeded: handle, bundle, download, install. The whole
// package is held in memory as `bytes`, so nothing is unpacked before its signature has been
// verified.
Result<Json> UpdaterService::download_and_install(const Json& args, CallContext& call) const {
  auto pending = pending_update(args, call);
  if (!pending) return pending.error();
  // Nothing is fetched for a program that has no bundle to replace.
  if (!pending.value()->bundle()) return runtime::fail(kNoBundle);
  auto bytes = fetch_package(http_, *pending.value(), args, call);
  if (!bytes) return bytes.error();
  return install_package(*pending.value(), bytes.value(), call);
}

Result<Json> UpdaterService::install_package(const PendingUpdate& update, std::string_view bytes,
                                             CallContext& call) const {
  // Guards the dereference of bundle() below, so this method does not depend on its caller having
  // checked.
  if (!update.bundle()) return runtime::fail(kNoBundle);
  // Verified here, from the very bytes that get unpacked.
  auto verified = verify_package(bytes, config_.public_key, update.update().package.signature);
  if (!verified) return verified.error();

  InstallRequest request;
  request.bundle = *update.bundle();
  request.app_id = app_id_;
  request.program_name = update.program_name();
  // The version the manifest announced, which is not itself signed; it is passed on together with
  // the program and target words that a signed comment is made of.
  request.announced_version = update.update().manifest.version;
  request.release_program = release_program_;
  // The first key is the most specific one, with the bundle type, such as "linux-x86_64-folder";
  // the shorter "linux-x86_64" only serves the manifest lookup.
  request.release_target = target_.keys().front();
  request.product_name = product_name_;
  // Holds its own copy of the running version and is strict, so the running version itself does
  // not count as newer.
  request.newer_than_running = [current = current_version_](const runtime::SemanticVersion& v) {
    return v > current;
  };
  // The authorisation prompt belongs to the desktop's main loop; this worker waits.
  request.privileged.run_on_ui_thread = [&call](const std::function<void()>& work) {
    static_cast<void>(call.on_ui_thread([&work] { work(); }));
  };
  // Takes the result of the verification rather than the raw `bytes`, so no package reaches the
  // installer without passing verify_package.
  if (auto installed = install_bundle(verified.value(), request); !installed) {
    return installed.error();
  }
  return Json(nullptr);
}

}  // namespace velumetra::services::updater
