// A window's web view as the core drives it: the platform's engine shows our pages in it,
// carries the bridge into them and hands their calls, new documents and lost processes
// back. All calls and events on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/call_context.hpp"
#include "runtime/core/call_engine.hpp"
#include "runtime/core/json.hpp"

namespace velumetra::runtime {

struct WebViewOptions {
  ViewId id = 0;
  std::string window_label;
  bool transparent = false;
  bool accelerated_compositing = true;
  std::string bridge_token;                    // required on every call from the page
  std::vector<std::string_view> page_scripts;  // injected after the bridge
};

// What a view tells the core about its page.
struct PageEvents {
  // A call as the page posted it; the reply answers the page's promise.
  std::function<void(std::string_view message, std::unique_ptr<CallReply> reply)> call;
  // A new top-level document, at `uri`, has replaced the one before (a load, a reload).
  std::function<void(const std::string& uri)> new_document;
  // The page's process ended without being asked to; `why` is worded for standard error.
  std::function<void(const std::string& why)> process_ended;
};

class WebView {
 public:
  virtual ~WebView() = default;

  // Shows `uri` as the window's own page: the one address the view keeps to.
  virtual void load_own_page(const std::string& uri) = 0;
  // The top-level document's address; empty before the first load.
  virtual std::string uri() const = 0;
  // Fires a page-side callback with one JSON value, without building script text from it.
  virtual void deliver(std::uint32_t callback, const Json& data) = 0;
};

}  // namespace velumetra::runtime
