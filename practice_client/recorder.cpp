#include "recorder.h"

#include <algorithm>
#include <utility>

namespace practice::detail {

Recorder::Recorder() : eventAdded_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

Recorder::~Recorder() { CloseHandle(eventAdded_); }

void Recorder::AddEvent(std::string_view kind, std::string detail, HWND window) {
  ClientEvent event{PracticeClient::NowMicros(), std::string(kind), std::move(detail), window};
  {
    std::lock_guard lock(mutex_);
    ++countOfKind_[event.kind];
    events_.push_back(std::move(event));
  }
  SetEvent(eventAdded_);
}

std::vector<ClientEvent> Recorder::Events() const {
  std::lock_guard lock(mutex_);
  return {events_.begin(), events_.end()};
}

// Copies only the events the reader has not had, so that following them costs what is new.
std::vector<ClientEvent> Recorder::EventsFrom(std::uint64_t from, std::uint64_t& next) const {
  std::lock_guard lock(mutex_);
  next = firstKept_ + events_.size();
  if (from >= next) return {};
  const auto skipped = static_cast<std::ptrdiff_t>(from > firstKept_ ? from - firstKept_ : 0);
  return {events_.begin() + skipped, events_.end()};
}

void Recorder::ForgetEventsBefore(std::uint64_t number) {
  std::lock_guard lock(mutex_);
  for (; firstKept_ < number && !events_.empty(); ++firstKept_) events_.pop_front();
}

void Recorder::ClearEvents() {
  std::lock_guard lock(mutex_);
  firstKept_ += events_.size();
  events_.clear();
  countOfKind_.clear();
}

bool Recorder::WaitForEvents(std::string_view kind, std::chrono::milliseconds timeout, std::size_t count) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto seen = [&] {
    std::lock_guard lock(mutex_);
    const auto counted = countOfKind_.find(kind);
    return (counted == countOfKind_.end() ? 0 : counted->second) >= count;
  };
  for (;;) {
    ResetEvent(eventAdded_);
    if (seen()) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // The caller's own windows and timers go on while it waits, as the program's do in its waits.
    MsgWaitForMultipleObjects(1, &eventAdded_, FALSE, static_cast<DWORD>(std::min<long long>(left.count(), 10)),
                              QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

void Recorder::AddMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  RecordedMessage recorded{message, wParam, lParam, ""};
  switch (message) {
    case WM_SETTEXT:
      recorded.lParam = 0;
      if (lParam) recorded.text = reinterpret_cast<const char*>(lParam);
      break;
    case WM_CHAR:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_CLOSE:
    case WM_COMMAND:
      break;
    default:
      return;
  }
  std::lock_guard lock(mutex_);
  messages_[hwnd].messages.push_back(std::move(recorded));
}

void Recorder::StartMessagesOf(HWND hwnd) {
  std::lock_guard lock(mutex_);
  messages_.erase(hwnd);
}

void Recorder::EndMessagesOf(HWND hwnd) {
  std::lock_guard lock(mutex_);
  messages_[hwnd].ending = ++endingsSoFar_;
  endings_.emplace_back(hwnd, endingsSoFar_);
  if (endings_.size() <= kGoneWindowsKept) return;
  const auto [oldest, ending] = endings_.front();
  endings_.pop_front();
  // Unless its handle names a window made since, whose record is its own.
  const auto found = messages_.find(oldest);
  if (found != messages_.end() && found->second.ending == ending) messages_.erase(found);
}

std::vector<RecordedMessage> Recorder::MessagesOf(HWND window) const {
  std::lock_guard lock(mutex_);
  auto found = messages_.find(window);
  return found == messages_.end() ? std::vector<RecordedMessage>{} : found->second.messages;
}

void Recorder::AddChatLine(std::string line) {
  std::lock_guard lock(mutex_);
  transcript_.push_back(std::move(line));
}

std::vector<std::string> Recorder::Transcript() const {
  std::lock_guard lock(mutex_);
  return transcript_;
}

}  // namespace practice::detail
