// One worker thread that runs its tasks one at a time, in the order given.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace velumetra::runtime {

class SerialQueue {
 public:
  struct Task {
    std::function<void()> run;
    std::function<void()> drop;  // instead of run, when the queue stops first
  };

  explicit SerialQueue(std::string name);
  // Joins the thread if it has ended; otherwise leaves it to end on its own.
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  // Answers false, and runs nothing, once the queue is stopping.
  bool push(Task task);

  // Tasks not yet started are dropped (on the calling thread); the running
  // one, if any, is left to finish.
  void stop();
  // After stop(): waits until the thread has ended or `deadline` passes.
  bool wait_until_ended(std::chrono::steady_clock::time_point deadline);

 private:
  // Shared with the thread, which may outlive the queue when a task never returns.
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Task> tasks;
    bool stopping = false;
    bool ended = false;
  };
  static void work(std::shared_ptr<Shared> shared);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace velumetra::runtime
