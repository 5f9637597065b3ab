// The UI thread as GLib's default main context runs it.
#pragma once

#include <glib.h>

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "runtime/core/ui_thread.hpp"
#include "runtime/glib/gobject_ptr.hpp"

namespace velumetra::runtime {

class GlibUiThread final : public UiThread {
 public:
  // The thread that builds it is the UI thread.
  GlibUiThread();
  ~GlibUiThread() override;
  GlibUiThread(const GlibUiThread&) = delete;
  GlibUiThread& operator=(const GlibUiThread&) = delete;

  void post(std::function<void()> task) override;
  bool is_current() const override;

 private:
  static gboolean drain(gpointer self);

  const std::thread::id owner_;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  // One source at a time drains the whole queue, so tasks keep their order
  // whatever else the main loop has to do.
  GSourcePtr scheduled_;
};

}  // namespace velumetra::runtime
