// The guard and the ignore watch as the previous design's program ran them (commit 55b208c, its
// shell's Form1 and Form3), under the names the benchmark hosts use, so that the same benchmarks
// measure that design. scripts/bench-guard-compare builds them in that design's own worktree.
#pragma once

#include <windows.h>

#include <functional>

#include "chance.h"
#include "client_kit.h"
#include "forms/forms.h"
#include "punt_guard.h"
#include "shield_link.h"

namespace wiring {

// What a benchmark runs around each tick, to time it or to look at what it did; either may be empty.
struct TickWatch {
  std::function<void()> before = {};  // initialised here, so that a watch may name only one
  std::function<void()> after = {};
};

// Timer1 of the main window: its tick, its wake-up on window events, and the shield following it.
class GuardWiring {
 public:
  GuardWiring(clientkit::ClientKit& kit, forms::Timer& timer1, protection::DeniedList denied,
              protection::RandomDraw draw = protection::TimeOfDayDraw, TickWatch watch = {});
  void Follow();
  void SetShielded(bool shielded);
  // What Timer1 runs: that design's timer takes its tick when it is made, so the host passes this on.
  void Tick();

 private:
  clientkit::ClientKit& kit_;
  forms::Timer& timer1_;
  protection::DeniedList denied_;
  protection::RandomDraw draw_;
  TickWatch watch_;
  shield::ShieldLink shieldLink_;
  bool shielded_ = true;
};

// Timer1 of the IM Ignore window: the watch's tick and its wake-up on window events.
class IgnoreWiring {
 public:
  IgnoreWiring(clientkit::ClientKit& kit, forms::Timer& timer1, forms::ListBox& list1, TickWatch watch = {});
  void Tick();

 private:
  clientkit::ClientKit& kit_;
  forms::ListBox& list1_;
  TickWatch watch_;
};

}  // namespace wiring
