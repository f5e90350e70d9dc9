// The program's entry: one window system, one kit, the program's windows and the message loop.
#include <windows.h>

#include <atomic>

#include "client_kit.h"
#include "forms/forms.h"
#include "program.h"
#include "win32_window_system.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/) {
  std::atomic<bool> cancel{false};
  clientkit::Win32WindowSystem windows;
  clientkit::ClientKit kit(windows, {.cancel = &cancel});
  shell::Program program(kit, cancel);
  forms::RunEventHandler([&program] { program.StartUpSequence(); });
  return forms::RunMessageLoop();
}
