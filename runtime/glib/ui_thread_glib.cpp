/*
 * Collects tasks under a mutex and runs them in batches from the default main context. A set
 * scheduled_ means a source is already waiting, so further posts only append.
 */
#include "runtime/glib/ui_thread_glib.hpp"

#include <utility>

namespace velumetra::runtime {

GlibUiThread::GlibUiThread() : owner_(std::this_thread::get_id()) {}

GlibUiThread::~GlibUiThread() {
  std::lock_guard lock(mutex_);
  if (scheduled_) {
    // Releasing the handle alone would leave the source attached, with a pointer to this object.
    g_source_destroy(scheduled_.get());
    scheduled_.reset();
  }
  tasks_.clear();
}

void GlibUiThread::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  if (scheduled_) return;
  scheduled_.reset(g_idle_source_new());
  // The priority of ordinary events, so answers are not starved by idle work.
  g_source_set_priority(scheduled_.get(), G_PRIORITY_DEFAULT);
  g_source_set_callback(scheduled_.get(), drain, this, nullptr);
  g_source_attach(scheduled_.get(), nullptr);
}

bool GlibUiThread::is_current() const {
  return std::this_thread::get_id() == owner_;
}

gboolean GlibUiThread::drain(gpointer self) {
  auto& ui = *static_cast<GlibUiThread*>(self);
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(ui.mutex_);
    batch.swap(ui.tasks_);
    ui.scheduled_.reset();
  }
  // Runs unlocked, so a task may post again; that one waits for a new source.
  for (auto& task : batch) task();
  return G_SOURCE_REMOVE;
}

}  // namespace velumetra::runtime
