// The client's side of the conversation as event lines: every event the practice client
// records, in order, written out as soon as it is seen, and the script's own lines among them.
// The client keeps an event only until it is written: the log is its one reader.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "practice_client/practice_client.h"
#include "practice_script/script_text.h"

namespace practice::program {

// Where event lines go; each call gets one line without its line end.
using LineSink = std::function<void(const std::string& line)>;

// Writes each line and its line end with one WriteFile, so that a reader sees whole lines at once.
LineSink HandleSink(HANDLE output);

class EventLog {
 public:
  EventLog(PracticeClient& client, std::vector<LineSink> sinks);
  ~EventLog();  // writes what is left
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  // A line of the script's own, written after every client event recorded before the call.
  void Note(std::string_view kind, std::string_view detail, HWND window = nullptr);
  // The last line: what the client records after it (its windows painting as it ends) is not written.
  void End(std::string_view kind);

 private:
  void Follow(std::stop_token stop);
  void StopFollowing();
  void WriteNewClientEvents();  // mutex_ held
  void Write(const script::EventLine& event);

  PracticeClient& client_;
  std::vector<LineSink> sinks_;
  std::mutex mutex_;
  std::uint64_t clientEventsWritten_ = 0;  // the number of the next client event to write
  bool ended_ = false;
  std::jthread follower_;
};

}  // namespace practice::program
