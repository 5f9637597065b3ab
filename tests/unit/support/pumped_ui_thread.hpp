// A UI thread for tests with no display: what is posted runs only when the test pumps it, on the
// thread that made it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "runtime/core/ui_thread.hpp"

namespace velumetra::test {

class PumpedUiThread final : public runtime::UiThread {
 public:
  void post(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    posted_.notify_all();
  }
  bool is_current() const override { return std::this_thread::get_id() == owner_; }

  // Runs one task, waiting up to `wait` for one; false when none came.
  bool run_one(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    if (!posted_.wait_for(lock, wait, [this] { return !tasks_.empty(); })) return false;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    return true;
  }

  // Runs tasks as they come until `done` holds; false when `patience` runs out. `done` may also
  // be made true by another thread without posting anything, so it is looked at again every few
  // milliseconds. The default bound is generous so a fault fails instead of hanging even on a
  // machine whose cores are all busy.
  bool pump_until(const std::function<bool()>& done,
                  std::chrono::milliseconds patience = std::chrono::seconds(120)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      (void)run_one(std::chrono::milliseconds(5));
    }
    return true;
  }

 private:
  const std::thread::id owner_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace velumetra::test
