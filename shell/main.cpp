// The program's entry: one window system, one kit, and the program.
#include <windows.h>

#include <atomic>

#include "client_kit.h"
#include "program.h"
#include "program_window_system.h"
#include "win32_window_system.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/) {
  std::atomic<bool> cancel{false};
  clientkit::Win32WindowSystem windowManager;
  shell::ProgramWindowSystem windows(windowManager);
  clientkit::ClientKit kit(windows, {.cancel = &cancel});
  return shell::RunProgram(kit, cancel);
}
