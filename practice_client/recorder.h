// What the client's windows did and received: written on the client's UI thread, read by tests
// on theirs, so this is the one part of the client that is shared between threads.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "practice_client/practice_client.h"

namespace practice::detail {

class Recorder {
 public:
  Recorder();
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void AddEvent(std::string_view kind, std::string detail, HWND window);
  std::vector<ClientEvent> Events() const;
  std::vector<ClientEvent> EventsFrom(std::uint64_t from, std::uint64_t& next) const;
  void ForgetEventsBefore(std::uint64_t number);
  void ClearEvents();
  // Waits until count events of the kind are there, running the calling thread's messages meanwhile.
  bool WaitForEvents(std::string_view kind, std::chrono::milliseconds timeout, std::size_t count) const;

  // Keeps a message only if it is one the program sends (see RecordedMessage).
  void AddMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void StartMessagesOf(HWND hwnd);  // a handle used again starts a new record
  // A window gone: its record stays for the latest kGoneWindowsKept gone windows only.
  void EndMessagesOf(HWND hwnd);
  std::vector<RecordedMessage> MessagesOf(HWND window) const;

  void AddChatLine(std::string line);
  std::vector<std::string> Transcript() const;

  // Enough for any test to read a window's messages after the program closed it, however many
  // windows it has closed since; a long run keeps no more.
  static constexpr std::size_t kGoneWindowsKept = 1000;

 private:
  struct WindowRecord {
    std::vector<RecordedMessage> messages;
    std::uint64_t ending = 0;  // the number of its window's end, once gone
  };

  mutable std::mutex mutex_;
  // The events since the last clear, the first of them numbered firstKept_ (numbers run on
  // from the client's start), and how many of each kind since the last clear.
  std::deque<ClientEvent> events_;
  std::uint64_t firstKept_ = 0;
  std::map<std::string, std::size_t, std::less<>> countOfKind_;
  std::unordered_map<HWND, WindowRecord> messages_;
  std::deque<std::pair<HWND, std::uint64_t>> endings_;  // the gone windows' records, oldest first
  std::uint64_t endingsSoFar_ = 0;
  std::vector<std::string> transcript_;
  HANDLE eventAdded_ = nullptr;
};

}  // namespace practice::detail
