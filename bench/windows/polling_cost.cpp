// What the polling costs while nothing happens: the guard active, the ignore watch running, no IM
// open, and K other windows in the client's MDI area. For each K it prints the window-system calls
// of one guard tick (counted below the kit), what the two caption scans of the open-IM lookup
// need on that window tree, the ticks per second, and this process's processor time per second.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "counting_window_system.h"
#include "guard_host.h"
#include "harness.h"
#include "win32_window_system.h"

namespace {

using namespace std::chrono_literals;
using e2e::ScriptedClient;

constexpr int kWindowCounts[] = {0, 20, 100};
constexpr auto kSettle = 500ms;  // lets the events of the windows just opened run out first
constexpr auto kMeasured = 5s;

struct TickCalls {
  long ticks = 0;
  std::size_t least = std::numeric_limits<std::size_t>::max();
  std::size_t most = 0;

  void Add(std::size_t calls) {
    ++ticks;
    least = std::min(least, calls);
    most = std::max(most, calls);
  }
};

int ChildCount(HWND parent) {
  int count = 0;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) ++count;
  return count;
}

// Where the MDI area stands among the frame's children, counted from 0.
int MdiAreaPlace(HWND frame, HWND mdiArea) {
  int place = 0;
  for (HWND child = GetWindow(frame, GW_CHILD); child != nullptr && child != mdiArea;
       child = GetWindow(child, GW_HWNDNEXT)) {
    ++place;
  }
  return place;
}

// The calls one scan of the MDI area's captions makes: FindWindowA for the frame; the frame's
// first child and, up to the MDI area, each child's class and the next child; the area's first
// child; and for each of its children the caption's length, the caption and the next child.
std::size_t CaptionScanCalls(HWND frame) {
  const HWND mdiArea = FindWindowExA(frame, nullptr, "MDIClient", nullptr);
  const auto place = static_cast<std::size_t>(MdiAreaPlace(frame, mdiArea));
  const auto children = static_cast<std::size_t>(ChildCount(mdiArea));
  return 1 + (1 + 2 * place + 1) + (1 + 3 * children);
}

void OpenRooms(ScriptedClient& client, int from, int to) {
  for (int i = from + 1; i <= to; ++i) client.Send("room open Room" + std::to_string(i));
  client.Sync();
}

// One line of figures: at one K, over kMeasured with nothing happening.
struct Row {
  std::string callsPerTick;  // "least-most" if the ticks differed
  std::size_t needed = 0;
  double guardTicksPerSecond = 0;
  double ignoreTicksPerSecond = 0;
  double cpuMsPerSecond = 0;
};

// The guard and the ignore watch as the program runs them, waking on window events; the guard's
// kit is counted, and its tick is all that runs on it, so each tick counts from zero.
class Watches {
 public:
  explicit Watches(clientkit::WindowSystem& windows)
      : counting_(windows),
        guardKit_(counting_),
        ignoreKit_(windows),
        guard_(guardKit_, {.after =
                               [this] {
                                 calls_.Add(counting_.calls());
                                 counting_.Reset();
                               }}),
        ignore_(ignoreKit_, {"Nobody"}, {.after = [this] { ++ignoreTicks_; }}) {
    for (forms::Timer* timer : {&guard_.timer1, &ignore_.timer1}) {
      timer->SetWakeOnWindowEvents(true);
      timer->SetEnabled(true);
    }
  }

  Row Measure(HWND frame) {
    bench::RunMessageLoopFor(kSettle);
    calls_ = {};
    ignoreTicks_ = 0;
    counting_.Reset();
    const auto wallStart = std::chrono::steady_clock::now();
    const auto cpuStart = bench::ProcessCpuTime();
    bench::RunMessageLoopFor(kMeasured);
    const double cpuMs = static_cast<double>((bench::ProcessCpuTime() - cpuStart).count()) / 1000.0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return {.callsPerTick = calls_.least == calls_.most
                                ? std::to_string(calls_.most)
                                : std::to_string(calls_.least) + "-" + std::to_string(calls_.most),
            .needed = 2 * CaptionScanCalls(frame),
            .guardTicksPerSecond = static_cast<double>(calls_.ticks) / seconds,
            .ignoreTicksPerSecond = static_cast<double>(ignoreTicks_) / seconds,
            .cpuMsPerSecond = cpuMs / seconds};
  }

 private:
  clientkit::CountingWindowSystem counting_;
  clientkit::ClientKit guardKit_;
  clientkit::ClientKit ignoreKit_;
  TickCalls calls_;
  long ignoreTicks_ = 0;
  bench::GuardHost guard_;
  bench::IgnoreHost ignore_;
};

}  // namespace

int main() {
  ScriptedClient client;
  if (client.frame() == nullptr) {
    std::fputs("polling_cost: the practice client did not start\n", stderr);
    return 1;
  }
  clientkit::Win32WindowSystem windows;
  Watches watches(windows);
  std::printf("polling cost: guard active, ignore watch running, no IM open; %lld s at each K\n",
              static_cast<long long>(kMeasured.count()));
  std::printf("%5s %11s %7s %14s %15s %9s\n", "K", "calls/tick", "needed", "guard ticks/s", "ignore ticks/s",
              "CPU ms/s");
  int opened = 0;
  for (const int k : kWindowCounts) {
    OpenRooms(client, opened, k);
    opened = k;
    const Row row = watches.Measure(client.frame());
    std::printf("%5d %11s %7zu %14.0f %15.0f %9.1f\n", k, row.callsPerTick.c_str(), row.needed, row.guardTicksPerSecond,
                row.ignoreTicksPerSecond, row.cpuMsPerSecond);
  }
  return 0;
}
