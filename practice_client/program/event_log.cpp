/*
 * Merges the client's recorded events with the script's notes into one stream and sends each line
 * to every sink. A follower thread polls the recorder while Note and the destructor also collect,
 * so mutex_ guards the position reached and keeps the lines in order. End stops the follower,
 * writes a last note and bars the destructor from writing more.
 */
#include "event_log.h"

#include <chrono>

namespace practice::program {

namespace {

// How often the client's record is looked at for new events; the events carry their own times.
constexpr std::chrono::milliseconds kFollowInterval{1};

std::uintptr_t WindowNumber(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

}  // namespace

LineSink HandleSink(HANDLE output) {
  return [output](const std::string& line) {
    const std::string withEnd = line + '\n';
    DWORD written = 0;
    WriteFile(output, withEnd.data(), static_cast<DWORD>(withEnd.size()), &written, nullptr);
  };
}

// follower_ is declared last, so the thread starts when the mutex and the counter already exist.
EventLog::EventLog(PracticeClient& client, std::vector<LineSink> sinks)
    : client_(client), sinks_(std::move(sinks)), follower_([this](std::stop_token stop) { Follow(stop); }) {}

EventLog::~EventLog() {
  // Joined before locking: Follow takes mutex_ as well, and waiting for it with the lock held
  // could hang.
  StopFollowing();
  std::lock_guard lock(mutex_);
  if (!ended_) WriteNewClientEvents();
}

void EventLog::End(std::string_view kind) {
  StopFollowing();
  Note(kind, "");
  std::lock_guard lock(mutex_);
  ended_ = true;
}

// Once only: End stops it before the log goes, and a second join would throw.
void EventLog::StopFollowing() {
  if (!follower_.joinable()) return;
  follower_.request_stop();
  follower_.join();
}

void EventLog::Note(std::string_view kind, std::string_view detail, HWND window) {
  std::lock_guard lock(mutex_);
  // Catches up first, so the note follows the events recorded before it.
  WriteNewClientEvents();
  Write({PracticeClient::NowMicros(), std::string(kind), WindowNumber(window), std::string(detail)});
}

void EventLog::Follow(std::stop_token stop) {
  while (!stop.stop_requested()) {
    {
      std::lock_guard lock(mutex_);
      WriteNewClientEvents();
    }
    std::this_thread::sleep_for(kFollowInterval);
  }
}

void EventLog::WriteNewClientEvents() {
  std::uint64_t next = 0;
  for (const ClientEvent& event : client_.EventsFrom(clientEventsWritten_, next))
    Write({event.micros, event.kind, WindowNumber(event.window), event.detail});
  clientEventsWritten_ = next;
  // Dropped only once every sink has had them.
  client_.ForgetEventsBefore(next);
}

void EventLog::Write(const script::EventLine& event) {
  const std::string line = script::FormatEventLine(event);
  for (const LineSink& sink : sinks_) sink(line);
}

}  // namespace practice::program
