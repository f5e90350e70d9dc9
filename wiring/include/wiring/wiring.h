// The guard and the ignore watch as the program runs them: each timer's tick with its agenda, its
// wake-ups on the client's window events, and for the guard the shield in the client's process;
// wired once, for the program and for the benchmarks that measure it.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>

#include "clientkit/client_kit.h"
#include "forms/forms.h"
#include "protection/chance.h"
#include "protection/ignore_list.h"
#include "protection/punt_guard.h"
#include "protection/tick_agenda.h"
#include "shield/shield_link.h"
#include "wiring/client_window_events.h"

namespace wiring {

// What a benchmark runs around each tick, to time it or to look at what it did; either may be empty.
struct TickWatch {
  std::function<void()> before = {};  // initialised here, so that a watch may name only one
  std::function<void()> after = {};
};

// The shield's word, as a tick takes it: none while no shield serves.
using ShieldWord = std::function<const protection::ShieldReport*()>;

// The guard's timer: the guard's tick on it, its wake-ups, and the shield following it and
// telling it what it watches.
class GuardWiring {
 public:
  GuardWiring(clientkit::ClientKit& kit, forms::Timer& guardTimer, protection::DeniedList denied,
              protection::RandomDraw draw = protection::TimeOfDayDraw, TickWatch watch = {});
  // After the guard's switch: the events and the shield follow the guard's timer at once, not at
  // the next tick. The client's frame is found, and its process asked of only when it is a new frame.
  void Follow();
  // For a benchmark that measures the guard without the shield as well; the program's always has it.
  void SetShielded(bool shielded);
  // For a benchmark that measures the guard on its timer alone; the program's hears the events.
  void SetHearsEvents(bool hears);
  // What the shield says now, for the guard's tick and the ignore watch's: its report; or, while
  // it is hooked and the client has made no window since, a report that it watches none yet, as
  // no IM can have come but those open already; otherwise none.
  const protection::ShieldReport* ReadShield();
  // For a test that keeps the safety net out of reach, to see what else finds a window.
  void SetNetDue(std::chrono::steady_clock::time_point due) { agenda_.SetNetDue(due); }

 private:
  void Tick();

  clientkit::ClientKit& kit_;
  forms::Timer& guardTimer_;
  protection::DeniedList denied_;
  protection::RandomDraw draw_;
  TickWatch watch_;
  protection::TickAgenda agenda_{protection::TickAgenda::First::Held};
  ClientWindowEvents events_;
  shield::ShieldLink shieldLink_;
  bool shielded_ = true;
  bool hearsEvents_ = true;
  protection::ShieldReport report_;  // as last read
  protection::ShieldReport quiet_;   // a hook no window has been made under yet
  unsigned hook_ = 0;                // the link's hook last read, and the windows heard made by then
  std::uint64_t heardAtHook_ = 0;
};

// The ignore watch's timer: the watch's tick on it with its agenda, and its wake-ups.
class IgnoreWiring {
 public:
  IgnoreWiring(clientkit::ClientKit& kit, forms::Timer& watchTimer, forms::ListBox& ignoredNames,
               ShieldWord shieldWord = {}, TickWatch watch = {});
  // After the watch's switch: its events follow its timer.
  void Follow();
  // For a test that keeps the safety net out of reach, to see what else finds a window.
  void SetNetDue(std::chrono::steady_clock::time_point due) { ignoreWatch_.agenda.SetNetDue(due); }

 private:
  void Tick();

  clientkit::ClientKit& kit_;
  forms::Timer& watchTimer_;
  forms::ListBox& ignoredNames_;
  ShieldWord shieldWord_;
  TickWatch watch_;
  protection::IgnoreWatch ignoreWatch_;
  ClientWindowEvents events_;
};

}  // namespace wiring
