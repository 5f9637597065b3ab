// The WebKit form of a window's web view: loads our pages, carries the bridge into them, keeps
// the window's document its own page, and tells the core of calls, new documents and a lost
// page process.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/core/json.hpp"
#include "runtime/core/web_view.hpp"
#include "runtime/core/window_definition.hpp"
#include "runtime/glib/gobject_ptr.hpp"

namespace velumetra::runtime {

struct CallAnswers;

class WebViewWebKit final : public WebView {
 public:
  // With share_process_with, the page runs in that view's web process instead of a new one.
  WebViewWebKit(WebKitWebContext* context, WebKitWebView* share_process_with,
                const WebViewOptions& options, bool controlled_by_automation, PageEvents events);
  ~WebViewWebKit() override;
  WebViewWebKit(const WebViewWebKit&) = delete;
  WebViewWebKit& operator=(const WebViewWebKit&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }
  WebKitWebView* view() const { return view_.get(); }
  // The view's own colour (white otherwise) until the page paints its first frame, and wherever
  // the page paints nothing. Before the view first maps.
  void paint_background(Colour colour);

  void load_own_page(const std::string& uri) override;
  std::string uri() const override;
  void deliver(std::uint32_t callback, const Json& data) override;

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
  void install_scripts(const WebViewOptions& options);

  std::string label_;
  GObjectPtr<WebKitUserContentManager> content_;
  GObjectPtr<WebKitWebView> view_;  // also held by its window, as a child
  PageEvents events_;
  gulong message_handler_ = 0;
  std::string own_page_;  // the one address the window shows; empty before the first load
  std::shared_ptr<CallAnswers> answers_;  // reached by the answers of calls still running
};

// The name of the script message handler the bridge posts to.
inline constexpr const char* kBridgeHandlerName = "velumetra";

}  // namespace velumetra::runtime
