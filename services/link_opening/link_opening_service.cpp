#include "services/link_opening/link_opening_service.hpp"

#include <gio/gio.h>

#include <string>

#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/webkit/engine_environment.hpp"

namespace velumetra::generated {
std::string_view link_click_rule_script();
}

namespace velumetra::services {
namespace {

runtime::Result<runtime::Json> open_url(const runtime::Json& args, runtime::CallContext&) {
  auto url = runtime::argument<std::string>(args, "url");
  if (!url) return url.error();
  // The grant has already limited the address to the allowed schemes.
  runtime::GObjectPtr<GAppLaunchContext> launch(g_app_launch_context_new());
  for (const auto name : runtime::engine_settings_in_effect()) {
    g_app_launch_context_unsetenv(launch.get(), std::string(name).c_str());
  }
  runtime::GErrorOut error;
  if (!g_app_info_launch_default_for_uri(url.value().c_str(), launch.get(), error.out())) {
    return runtime::fail(std::string("could not open ") + url.value() + ": " + error.message());
  }
  return runtime::Json();
}

}  // namespace

void LinkOpeningService::register_commands(runtime::CommandRegistry& registry) {
  registry.add({"opener.open_url", runtime::CommandThread::queue, open_url});
}

std::vector<std::string_view> LinkOpeningService::page_scripts() const {
  return {generated::link_click_rule_script()};
}

}  // namespace velumetra::services
