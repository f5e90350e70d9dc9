// Command lines on their way from whoever writes them (the reader of a script, the operator
// panel) to the one thread that runs them, so that neither waits for the other.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace practice::program {

class CommandQueue {
 public:
  void Push(std::string line);
  // No more lines will come: Next gives the ones queued, then nothing.
  void Finish();
  // Ends the run at once: Next gives nothing more and every pause ends.
  void Stop();

  // Waits for the next line; nothing once the queue is finished and empty, or stopped.
  std::optional<std::string> Next();
  // Waits until the time or until the run is stopped; false when stopped.
  bool PauseUntil(std::chrono::steady_clock::time_point until);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> lines_;
  bool finished_ = false;
  bool stopped_ = false;
};

}  // namespace practice::program
