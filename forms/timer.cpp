// Interval timers: platform timers on the owner form's window, their ticks run on the UI thread;
// a timer may also be woken to tick at once.
#include <map>
#include <utility>

#include "forms_internal.h"

namespace forms {
namespace {

struct TimerEntry {
  HWND owner = nullptr;
  UINT_PTR id = 0;
  UINT intervalMs = 0;
  bool enabled = false;
  bool wakePending = false;  // a wake-up is posted and has not run yet
  int running = 0;           // ticks of this timer under way, nested ones included
  std::function<void()> onTick;
};

// The timers alive now, by id: a tick queued for a timer since destroyed finds nothing. Never
// destroyed itself, so that a window destroyed late in the program's exit can still stop its timers.
std::map<UINT_PTR, TimerEntry*>& LiveTimers() {
  static auto& timers = *new std::map<UINT_PTR, TimerEntry*>;
  return timers;
}

}  // namespace

struct Timer::State : TimerEntry {};

namespace internal {

void RunTimerTick(UINT_PTR timerId, bool wakeUp) {
  const auto found = LiveTimers().find(timerId);
  if (found == LiveTimers().end()) return;
  TimerEntry& timer = *found->second;
  if (wakeUp) timer.wakePending = false;
  if (!timer.enabled) return;  // a tick queued before the timer was disabled is dropped
  // A tick delivered while the same timer's tick pumps messages runs nested, as any other event would;
  // the handlers are written for it.
  ++timer.running;
  RunEventHandler(timer.onTick);
  // Found again: the tick may have ended the timer.
  if (const auto still = LiveTimers().find(timerId); still != LiveTimers().end()) --still->second->running;
}

}  // namespace internal

Timer::Timer(Form& owner, int intervalMs, bool enabled, std::function<void()> onTick)
    : state_(std::make_unique<State>()) {
  static UINT_PTR nextTimerId = 1;
  state_->owner = owner.handle();
  state_->id = nextTimerId++;
  // The platform raises anything shorter to its own minimum (10 ms): "as often as it can".
  state_->intervalMs = static_cast<UINT>(intervalMs < 1 ? 1 : intervalMs);
  state_->onTick = std::move(onTick);
  LiveTimers()[state_->id] = state_.get();
  SetEnabled(enabled);
}

Timer::~Timer() {
  SetEnabled(false);
  LiveTimers().erase(state_->id);
}

bool Timer::Enabled() const { return state_->enabled; }

void Timer::SetEnabled(bool enabled) {
  if (enabled == state_->enabled) return;
  state_->enabled = enabled;
  if (enabled) {
    SetTimer(state_->owner, state_->id, state_->intervalMs, nullptr);
  } else {
    KillTimer(state_->owner, state_->id);
  }
}

void Timer::Wake() {
  if (!state_->enabled || state_->wakePending) return;
  // Posted, not run here: the caller may be inside whatever call is waiting for messages.
  state_->wakePending = PostMessageA(state_->owner, internal::kTimerWakeMessage, state_->id, 0) != FALSE;
}

void Timer::WakeNow() {
  // Inside a tick of its own, as one more posted wake-up: ticks nest no deeper than a wake-up makes them.
  if (state_->running > 0) {
    Wake();
  } else {
    internal::RunTimerTick(state_->id, false);
  }
}

void Timer::SetOnTick(std::function<void()> onTick) { state_->onTick = std::move(onTick); }

}  // namespace forms
