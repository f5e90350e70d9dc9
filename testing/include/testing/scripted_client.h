// practice_client.exe --script as a process of its own: command lines go down its standard
// input, and its event lines, read as they come, are kept for the test to wait for and look at.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "practice_script/script_text.h"
#include "testing/processes.h"

namespace testkit {

using practice::script::EventLine;

class ScriptedClient {
 public:
  ScriptedClient();   // started, and its windows up ("ready" seen)
  ~ScriptedClient();  // asked to quit, ended by force if it does not
  ScriptedClient(const ScriptedClient&) = delete;
  ScriptedClient& operator=(const ScriptedClient&) = delete;

  DWORD processId() const { return process_.id(); }
  HWND frame() const { return frame_; }
  // Why frame() is null, for a test's failure message: how the start failed or how the client ended.
  std::string StartFailure() const;

  // Sends one command line (the script language; the harness adds the line end).
  void Send(std::string_view commandLine);
  // Waits until every command sent so far has run.
  void Sync();
  // Sends a command and waits until it has run.
  void Do(std::string_view commandLine);
  void Quit();

  std::vector<EventLine> Events() const;
  // How many events have come, and those from the one numbered first on (0 is the first):
  // for a long run that reads only what is new.
  std::size_t EventCount() const;
  std::vector<EventLine> EventsFrom(std::size_t first) const;
  std::vector<EventLine> EventsOfKind(std::string_view kind) const;
  std::vector<std::string> ChatLines() const;  // the details of the chat-line events, in order
  // Waits until count events of the kind have come, counted from the client's start.
  bool WaitForEvents(std::string_view kind, std::size_t count, Milliseconds timeout = kPatience) const;
  // Waits for the first event that passes the test.
  std::optional<EventLine> WaitForEvent(const std::function<bool(const EventLine&)>& test,
                                        Milliseconds timeout = kPatience) const;

 private:
  void ReadEvents();

  Process process_;
  HWND frame_ = nullptr;
  int syncs_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<EventLine> events_;
  bool ended_ = false;
  std::string outputEnd_;  // how the output ended: the read's error, or an empty read
  std::thread reader_;
};

}  // namespace testkit
