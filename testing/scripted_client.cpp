/*
 * Drives the practice client as a child process: commands go to its input a line at a time, and
 * its output comes back as event lines. A reader thread parses the output and appends to events_
 * under mutex_, then signals arrived_; the other methods copy or search events_ under the same
 * lock. Nothing here removes an event, so a wait also finds what came before it.
 */
#include "testing/scripted_client.h"

#include <algorithm>
#include <cstdio>

namespace testkit {

namespace {

constexpr Milliseconds kExitPatience{5000};
constexpr DWORD kReadChunk = 4096;

}  // namespace

ScriptedClient::ScriptedClient()
    : process_(CommandLineOf(PracticeClientExe(), "--script -"), {.input = true, .output = true}),
      reader_([this] { ReadEvents(); }) {
  const std::optional<EventLine> ready = WaitForEvent([](const EventLine& e) { return e.kind == "ready"; });
  if (ready) frame_ = reinterpret_cast<HWND>(ready->window);
}

ScriptedClient::~ScriptedClient() {
  // The reader ends when the client's output does, so the client has to go before the join.
  Quit();
  reader_.join();
}

std::string ScriptedClient::StartFailure() const {
  if (!process_.startFailure().empty()) return "the practice client did not start: " + process_.startFailure();
  std::string why = "the practice client's output ended before it was ready (";
  {
    std::lock_guard lock(mutex_);
    why += outputEnd_;
  }
  char status[64];
  if (process_.Running()) {
    std::snprintf(status, sizeof status, "), and it runs");
  } else {
    std::snprintf(status, sizeof status, "), and it exited with code 0x%lx", process_.ExitCode());
  }
  return why + status;
}

void ScriptedClient::Send(std::string_view commandLine) { process_.Write(std::string(commandLine) + '\n'); }

void ScriptedClient::Sync() {
  // The number is new each time, so an older echo still in events_ cannot pass for this one: after
  // sync 1 comes sync 2.
  const std::string mark = "sync " + std::to_string(++syncs_);
  Send("echo " + mark);
  WaitForEvent([&](const EventLine& e) { return e.kind == "echo" && e.detail == mark; });
}

void ScriptedClient::Do(std::string_view commandLine) {
  Send(commandLine);
  Sync();
}

void ScriptedClient::Quit() {
  if (!process_.Running()) return;
  Send("quit");
  process_.CloseInput();
  if (!process_.WaitForExit(kExitPatience)) process_.Terminate();
}

std::vector<EventLine> ScriptedClient::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::size_t ScriptedClient::EventCount() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

std::vector<EventLine> ScriptedClient::EventsFrom(std::size_t first) const {
  std::lock_guard lock(mutex_);
  // With 5 events, a first of 7 is cut to 5 and gives an empty list.
  return {events_.begin() + static_cast<std::ptrdiff_t>(std::min(first, events_.size())), events_.end()};
}

std::vector<EventLine> ScriptedClient::EventsOfKind(std::string_view kind) const {
  std::vector<EventLine> found;
  // Events returns a copy, so moving out of it leaves events_ whole.
  for (EventLine& event : Events()) {
    if (event.kind == kind) found.push_back(std::move(event));
  }
  return found;
}

std::vector<std::string> ScriptedClient::ChatLines() const {
  std::vector<std::string> lines;
  for (EventLine& event : EventsOfKind("chat-line")) lines.push_back(std::move(event.detail));
  return lines;
}

bool ScriptedClient::WaitForEvents(std::string_view kind, std::size_t count, Milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, timeout, [&] {
    return static_cast<std::size_t>(std::ranges::count(events_, kind, &EventLine::kind)) >= count;
  });
}

// The test runs with mutex_ held, so it must not call a method that locks it, such as Events.
std::optional<EventLine> ScriptedClient::WaitForEvent(const std::function<bool(const EventLine&)>& test,
                                                      Milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  std::optional<EventLine> found;
  arrived_.wait_for(lock, timeout, [&] {
    const auto event = std::ranges::find_if(events_, test);
    if (event != events_.end()) found = *event;
    // The end of the output also ends the wait, as no more events can come.
    return found.has_value() || ended_;
  });
  return found;
}

void ScriptedClient::ReadEvents() {
  std::string pending;
  char chunk[kReadChunk];
  DWORD got = 0;
  BOOL read = FALSE;
  while ((read = ReadFile(process_.output(), chunk, kReadChunk, &got, nullptr)) && got > 0) {
    pending.append(chunk, got);
    std::size_t start = 0;
    std::vector<EventLine> lines;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      if (auto event = practice::script::ParseEventLine(std::string_view(pending).substr(start, end - start))) {
        lines.push_back(std::move(*event));
      }
    }
    // A chunk can stop inside a line: if it holds one whole line and then "cl", "cl" stays here
    // for the next read to complete.
    pending.erase(0, start);
    std::lock_guard lock(mutex_);
    events_.insert(events_.end(), lines.begin(), lines.end());
    arrived_.notify_all();
  }
  const std::string end = read ? "an empty read" : "ReadFile's error " + std::to_string(GetLastError());
  std::lock_guard lock(mutex_);
  // Set together with ended_ under the lock, so whoever sees the end also finds its reason.
  outputEnd_ = end;
  ended_ = true;
  arrived_.notify_all();
}

}  // namespace testkit
