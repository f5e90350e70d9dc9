// Holds Wine's desktop open for a whole test run. Wine starts the desktop's process from the
// first process that asks for the desktop window, and closes the desktop a second after its
// last other process has gone; the next process to ask starts a new one. Without a keeper, the
// tests meet that start and close over and over: the process that starts the desktop lends it
// its error output, which then stays open as long as the desktop does, and a start or close can
// fall in the middle of a test's first window.
//
// Started once before the tests, this process asks first, says "desktop ready" once the desktop
// has outlived any close already under way as it came, and then waits, windowless so that no
// message ever waits on it, until the run's wineserver ends it. It ends, saying why, when the
// desktop has no process or its process ends; before "desktop ready", the script then starts it
// again, and after it the tests go on as without a keeper.
#include <windows.h>

#include <cstdio>

namespace {

// Longer than Wine's one second from a desktop's last user to its close.
constexpr DWORD kCloseUnderWayMs = 1500;

int Say(const char* what, int exitCode) {
  std::printf("%s\n", what);
  std::fflush(stdout);
  return exitCode;
}

}  // namespace

int main() {
  DWORD processId = 0;
  HWND desktop = GetDesktopWindow();
  if (!desktop || !GetWindowThreadProcessId(desktop, &processId) || processId == 0)
    return Say("the desktop window has no process behind it", 1);
  HANDLE desktopProcess = OpenProcess(SYNCHRONIZE, FALSE, processId);
  if (!desktopProcess) return Say("the desktop's process cannot be waited on", 1);
  if (WaitForSingleObject(desktopProcess, kCloseUnderWayMs) != WAIT_TIMEOUT)
    return Say("the desktop's process ended as the keeper came", 2);
  Say("desktop ready", 0);
  WaitForSingleObject(desktopProcess, INFINITE);
  return Say("the desktop's process ended", 2);
}
