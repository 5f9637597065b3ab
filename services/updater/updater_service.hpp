// The self-update service: the page asks whether a newer signed release is
// out (check), and has it downloaded, verified and put in place of the
// installed bundle for the next launch (download_and_install). A found release stays on the native
// side as a resource of the asking page, which refers to it by its handle `rid`.
#pragma once

#include "runtime/core/service.hpp"
#include "services/updater/http_client.hpp"
#include "services/updater/update_target.hpp"
#include "services/updater/updater_config.hpp"

namespace velumetra::services::updater {

class PendingUpdate;

class UpdaterService : public runtime::Service {
 public:
  explicit UpdaterService(UpdaterSettings settings);
  // Refuses an endpoint that is not https; the program then does not start.
  runtime::Result<void> configure(const runtime::ServiceConfig& config) override;
  void register_commands(runtime::CommandRegistry& registry) override;

 private:
  runtime::Result<runtime::Json> check(runtime::CallContext& call) const;
  runtime::Result<runtime::Json> download_and_install(const runtime::Json& args,
                                                      runtime::CallContext& call) const;
  // Verifies `bytes` and puts their bundle in place of the installed one.
  runtime::Result<runtime::Json> install_package(const PendingUpdate& update,
                                                 std::string_view bytes,
                                                 runtime::CallContext& call) const;

  UpdaterSettings settings_;
  UpdaterConfig config_;
  runtime::SemanticVersion current_version_;
  std::string app_id_;
  std::string release_program_;  // the word the release tool signs for this program
  std::string product_name_;     // how the program names itself in its --version answer
  UpdateTarget target_ = current_target();
  HttpClientSettings http_;
};

}  // namespace velumetra::services::updater
