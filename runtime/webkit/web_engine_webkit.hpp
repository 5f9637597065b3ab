// The WebKit engine: one web context for every window, with persistent storage in per-user
// folders, our page files served under our own scheme, and automation when a test asks.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>

#include "runtime/core/platform.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/webkit/page_scheme_webkit.hpp"

namespace velumetra::runtime {

class WebEngineWebKit final : public WebEngine {
 public:
  // See Platform::start_web_engine.
  WebEngineWebKit(const Identity& identity, const PageFileTable& page_files,
                  std::function<const WebView*()> automation_view);

  // A GTK window holding a WebKit view.
  std::unique_ptr<HostWindow> create_window(const WindowDefinition& definition,
                                            const WebViewOptions& options, PageEvents page,
                                            WindowEventSink sink,
                                            const WebView* share_process_with) override;

 private:
  // Declared before the context, which refers to them until it goes.
  std::function<WebKitWebView*()> automation_view_;
  PageSchemeSources scheme_sources_;
  GObjectPtr<WebKitWebContext> web_context_;
  bool automation_ = false;
};

}  // namespace velumetra::runtime
