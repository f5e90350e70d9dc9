#include "wiring/client_window_events.h"

#include <algorithm>
#include <vector>

namespace wiring {

namespace {

// How long after the client's last event its timer goes on ticking.
constexpr std::chrono::milliseconds kWakeFollowUp{5};

// The events a tick hears: each its own hook, so that the events between them (the location
// changes of every cursor and caret on the desktop among them) are never carried into this thread.
constexpr DWORD kWakingEvents[] = {EVENT_OBJECT_CREATE, EVENT_OBJECT_SHOW, EVENT_OBJECT_NAMECHANGE};

// Those that listen now, and the hooks they share.
std::vector<ClientWindowEvents*> listeners;
std::vector<HWINEVENTHOOK> hooks;
bool creationsHooked = false;

}  // namespace

// The hooks' one procedure, for every listener.
struct EventsHeard {
  static void CALLBACK OnWindowEvent(HWINEVENTHOOK /*hook*/, DWORD event, HWND window, LONG object, LONG /*child*/,
                                     DWORD thread, DWORD /*time*/) noexcept {
    if (object != OBJID_WINDOW || window == nullptr) return;
    // A listener's reaction may end another's: each is found again.
    for (ClientWindowEvents* listener : std::vector(listeners)) {
      if (std::ranges::find(listeners, listener) != listeners.end()) listener->Heard(event, window, thread);
    }
  }
};

namespace {

void UpdateHooks() {
  if (!listeners.empty() && hooks.empty()) {
    for (const DWORD event : kWakingEvents) {
      if (HWINEVENTHOOK hook = SetWinEventHook(event, event, nullptr, EventsHeard::OnWindowEvent, 0, 0,
                                               WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS)) {
        hooks.push_back(hook);
        creationsHooked = creationsHooked || event == EVENT_OBJECT_CREATE;
      }
    }
  } else if (listeners.empty()) {
    for (const HWINEVENTHOOK hook : hooks) UnhookWinEvent(hook);
    hooks.clear();
    creationsHooked = false;
  }
}

}  // namespace

ClientWindowEvents::ClientWindowEvents(clientkit::WindowSystem& windows, forms::Timer& timer,
                                       protection::TickAgenda& agenda)
    : windows_(windows), timer_(timer), agenda_(agenda) {}

ClientWindowEvents::~ClientWindowEvents() { Follow(nullptr, false); }

void ClientWindowEvents::Follow(clientkit::WindowHandle frame, bool listening) {
  if (frame != frame_) {
    frame_ = frame;
    processId_ = 0;
    clientThread_ = 0;
    if (frame != nullptr) windows_.GetWindowThreadProcessId(frame, &processId_);
  }
  if (listening == listening_) return;
  listening_ = listening;
  if (listening) {
    listeners.push_back(this);
  } else {
    std::erase(listeners, this);
  }
  UpdateHooks();
}

void ClientWindowEvents::AfterTick() {
  // A follow-up would come before the member's input and the windows' painting, so it waits for
  // the interval while they wait.
  if (listening_ && std::chrono::steady_clock::now() < wakeUntil_ && HIWORD(GetQueueStatus(QS_INPUT | QS_PAINT)) == 0) {
    timer_.Wake();
  }
}

bool ClientWindowEvents::HearsCreations() const { return listening_ && processId_ != 0 && creationsHooked; }

// Whether the window is the client's. The event names its thread: a thread seen before costs no
// call. A window already gone has no process and wakes nothing.
bool ClientWindowEvents::FromClient(HWND window, DWORD thread) {
  if (processId_ == 0) return true;
  if (thread != 0 && thread == clientThread_) return true;
  DWORD processId = 0;
  const DWORD windowThread = windows_.GetWindowThreadProcessId(window, &processId);
  if (processId != processId_) return false;
  clientThread_ = windowThread;
  return true;
}

void ClientWindowEvents::Heard(DWORD event, HWND window, DWORD thread) {
  try {
    if (!FromClient(window, thread)) return;
    wakeUntil_ = std::chrono::steady_clock::now() + kWakeFollowUp;
    // Anyone who can post to the program can raise such an event: the window is a hint, which
    // the tick checks as any window.
    if (processId_ != 0 && event == EVENT_OBJECT_CREATE) ++windowsHeard_;
    // A window renamed may have just become an IM, or its text a punt: it is looked at as one made.
    if (processId_ != 0 && event != EVENT_OBJECT_SHOW) agenda_.HearNamed(window);
    timer_.Wake();
  } catch (...) {
    // A window system that fails here hears nothing, and the interval ticks on.
  }
}

}  // namespace wiring
