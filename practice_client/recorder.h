// What the client's windows did and received: written on the client's UI thread, read by tests
// on theirs, so this is the one part of the client that is shared between threads.
#pragma once

#include <windows.h>

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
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
  void ClearEvents();
  // Waits until count events of the kind are there, running the calling thread's messages meanwhile.
  bool WaitForEvents(std::string_view kind, std::chrono::milliseconds timeout, std::size_t count) const;

  // Keeps a message only if it is one the program sends (see RecordedMessage).
  void AddMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void StartMessagesOf(HWND hwnd);  // a handle used again starts a new record
  std::vector<RecordedMessage> MessagesOf(HWND window) const;

  void AddChatLine(std::string line);
  std::vector<std::string> Transcript() const;

 private:
  mutable std::mutex mutex_;
  std::vector<ClientEvent> events_;
  std::unordered_map<HWND, std::vector<RecordedMessage>> messages_;
  std::vector<std::string> transcript_;
  HANDLE eventAdded_ = nullptr;
};

}  // namespace practice::detail
