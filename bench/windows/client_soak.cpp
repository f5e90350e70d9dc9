// Whether the practice client stays as fast after a long run as at its start: punt IMs from as
// many senders, 10 ms apart in groups of 20, each killed by the guard (with the wake-up and the
// shield, as the program runs it) and then closed, as a long test or practice run makes them, in
// rounds of 1000. For each round: the kill time of its IMs (opened to text destroyed, on the
// client's clock) and how many were never killed. A client that slows as it runs shows here as
// figures that climb from round to round.
// The lines that begin with "@" are for scripts/bench-soak: the two around each round and each
// quiet second after it let it take the client's processor time and memory from /proc (under
// Wine another process's are not to be had), and "@row" carries the round's figures.
//   client_soak.exe [N]   N IMs in all (40000 when not given)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "clientkit/win32_window_system.h"
#include "guard_host.h"
#include "punt_trials.h"
#include "testing/harness.h"

namespace {

using namespace std::chrono_literals;
using testkit::EventLine;
using testkit::ScriptedClient;

constexpr int kDefaultImCount = 40000;
constexpr int kRoundIms = 1000;
constexpr int kGroupIms = 20;  // open at once at most, so that the MDI area stays as it started
constexpr int kGapMs = 10;
constexpr testkit::Milliseconds kGroupPatience{60000};
constexpr auto kQuiet = 1000ms;

void Mark(const char* line) {
  std::puts(line);
  std::fflush(stdout);
}

struct RoundFigures {
  std::vector<double> killMs;
  int missed = 0;
  std::vector<std::uintptr_t> windows;  // its IMs, to close
};

// The IMs of a group, from its events: each caption is one sender's, once in the group.
RoundFigures ReadGroup(const std::vector<EventLine>& events) {
  std::map<std::string, std::int64_t> opened;
  RoundFigures group;
  for (const EventLine& event : events) {
    if (event.kind == "im-opened") {
      opened[event.detail] = event.micros;
      group.windows.push_back(event.window);
    } else if (event.kind == "text-destroyed") {
      const auto found = opened.find(event.detail);
      if (found == opened.end()) continue;
      group.killMs.push_back(bench::Milliseconds(event.micros - found->second));
      opened.erase(found);
    }
  }
  group.missed = static_cast<int>(opened.size());
  return group;
}

// One group of IMs, each killed and then closed; gives what its events tell. Only the group's own
// events are read, so that the benchmark's own work stays flat too; destroyedSoFar counts the
// client's text-destroyed events since its start.
RoundFigures RunGroup(ScriptedClient& client, int ims, std::size_t& destroyedSoFar) {
  const std::size_t from = client.EventCount();
  client.Send("burst " + std::to_string(ims) + " " + std::to_string(ims) + " " + std::to_string(kGapMs) + " " +
              bench::kPuntMessage);
  client.WaitForEvents("text-destroyed", destroyedSoFar + static_cast<std::size_t>(ims), kGroupPatience);
  RoundFigures group = ReadGroup(client.EventsFrom(from));
  bench::CloseWindows(client, group.windows);
  destroyedSoFar += static_cast<std::size_t>(
      std::ranges::count(client.EventsFrom(from), std::string("text-destroyed"), &EventLine::kind));
  return group;
}

}  // namespace

int main(int argc, char** argv) {
  const int imCount = bench::PuntCountFrom(argc, argv, kDefaultImCount);
  ScriptedClient client;
  if (client.frame() == nullptr) {
    std::fputs("client_soak: the practice client did not start\n", stderr);
    return 1;
  }
  clientkit::Win32WindowSystem windows;
  clientkit::ClientKit kit(windows);
  bench::GuardHost guard(kit);
  guard.timer1.SetEnabled(true);
  guard.guard.SetHearsEvents(true);
  guard.guard.SetShielded(true);

  std::printf(
      "the practice client soaked: %d punt IMs in rounds of %d, %d at a time %d ms apart, each killed and closed\n",
      imCount, kRoundIms, kGroupIms, kGapMs);
  std::size_t destroyedSoFar = 0;
  for (int done = 0; done < imCount;) {
    const int roundIms = std::min(kRoundIms, imCount - done);
    RoundFigures round;
    Mark("@round-start");
    bench::RunMessageLoopDuring([&] {
      for (int sent = 0; sent < roundIms; sent += kGroupIms) {
        const RoundFigures group = RunGroup(client, std::min(kGroupIms, roundIms - sent), destroyedSoFar);
        round.killMs.insert(round.killMs.end(), group.killMs.begin(), group.killMs.end());
        round.missed += group.missed;
      }
    });
    Mark("@round-end");
    done += roundIms;
    Mark("@quiet-start");
    bench::RunMessageLoopFor(kQuiet);
    Mark("@quiet-end");
    std::printf("@row|%d|%.2f|%.2f|%.2f|%d\n", done, bench::Percentile(round.killMs, 50),
                bench::Percentile(round.killMs, 99), bench::Percentile(round.killMs, 100), round.missed);
    std::fflush(stdout);
  }
  return 0;
}
