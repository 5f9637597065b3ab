/*
 * Hands a link from the page to the desktop's default handler through one queued command. An
 * address must start with one of a fixed list of prefixes before anything is launched. configure()
 * keeps the names of the platform's environment variables and open_url() withholds them from the
 * handler, so configure() has to run before the first link is opened.
 */
#include "services/link_opening/link_opening_service.hpp"

#include <gio/gio.h>

#include <array>
#include <string>

#include "runtime/glib/gobject_ptr.hpp"

namespace velumetra::generated {
std::string_view link_click_rule_script();
}

namespace velumetra::services {
namespace {

constexpr std::array<std::string_view, 4> kOpenableSchemes{"mailto:", "tel:", "http://",
                                                           "https://"};

}  // namespace

bool is_openable_link(std::string_view url) {
  for (const auto scheme : kOpenableSchemes) {
    if (url.starts_with(scheme)) return true;
  }
  return false;
}

runtime::Result<void> LinkOpeningService::configure(const runtime::ServiceConfig& config) {
  platform_environment_ = config.platform_environment;
  return runtime::success();
}

runtime::Result<runtime::Json> LinkOpeningService::open_url(const runtime::Json& args) const {
  auto url = runtime::argument<std::string>(args, "url");
  if (!url) return url.error();
  if (!is_openable_link(url.value())) {
    return runtime::fail("only mail, telephone and web addresses are opened, not " + url.value());
  }
  // A program started for the user (a browser of the same engine, say) would otherwise run
  // with the settings the platform made for itself, for as long as it lives.
  runtime::GObjectPtr<GAppLaunchContext> launch(g_app_launch_context_new());
  // Unsets the names in the launch context only; this process keeps its own variables.
  for (const auto& name : platform_environment_) {
    g_app_launch_context_unsetenv(launch.get(), name.c_str());
  }
  runtime::GErrorOut error;
  if (!g_app_info_launch_default_for_uri(url.value().c_str(), launch.get(), error.out())) {
    return runtime::fail(std::string("could not open ") + url.value() + ": " + error.message());
  }
  return runtime::Json();
}

void LinkOpeningService::register_commands(runtime::CommandRegistry& registry) {
  // The handler captures `this`, so the service must outlive the registry that holds it.
  registry.add(
      {"opener.open_url", runtime::CommandThread::queue,
       [this](const runtime::Json& args, runtime::CallContext&) { return open_url(args); }});
}

std::vector<std::string_view> LinkOpeningService::page_scripts() const {
  return {generated::link_click_rule_script()};
}

}  // namespace velumetra::services
