/*
 * Passes lines from any number of threads to a consumer under one mutex, with each change of state
 * waking the waiters.
 */
#include "command_queue.h"

namespace practice::program {

void CommandQueue::Push(std::string line) {
  {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  changed_.notify_all();
}

void CommandQueue::Finish() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
}

void CommandQueue::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
}

std::optional<std::string> CommandQueue::Next() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return stopped_ || finished_ || !lines_.empty(); });
  // Stopping drops lines still queued; finishing alone lets them drain first.
  if (stopped_ || lines_.empty()) return std::nullopt;
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

bool CommandQueue::PauseUntil(std::chrono::steady_clock::time_point until) {
  std::unique_lock lock(mutex_);
  // wait_until returns stopped_, so running into the time gives true.
  return !changed_.wait_until(lock, until, [this] { return stopped_; });
}

}  // namespace practice::program
