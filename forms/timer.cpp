// Interval timers: platform timers on the owner form's window, their ticks run on the UI thread;
// optionally woken early by other programs' window events.
#include <algorithm>
#include <chrono>
#include <map>
#include <utility>
#include <vector>

#include "clientkit/window_system.h"
#include "forms_internal.h"

namespace forms {
namespace {

struct TimerEntry {
  HWND owner = nullptr;
  UINT_PTR id = 0;
  UINT intervalMs = 0;
  bool enabled = false;
  bool wakeOnWindowEvents = false;
  bool wakePending = false;  // a wake-up is posted and has not run yet
  std::chrono::steady_clock::time_point wakeUntil;
  std::function<void()> onTick;
  // The one process whose windows wake the timer, asked of through the kit's window system; 0: any.
  clientkit::WindowSystem* windows = nullptr;
  DWORD processId = 0;
  DWORD processThread = 0;           // the last thread found to be that process's, so as not to ask again
  std::vector<HWND> createdWindows;  // heard made since the tick last took them
  bool createdWindowsLost = false;   // more were than those
};

// A window event says that the other program is at work, not that it has finished: what it makes
// may be complete only a little later, with no event of its own. So a wake-up goes on ticking,
// one tick after another, until this long after the last event.
constexpr std::chrono::milliseconds kWakeFollowUp{5};
// A flood makes more windows than a tick takes first; the tick's sweep finds the others.
constexpr std::size_t kMostCreatedWindows = 64;

void PostWakeUp(TimerEntry& timer) {
  if (timer.wakePending) return;
  // Posted, not run here: the event arrives inside whatever call is waiting for messages.
  timer.wakePending = PostMessageA(timer.owner, internal::kTimerWakeMessage, timer.id, 0) != FALSE;
}

// The timers alive now, by id: a tick queued for a timer since destroyed finds nothing. Never
// destroyed itself, so that a window destroyed late in the program's exit can still stop its timers.
std::map<UINT_PTR, TimerEntry*>& LiveTimers() {
  static auto& timers = *new std::map<UINT_PTR, TimerEntry*>;
  return timers;
}

// The events a wake-up hears: each its own hook, so that the events between them (the location
// changes of every cursor and caret on the desktop among them) are never carried into this thread.
constexpr DWORD kWakingEvents[] = {EVENT_OBJECT_CREATE, EVENT_OBJECT_SHOW, EVENT_OBJECT_NAMECHANGE};
std::vector<HWINEVENTHOOK> windowEventHooks;
bool creationsHooked = false;

// Whether the window is the listened-to process's. The event names its thread: a thread seen
// before costs no call. A window already gone has no process and wakes nothing.
bool FromListenedProcess(TimerEntry& timer, HWND window, DWORD thread) {
  if (timer.processId == 0) return true;
  if (thread != 0 && thread == timer.processThread) return true;
  try {
    DWORD processId = 0;
    const DWORD windowThread = timer.windows->GetWindowThreadProcessId(window, &processId);
    if (processId != timer.processId) return false;
    timer.processThread = windowThread;
    return true;
  } catch (...) {
    return false;  // a window system that fails here hears nothing, and the interval ticks on
  }
}

void CALLBACK OnWindowEvent(HWINEVENTHOOK /*hook*/, DWORD event, HWND window, LONG object, LONG /*child*/, DWORD thread,
                            DWORD /*time*/) noexcept {
  if (object != OBJID_WINDOW || window == nullptr) return;
  const auto now = std::chrono::steady_clock::now();
  for (auto& [id, timer] : LiveTimers()) {
    if (!timer->enabled || !timer->wakeOnWindowEvents) continue;
    if (!FromListenedProcess(*timer, window, thread)) continue;
    timer->wakeUntil = now + kWakeFollowUp;
    if (event == EVENT_OBJECT_CREATE && timer->processId != 0 &&
        std::ranges::find(timer->createdWindows, window) == timer->createdWindows.end()) {
      if (timer->createdWindows.size() < kMostCreatedWindows) {
        timer->createdWindows.push_back(window);
      } else {
        timer->createdWindowsLost = true;
      }
    }
    PostWakeUp(*timer);
  }
}

// The hooks for all the timers that wake, there only while one of them is enabled: a guard switched
// off hears no other program's windows.
void UpdateWindowEventHooks() {
  const bool wanted = std::ranges::any_of(
      LiveTimers(), [](const auto& entry) { return entry.second->enabled && entry.second->wakeOnWindowEvents; });
  if (wanted && windowEventHooks.empty()) {
    for (DWORD event : kWakingEvents) {
      if (HWINEVENTHOOK hook = SetWinEventHook(event, event, nullptr, OnWindowEvent, 0, 0,
                                               WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS)) {
        windowEventHooks.push_back(hook);
        creationsHooked = creationsHooked || event == EVENT_OBJECT_CREATE;
      }
    }
  } else if (!wanted) {
    for (HWINEVENTHOOK hook : windowEventHooks) UnhookWinEvent(hook);
    windowEventHooks.clear();
    creationsHooked = false;
  }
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
  RunEventHandler(timer.onTick);
  // Found again: the tick may have ended the timer. A posted follow-up would come before the
  // member's input and the windows' painting, so it waits for the interval while they wait.
  const auto still = LiveTimers().find(timerId);
  if (wakeUp && still != LiveTimers().end() && still->second->enabled && still->second->wakeOnWindowEvents &&
      std::chrono::steady_clock::now() < still->second->wakeUntil && HIWORD(GetQueueStatus(QS_INPUT | QS_PAINT)) == 0) {
    PostWakeUp(*still->second);
  }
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
  UpdateWindowEventHooks();
}

Timer::WakeMessage Timer::WakeUpMessage() const { return {state_->owner, internal::kTimerWakeMessage, state_->id}; }

void Timer::SetWakeOnWindowEvents(bool wake) {
  state_->wakeOnWindowEvents = wake;
  UpdateWindowEventHooks();
}

void Timer::ListenTo(clientkit::WindowSystem& windows, DWORD processId) {
  if (processId == state_->processId && &windows == state_->windows) return;
  state_->windows = &windows;
  state_->processId = processId;
  state_->processThread = 0;
  state_->createdWindows.clear();
  state_->createdWindowsLost = false;
}

Timer::CreatedWindows Timer::TakeCreatedWindows() {
  return {std::exchange(state_->createdWindows, {}), std::exchange(state_->createdWindowsLost, false)};
}

bool Timer::HearsCreations() const { return state_->enabled && state_->wakeOnWindowEvents && creationsHooked; }

void Timer::SetOnTick(std::function<void()> onTick) { state_->onTick = std::move(onTick); }

}  // namespace forms
