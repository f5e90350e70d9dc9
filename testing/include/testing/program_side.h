// The program's side of the shield for a process that plays the client: shield_link itself, in a
// second process of the same exe, driven by posted commands. It hooks the client's process with
// the shield, in context, and reports every wake-up it is given. The shield posts nothing to a
// window of the client's own process, so the program cannot live in the client's.
#pragma once

#include <windows.h>

#include <chrono>
#include <memory>

#include "shield/shield_section.h"
#include "testing/processes.h"

namespace testkit {

inline constexpr UINT kProgramWake = WM_APP + 7;  // what the program's link posts to it on a wake-up
// kStopTicking: its guard takes no tick from then on, as a hung program's would; kTickAgain ends that.
enum Command : WPARAM { kDeactivate, kActivate, kRestart, kStopTicking, kTickAgain };

extern int wakeUps;  // reported to this process's ReportWindow so far

// Whether this process was started as the program's side, and then its whole run.
bool IsProgramSide(int argc, char** argv);
int RunProgramSide(char** argv);

// The window the program reports to, made on first use on the calling thread.
HWND ReportWindow();

// Runs the calling thread's messages for the spell given: the client's pump.
void Pump(std::chrono::milliseconds spell);

// The section of the calling process, the client, as the program reads it now: a copy, or none
// when no section of its size has that name.
std::unique_ptr<shield::SharedState> SectionNow();
// The slot that names the control with a claim, if one does.
const shield::WatchedControl* SlotOf(const shield::SharedState& state, HWND control);

// The program's side, started to follow the client whose frame is given; killed at the end.
class Program {
 public:
  explicit Program(HWND frame);

  bool started() const { return window_ != nullptr; }
  DWORD processId() const { return process_.id(); }
  bool Do(Command command);  // done once it returns true
  void Kill();               // it never switches its guard off

 private:
  Process process_;
  HWND window_ = nullptr;
};

}  // namespace testkit
