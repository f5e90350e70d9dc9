// What the polling costs while no new IM comes: the guard active, the ignore watch running, and in
// the client's MDI area no IM, 20 harmless IMs, 200 handled IMs, or K chat rooms. For each it
// prints the window-system calls of one guard tick (counted below the kit), the ticks per second,
// and this process's processor time per second.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "clientkit/win32_window_system.h"
#include "guard_host.h"
#include "testing/counting_window_system.h"
#include "testing/harness.h"

namespace {

using namespace std::chrono_literals;
using testkit::ScriptedClient;

constexpr int kRoomCounts[] = {20, 100};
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

void OpenRooms(ScriptedClient& client, int from, int to) {
  for (int i = from + 1; i <= to; ++i) client.Send("room open Room" + std::to_string(i));
  client.Sync();
}

// One line of figures: over kMeasured with nothing happening.
struct Row {
  std::string callsPerTick;  // "least-most" if the ticks differed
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
        ignore_(ignoreKit_, {"Nobody"}, guard_, {.after = [this] { ++ignoreTicks_; }}) {
    guard_.timer1.SetEnabled(true);
    guard_.guard.Follow();
    ignore_.Start();
  }

  Row Measure() {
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
            .guardTicksPerSecond = static_cast<double>(calls_.ticks) / seconds,
            .ignoreTicksPerSecond = static_cast<double>(ignoreTicks_) / seconds,
            .cpuMsPerSecond = cpuMs / seconds};
  }

 private:
  testkit::CountingWindowSystem counting_;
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
  std::printf("polling cost: guard active, ignore watch running, no new IM; %lld s each\n",
              static_cast<long long>(kMeasured.count()));
  std::printf("%-22s %11s %14s %15s %9s\n", "open in the MDI area", "calls/tick", "guard ticks/s", "ignore ticks/s",
              "CPU ms/s");
  const auto print = [](const std::string& name, const Row& row) {
    std::printf("%-22s %11s %14.0f %15.0f %9.1f\n", name.c_str(), row.callsPerTick.c_str(), row.guardTicksPerSecond,
                row.ignoreTicksPerSecond, row.cpuMsPerSecond);
  };
  for (const bench::Backdrop& backdrop : bench::kBackdrops) {
    const std::vector<std::uintptr_t> ims = bench::OpenBackdrop(client, backdrop);
    print(backdrop.name, watches.Measure());
    bench::CloseWindows(client, ims);
  }
  int opened = 0;
  for (const int k : kRoomCounts) {
    OpenRooms(client, opened, k);
    opened = k;
    print(std::to_string(k) + " chat rooms", watches.Measure());
  }
  return 0;
}
