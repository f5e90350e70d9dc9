// What the guard's benchmarks share beside the hosts: the message loop, the backdrops, the clock.
#include "guard_host.h"

#include <cstdio>
#include <string>
#include <thread>

namespace bench {

namespace {

std::chrono::microseconds FromFileTime(const FILETIME& time) {
  const ULARGE_INTEGER ticks{{time.dwLowDateTime, time.dwHighDateTime}};
  return std::chrono::microseconds(ticks.QuadPart / 10);  // counted in 100 ns
}

}  // namespace

forms::FormDesign HiddenDesign(const char* caption) {
  return {.caption = caption, .clientWidth = 2000, .clientHeight = 1000, .taskbarButton = false};
}

void RunMessageLoopDuring(const std::function<void()>& work) {
  const DWORD uiThread = GetCurrentThreadId();
  std::thread worker([&] {
    work();
    PostThreadMessageA(uiThread, WM_QUIT, 0, 0);
  });
  forms::RunMessageLoop();
  worker.join();
}

void RunMessageLoopFor(std::chrono::milliseconds span) {
  RunMessageLoopDuring([span] { std::this_thread::sleep_for(span); });
}

std::vector<std::uintptr_t> OpenBackdrop(testkit::ScriptedClient& client, const Backdrop& backdrop) {
  constexpr testkit::Milliseconds kPatience{300000};  // the client minimises an IM among hundreds slowly
  const std::size_t openedBefore = client.EventsOfKind("im-opened").size();
  const std::size_t killedBefore = client.EventsOfKind("text-destroyed").size();
  const auto command = [](int i) { return std::string(i % 2 == 0 ? "im " : "im-spaced "); };
  std::string script;
  for (int i = 0; i < backdrop.harmless; ++i) script += command(i) + "Friend" + std::to_string(i) + " hello\n";
  // The handled ones as the program meets them: punts the guard kills and minimises one after another.
  for (int i = 0; i < backdrop.handled; ++i) {
    script += command(i) + "Handled" + std::to_string(i) + " you got punted\nsleep 2\n";
  }
  std::vector<std::uintptr_t> windows;
  if (script.empty()) return windows;
  script.pop_back();
  RunMessageLoopDuring([&] {
    client.Send(script);
    const auto count = static_cast<std::size_t>(backdrop.harmless + backdrop.handled);
    client.WaitForEvents("im-opened", openedBefore + count, kPatience);
    client.WaitForEvents("text-destroyed", killedBefore + static_cast<std::size_t>(backdrop.handled), kPatience);
  });
  const std::vector<testkit::EventLine> opened = client.EventsOfKind("im-opened");
  for (std::size_t i = openedBefore; i < opened.size(); ++i) windows.push_back(opened[i].window);
  return windows;
}

void CloseWindows(testkit::ScriptedClient& client, const std::vector<std::uintptr_t>& windows) {
  char handle[32];
  for (const std::uintptr_t window : windows) {
    std::snprintf(handle, sizeof handle, "close 0x%llx", static_cast<unsigned long long>(window));
    client.Send(handle);
  }
  client.Sync();
}

std::chrono::microseconds ProcessCpuTime() {
  FILETIME creation{}, exit{}, kernel{}, user{};
  GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
  return FromFileTime(kernel) + FromFileTime(user);
}

}  // namespace bench
