/*
 * Lets WebDriver sessions drive the views of a web context. automation_requested() only reads the
 * switch and allow_automation() does not consult it, so the caller has to ask first. Each session
 * that starts is told the product's name and version and gets a handler that answers with the
 * existing view. Both signal handlers share one Automation record.
 */
#include "runtime/webkit/automation_webkit.hpp"

#include <string_view>

#include "runtime/core/unique_handle.hpp"

namespace velumetra::runtime {
namespace {

struct Automation {
  // Both pointers are borrowed; deleting the record leaves what they point to alone.
  const Identity* identity;
  const std::function<WebKitWebView*()>* first_view;
};

// A driver that asks for a browsing context gets our control window's view:
// our pages are never opened anywhere else.
WebKitWebView* existing_view(WebKitAutomationSession*, gpointer data) {
  return (*static_cast<Automation*>(data)->first_view)();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const auto& identity = *static_cast<Automation*>(data)->identity;
  UniqueHandle<WebKitApplicationInfo, webkit_application_info_unref> info(
      webkit_application_info_new());
  webkit_application_info_set_name(info.get(), identity.product_name.c_str());
  const auto& version = identity.version;
  webkit_application_info_set_version(info.get(), static_cast<guint64>(version.major),
                                      static_cast<guint64>(version.minor),
                                      static_cast<guint64>(version.patch));
  webkit_automation_session_set_application_info(session, info.get());
  // The same record is passed on without a destroy notify: it belongs to the context's handler,
  // and a second owner would free it twice.
  g_signal_connect(session, "create-web-view", G_CALLBACK(existing_view), data);
}

void forget(gpointer data, GClosure*) {
  delete static_cast<Automation*>(data);
}

}  // namespace

bool automation_requested() {
  // Unset, empty, "0" and "true" all mean no; the value has to be exactly "1".
  const char* value = g_getenv("VELUMETRA_AUTOMATION");
  return value && std::string_view(value) == "1";
}

void allow_automation(WebKitWebContext* context, const Identity& identity,
                      const std::function<WebKitWebView*()>& first_view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  // forget() frees the record when this handler is disconnected or the context goes.
  g_signal_connect_data(context, "automation-started", G_CALLBACK(on_automation_started),
                        new Automation{&identity, &first_view}, forget, GConnectFlags(0));
}

}  // namespace velumetra::runtime
