// The guard and the ignore watch as the program runs them, on hidden windows of the benchmark's
// own: the same ticks on 1 ms timers, on the one UI thread, against the practice client in a
// process of its own.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "client_kit.h"
#include "forms/forms.h"

namespace bench {

// What a benchmark runs around each tick, to time it or to look at what it did; either may be empty.
struct TickWatch {
  std::function<void()> before = {};  // initialised here, so that a watch may name only one
  std::function<void()> after = {};
};

// The main window's part of the guard: the denied names and Timer1 running GuardTick.
struct GuardHost {
  GuardHost(clientkit::ClientKit& kit, TickWatch watch = {});

  forms::Form form;
  forms::ListBox list1;
  std::vector<std::string> list2;
  forms::Timer timer1;
};

// The IM Ignore window's part of the watch: the names and Timer1 running IgnoreTick.
struct IgnoreHost {
  IgnoreHost(clientkit::ClientKit& kit, const std::vector<std::string>& names, TickWatch watch = {});

  forms::Form form;
  forms::ListBox list1;
  forms::Timer timer1;
};

// Runs the forms' message loop on this thread while work runs on another; returns when work has.
void RunMessageLoopDuring(const std::function<void()>& work);
void RunMessageLoopFor(std::chrono::milliseconds span);

// This process's processor time (user and kernel) so far.
std::chrono::microseconds ProcessCpuTime();

}  // namespace bench
