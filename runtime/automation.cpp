/*
 * Lets a WebDriver session drive the application's existing windows instead of opening new ones.
 * allow_automation() hooks the context; each session that starts is then given the product's name
 * and version, and a handler that answers its requests for a view. The same Application pointer
 * serves both handlers, so the application must outlive them.
 */
#include "runtime/automation.hpp"

#include <string_view>

#include "runtime/application.hpp"
#include "runtime/webview.hpp"

namespace velumetra::runtime {
namespace {

// A driver that asks for a browsing context gets our control window's view:
// our pages are never opened anywhere else.
WebKitWebView* existing_view(WebKitAutomationSession*, gpointer data) {
  auto& app = *static_cast<Application*>(data);
  // Windows are tried in the order of the context's list and the first that exists wins; with
  // none, the driver gets null.
  for (const auto& definition : app.context().windows) {
    if (auto* window = app.window(definition.label)) return window->webview().view();
  }
  return nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto& app = *static_cast<Application*>(data);
  auto* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app.context().identity.product_name.c_str());
  const auto& version = app.context().identity.version;
  webkit_application_info_set_version(info, static_cast<guint64>(version.major),
                                      static_cast<guint64>(version.minor),
                                      static_cast<guint64>(version.patch));
  webkit_automation_session_set_application_info(session, info);
  // The session keeps its own reference, so ours is dropped here.
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(existing_view), data);
}

}  // namespace

bool automation_requested() {
  const char* value = g_getenv("VELUMETRA_AUTOMATION");
  return value && std::string_view(value) == "1";
}

void allow_automation(WebKitWebContext* context, Application& app) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &app);
}

}  // namespace velumetra::runtime
