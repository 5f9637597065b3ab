// Page-to-native calls, from the text a page posted to the one answer it gets:
// the call is read, the grant asked, the command found and run where it says
// (UI thread or its serial queue), and answered exactly once on the UI thread.
// Knows nothing of any window system: web views reach it through ViewId,
// a delivery function, their window's file dialogs and a CallReply.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/core/call_context.hpp"
#include "runtime/core/command.hpp"
#include "runtime/core/permission_grant.hpp"
#include "runtime/core/ui_thread.hpp"

namespace velumetra::runtime {

// Where one call came from, as the platform's web view saw it.
struct CallOrigin {
  ViewId view = 0;
  std::string window_label;
  bool own_page = false;  // the call came from one of our own top-level documents
};

// The way back to the page for one call. answer() is called exactly once, on
// the UI thread; the reply may be destroyed without it only if the UI thread
// has stopped for good.
class CallReply {
 public:
  virtual ~CallReply() = default;
  virtual void answer(const Result<Json>& result) = 0;
};

// Fires one page-side callback with one JSON value. Called on the UI thread.
using PageDelivery = std::function<void(std::uint32_t callback, const Json& data)>;

class CallEngine {
 public:
  CallEngine(const CommandRegistry& commands, const PermissionGrant& grant, std::string token,
             UiThread& ui);
  ~CallEngine();  // shuts down first if shutdown() was not called
  CallEngine(const CallEngine&) = delete;
  CallEngine& operator=(const CallEngine&) = delete;

  // Views: all on the UI thread. A new document in a view (a reload) empties
  // its resource table and cuts off channel messages of calls made by the old
  // document; calls keep running and are answered as usual. The file dialogs of
  // the view's calls open over `dialogs` (its window, which outlives
  // close_view); without one, a command that asks for a file is told there is none.
  void open_view(ViewId view, PageDelivery deliver, FileDialogParent* dialogs = nullptr);
  void page_changed(ViewId view);
  void close_view(ViewId view);

  // One call as posted by a page. UI thread.
  void handle(const CallOrigin& origin, std::string_view message, std::unique_ptr<CallReply> reply);

  // At quit (UI thread): every running call is cancelled, no queued call
  // starts (each is answered with an error), and the queues' threads are
  // waited for up to `grace`. Answers whether all of them ended in time; a
  // command that ignores its cancellation must not hold the process, so the
  // caller then leaves without unwinding.
  bool shutdown(std::chrono::milliseconds grace);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace velumetra::runtime
