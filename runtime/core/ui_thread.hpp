// The one thread that may touch windows and web views, seen from other threads.
#pragma once

#include <functional>

namespace velumetra::runtime {

class UiThread {
 public:
  virtual ~UiThread() = default;
  // Queues `task` to run on the UI thread; tasks run in the order posted.
  // Tasks still queued when the loop stops are destroyed without running.
  virtual void post(std::function<void()> task) = 0;
  virtual bool is_current() const = 0;
};

}  // namespace velumetra::runtime
