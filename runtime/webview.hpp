// The web view of a window: loads our pages, carries the bridge into them and
// hands their command calls to the command channel.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/command.hpp"
#include "runtime/gobject_ptr.hpp"

namespace velumetra::runtime {

// Our pages live at velumetra://app/<path>; one host so both share one origin.
inline constexpr std::string_view kPageScheme = "velumetra";
inline constexpr std::string_view kPageOrigin = "velumetra://app";

struct WebViewOptions {
  std::string window_label;
  bool transparent = false;
  bool zoom_shortcuts = false;
  bool controlled_by_automation = false;
  std::string bridge_token;                    // required on every call from the page
  std::vector<std::string_view> page_scripts;  // injected after the bridge
};

class WebView {
 public:
  using MessageSink = std::function<void(WebView&, JSCValue*, WebKitScriptMessageReply*)>;
  using NavigationSink = std::function<void(WebView&)>;

  WebView(WebKitWebContext* context, const WebViewOptions& options, MessageSink on_message,
          NavigationSink on_new_document);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(view_); }
  WebKitWebView* view() const { return view_; }
  const std::string& window_label() const { return label_; }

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
  void install_scripts(const WebViewOptions& options);

  std::string label_;
  GObjectPtr<WebKitUserContentManager> content_;
  WebKitWebView* view_ = nullptr;  // owned by its window
  MessageSink on_message_;
  NavigationSink on_new_document_;
  gulong message_handler_ = 0;
};

// The name of the script message handler the bridge posts to.
inline constexpr const char* kBridgeHandlerName = "velumetra";

}  // namespace velumetra::runtime
