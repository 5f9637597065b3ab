// How often a crashed page is loaded again: a page that keeps crashing would
// otherwise spin the machine for ever.
#pragma once

#include <chrono>
#include <deque>

namespace velumetra::runtime {

class RestartBudget {
 public:
  using Clock = std::chrono::steady_clock;

  RestartBudget(int restarts, Clock::duration within) : restarts_(restarts), within_(within) {}

  // True, and counted, when fewer than `restarts` restarts fell within the last `within`.
  bool take(Clock::time_point now) {
    while (!recent_.empty() && now - recent_.front() >= within_) recent_.pop_front();
    if (static_cast<int>(recent_.size()) >= restarts_) return false;
    recent_.push_back(now);
    return true;
  }

 private:
  int restarts_;
  Clock::duration within_;
  std::deque<Clock::time_point> recent_;
};

}  // namespace velumetra::runtime
