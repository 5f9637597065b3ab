// The WebKit engine: one web context for every view, with persistent storage in per-user
// folders, our page files served under our own scheme, and automation when a test asks. It
// makes views only; the platform puts each in its window.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>

#include "runtime/core/app_context.hpp"
#include "runtime/core/page_files.hpp"
#include "runtime/core/web_view.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/webkit/page_scheme_webkit.hpp"
#include "runtime/webkit/webview_webkit.hpp"

namespace velumetra::runtime {

class WebEngineWebKit final {
 public:
  // See Platform::start_web_engine.
  WebEngineWebKit(const Identity& identity, const PageFileTable& page_files,
                  std::function<const WebView*()> automation_view);
  WebEngineWebKit(const WebEngineWebKit&) = delete;
  WebEngineWebKit& operator=(const WebEngineWebKit&) = delete;

  // With `share_process_with` (a view this engine made), the page runs in that view's process.
  std::unique_ptr<WebViewWebKit> create_view(const WebViewOptions& options, PageEvents page,
                                             const WebView* share_process_with);

 private:
  // Declared before the context, which refers to them until it goes.
  std::function<WebKitWebView*()> automation_view_;
  PageSchemeSources scheme_sources_;
  GObjectPtr<WebKitWebContext> web_context_;
  bool automation_ = false;
};

}  // namespace velumetra::runtime
