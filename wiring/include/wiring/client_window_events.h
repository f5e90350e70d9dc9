// The client's window events, as a tick hears them: out-of-context hooks on the creation, showing
// and renaming of windows, heard only for the client's process. Each event wakes the tick's timer;
// each window the client is heard to make or rename goes to the tick's agenda, to be looked at first.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>

#include "clientkit/window_system.h"
#include "forms/forms.h"
#include "protection/tick_agenda.h"

namespace wiring {

class ClientWindowEvents {
 public:
  // Whose a window is, is asked through windows, the kit's window system.
  ClientWindowEvents(clientkit::WindowSystem& windows, forms::Timer& timer, protection::TickAgenda& agenda);
  ~ClientWindowEvents();
  ClientWindowEvents(const ClientWindowEvents&) = delete;
  ClientWindowEvents& operator=(const ClientWindowEvents&) = delete;

  // Listens, or not, to the client of this frame (none: to any program's windows, naming none):
  // its process is asked of only when the frame is new. The hooks are set only while some
  // ClientWindowEvents listens: a guard switched off hears no other program's windows.
  void Follow(clientkit::WindowHandle frame, bool listening);
  // After a tick: an event says that the client is at work, not that it has finished, and what it
  // makes may be complete only a little later with no event of its own; so the timer is woken
  // again, tick after tick, until a few milliseconds after the last event.
  void AfterTick();

  DWORD clientProcessId() const { return processId_; }          // 0 for none
  std::uint64_t windowsHeard() const { return windowsHeard_; }  // windows heard made so far
  // Whether every window the client makes is heard now: listening, to a client, with the creation hook set.
  bool HearsCreations() const;

 private:
  friend struct EventsHeard;
  void Heard(DWORD event, HWND window, DWORD thread);
  bool FromClient(HWND window, DWORD thread);

  clientkit::WindowSystem& windows_;
  forms::Timer& timer_;
  protection::TickAgenda& agenda_;
  bool listening_ = false;
  clientkit::WindowHandle frame_ = nullptr;
  DWORD processId_ = 0;
  DWORD clientThread_ = 0;  // the last thread found to be the client's, so as not to ask again
  std::uint64_t windowsHeard_ = 0;
  std::chrono::steady_clock::time_point wakeUntil_{};
};

}  // namespace wiring
