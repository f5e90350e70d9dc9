// The guard and the ignore watch as the program runs them, on hidden windows of the benchmark's
// own: the same ticks on 1 ms timers, on the one UI thread, against the practice client in a
// process of its own.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "clientkit/client_kit.h"
#include "forms/forms.h"
#include "testing/harness.h"
#include "wiring/wiring.h"

namespace bench {

using wiring::TickWatch;

// The hidden form each host stands on, and its list of names.
forms::FormDesign HiddenDesign(const char* caption);
inline const forms::Font kListFont{"Arial", 8.25};
inline constexpr forms::Rect kListPlace{120, 120, 1695, 450};

// The main window's part of the guard: the denied names and Timer1, wired as the program wires it.
struct GuardHost {
  GuardHost(clientkit::ClientKit& kit, TickWatch watch = {});

  forms::Form form;
  forms::ListBox list1;
  std::vector<std::string> list2;
  forms::Timer timer1;
  wiring::GuardWiring guard;
};

// The IM Ignore window's part of the watch: the names and Timer1, wired as the program wires it,
// beside the guard's main window, whose shield it hears as the program's does.
struct IgnoreHost {
  IgnoreHost(clientkit::ClientKit& kit, const std::vector<std::string>& names, GuardHost& beside, TickWatch watch = {});
  void Start();  // as its "Start" does, and its "Stop"
  void Stop();

  forms::Form form;
  forms::ListBox list1;
  forms::Timer timer1;
  wiring::IgnoreWiring watch;
};

// Runs the forms' message loop on this thread while work runs on another; returns when work has.
void RunMessageLoopDuring(const std::function<void()>& work);
void RunMessageLoopFor(std::chrono::milliseconds span);

// What stands open in the client's MDI area while the guard works: one-word IMs (no punts),
// and punts that the guard has handled (killed and minimised), the two caption forms taking turns.
struct Backdrop {
  const char* name;
  int harmless = 0;
  int handled = 0;
};
inline constexpr Backdrop kBackdrops[] = {
    {"no IM open", 0, 0}, {"20 harmless IMs", 20, 0}, {"200 handled IMs", 0, 200}};

// Opens the backdrop's IMs and waits until the guard, running on this thread's message loop
// meanwhile, has handled its punts; gives the IM windows opened, to close afterwards.
std::vector<std::uintptr_t> OpenBackdrop(testkit::ScriptedClient& client, const Backdrop& backdrop);
void CloseWindows(testkit::ScriptedClient& client, const std::vector<std::uintptr_t>& windows);

// This process's processor time (user and kernel) so far.
std::chrono::microseconds ProcessCpuTime();

}  // namespace bench
