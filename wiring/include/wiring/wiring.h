// The guard and the ignore watch as the program runs them: each timer's tick, its wake-ups on the
// client's window events with the windows they name, and for the guard the shield in the client's
// process; wired once, for the program and for the benchmarks that measure it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "clientkit/client_kit.h"
#include "forms/forms.h"
#include "protection/chance.h"
#include "protection/named_windows.h"
#include "protection/punt_guard.h"
#include "protection/shield_watch.h"
#include "shield/shield_link.h"

namespace wiring {

// What a benchmark runs around each tick, to time it or to look at what it did; either may be empty.
struct TickWatch {
  std::function<void()> before = {};  // initialised here, so that a watch may name only one
  std::function<void()> after = {};
};

// What a timer hears of the client's windows: only the process of the client's frame wakes it,
// and the windows that process makes are named for the tick to look at first.
class ClientWindowEvents {
 public:
  ClientWindowEvents(clientkit::ClientKit& kit, forms::Timer& timer);
  // Follows the client of this frame, and gives the windows it names, heard as they are looked at.
  protection::NamedWindows& Gather(clientkit::WindowHandle frame);
  protection::NamedWindows& named() { return named_; }          // of the client last followed
  DWORD clientProcessId() const { return processId_; }          // that client's; 0 for none
  std::uint64_t windowsHeard() const { return windowsHeard_; }  // times any window was heard made

 private:
  clientkit::ClientKit& kit_;
  forms::Timer& timer_;
  // The frame whose process the timer listens to, so that its process is asked once; the
  // windows it names are checked as any window.
  clientkit::WindowHandle frame_ = nullptr;
  DWORD processId_ = 0;
  std::uint64_t windowsHeard_ = 0;
  protection::NamedWindows named_;
};

// The guard's timer: the guard's tick on it, its wake-ups, and the shield following it and
// telling it what it watches.
class GuardWiring {
 public:
  GuardWiring(clientkit::ClientKit& kit, forms::Timer& guardTimer, protection::DeniedList denied,
              protection::RandomDraw draw = protection::TimeOfDayDraw, TickWatch watch = {});
  // After the guard's switch: the shield follows the guard's timer at once, not at the next tick. The client's
  // frame is found, and its process asked of through the kit only when it is a new frame.
  void Follow();
  // For a benchmark that measures the guard without the shield as well; the program's always has it.
  void SetShielded(bool shielded);

 private:
  void Tick();
  const protection::ShieldReport* ReadShield();

  clientkit::ClientKit& kit_;
  forms::Timer& guardTimer_;
  protection::DeniedList denied_;
  protection::RandomDraw draw_;
  TickWatch watch_;
  ClientWindowEvents events_;
  shield::ShieldLink shieldLink_;
  bool shielded_ = true;
  shield::ShieldWord word_;
  protection::ShieldReport report_;  // word_ as the guard takes it
  protection::ShieldReport quiet_;   // a hook no window has been made under yet
  unsigned hook_ = 0;                // the link's hook last read, and the windows heard made by then
  std::uint64_t heardAtHook_ = 0;
  // The last tick had the shield's word, or a hook no window was made under: the client's frame
  // is then looked for only as the safety net steps.
  bool shieldSpoke_ = false;
  protection::ShieldWatch shieldWatch_;
};

// The ignore watch's timer: the watch's tick on it and its wake-ups.
class IgnoreWiring {
 public:
  IgnoreWiring(clientkit::ClientKit& kit, forms::Timer& watchTimer, forms::ListBox& ignoredNames, TickWatch watch = {});

 private:
  ClientWindowEvents events_;
};

}  // namespace wiring
