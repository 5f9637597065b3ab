/*
 * Runs queued tasks on one worker thread. The queue and the worker share a state block under one
 * mutex: push() adds to it, the worker takes from its front, and stop() empties it and tells the
 * worker to leave. The worker marks its end there, which decides whether the destructor joins or
 * detaches.
 */
#include "runtime/core/serial_queue.hpp"

#include <pthread.h>

#include <utility>

namespace velumetra::runtime {

SerialQueue::SerialQueue(std::string name) : shared_(std::make_shared<Shared>()) {
  thread_ = std::thread(work, shared_);
  // Thread names are limited to 15 characters; enough to tell queues apart in a debugger.
  pthread_setname_np(thread_.native_handle(), name.substr(0, 15).c_str());
}

SerialQueue::~SerialQueue() {
  stop();
  bool ended;
  {
    std::lock_guard lock(shared_->mutex);
    ended = shared_->ended;
  }
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

bool SerialQueue::push(Task task) {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return false;
    shared_->tasks.push_back(std::move(task));
  }
  shared_->changed.notify_all();
  return true;
}

void SerialQueue::stop() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    dropped.swap(shared_->tasks);
  }
  shared_->changed.notify_all();
  // The drop callbacks run without the lock, so one that calls push() is answered false instead of
  // deadlocking.
  for (auto& task : dropped) {
    if (task.drop) task.drop();
  }
}

bool SerialQueue::wait_until_ended(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(shared_->mutex);
  return shared_->changed.wait_until(lock, deadline, [this] { return shared_->ended; });
}

void SerialQueue::work(std::shared_ptr<Shared> shared) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->changed.wait(lock, [&] { return shared->stopping || !shared->tasks.empty(); });
    if (shared->stopping) break;
    auto task = std::move(shared->tasks.front());
    shared->tasks.pop_front();
    // Unlocked while the task runs, so push() and stop() need not wait for it.
    lock.unlock();
    task.run();
    task = {};  // what the task holds goes before the next one starts
    lock.lock();
  }
  shared->ended = true;
  lock.unlock();
  shared->changed.notify_all();
}

}  // namespace velumetra::runtime
