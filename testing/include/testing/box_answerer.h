// Answers the message boxes that code under test shows, as a person would, and keeps what each
// one said. A message box is modal: the thread that shows it waits inside it until it is
// answered, so a test answers it from this watcher's thread of its own. It watches this process
// or another one; the practice client's own dialogs are left to it.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/processes.h"

namespace testkit {

// One message box, as it stood when it was answered.
struct Box {
  HWND window = nullptr;
  DWORD threadId = 0;  // the thread that showed it
  std::string title;
  std::string text;
  bool hasIcon = false;
  UINT icon = 0;  // MB_ICONINFORMATION, MB_ICONWARNING, MB_ICONERROR or MB_ICONQUESTION; 0 if none or another
  std::vector<std::string> buttons;  // the captions of its buttons, in z-order
};

class BoxAnswerer {
 public:
  struct Options {
    std::optional<std::string> title = std::nullopt;  // only boxes with exactly this title; any title when empty
    int answer = IDOK;    // the button pressed; the first button when the box has no such one
    bool press = true;    // false: only watch and keep what the boxes say
    DWORD processId = 0;  // the process whose boxes are watched; 0 for this one
    std::function<void(const Box&)> whileShown = nullptr;  // run on the watcher's thread before the box is answered
  };

  // Starts watching at once.
  BoxAnswerer();
  explicit BoxAnswerer(Options options);
  ~BoxAnswerer();  // stops watching
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  // The boxes answered (or, without pressing, seen) so far, in order.
  std::vector<Box> Seen() const;
  // Waits until count boxes have been seen in all; false if the time ran out first.
  bool WaitForBoxes(std::size_t count, std::chrono::milliseconds timeout) const;
  void Clear();

 private:
  void Watch();
  void Answer(HWND window);

  Options options_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<Box> seen_;
  std::map<HWND, std::chrono::steady_clock::time_point> pressed_;  // watcher thread only
  std::thread watcher_;
};

// Answers the next box that the options take and gives it once it has gone; nothing if none came.
std::optional<Box> AnswerNextBox(BoxAnswerer::Options options = {}, Milliseconds timeout = kPatience);
// The same from a thread of its own, for a box that the calling thread shows next.
std::future<std::optional<Box>> AnswerNextBoxLater(BoxAnswerer::Options options = {});

}  // namespace testkit
