// The WebKit form of a window's web view: loads our pages, carries the bridge
// into them and hands their command calls to the call engine.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/call_engine.hpp"
#include "runtime/core/json.hpp"
#include "runtime/core/restart_budget.hpp"
#include "runtime/glib/gobject_ptr.hpp"

namespace velumetra::runtime {

// Our pages live at velumetra://app/<path>; one host so both share one origin.
inline constexpr std::string_view kPageScheme = "velumetra";
inline constexpr std::string_view kPageOrigin = "velumetra://app";

struct WebViewOptions {
  ViewId id = 0;
  std::string window_label;
  bool transparent = false;
  bool zoom_shortcuts = false;
  bool accelerated_compositing = true;
  bool controlled_by_automation = false;
  std::string bridge_token;                    // required on every call from the page
  std::vector<std::string_view> page_scripts;  // injected after the bridge
};

class WebView {
 public:
  // A call as the page posted it; the reply answers the page's promise.
  using MessageSink =
      std::function<void(WebView&, std::string_view message, std::unique_ptr<CallReply> reply)>;
  using NavigationSink = std::function<void(WebView&)>;

  // With share_process_with, the page runs in that view's web process instead of a new one.
  WebView(WebKitWebContext* context, WebKitWebView* share_process_with,
          const WebViewOptions& options, MessageSink on_message, NavigationSink on_new_document);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(view_); }
  WebKitWebView* view() const { return view_; }
  const std::string& window_label() const { return label_; }
  ViewId id() const { return id_; }

  void load_page(std::string_view page_path);
  std::string uri() const;
  // True while the top-level document is one of our own pages.
  bool shows_own_page() const;
  // Fires a page-side callback with one JSON value, without building script text from it.
  void deliver(std::uint32_t callback, const Json& data);

 private:
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
  bool decide_navigation(WebKitNavigationPolicyDecision* decision);
  bool decide_response(WebKitResponsePolicyDecision* decision);
  void refuse(WebKitPolicyDecision* decision, const std::string& uri);
  // Loads the window's own page again after it was lost; false once the budget is spent.
  bool restore_page(const std::string& why);
  void install_scripts(const WebViewOptions& options);

  ViewId id_;
  std::string label_;
  GObjectPtr<WebKitUserContentManager> content_;
  WebKitWebView* view_ = nullptr;  // owned by its window
  MessageSink on_message_;
  NavigationSink on_new_document_;
  gulong message_handler_ = 0;
  std::string own_page_;  // the one address the window shows; empty before the first load
  RestartBudget restarts_;
};

// The name of the script message handler the bridge posts to.
inline constexpr const char* kBridgeHandlerName = "velumetra";

}  // namespace velumetra::runtime
