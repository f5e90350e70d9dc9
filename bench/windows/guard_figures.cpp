// The guard's figures, measured alike whatever the guard's design: the member signed on in one
// chat room, the guard active as the program runs it, shield included, and in the client's MDI
// area no IM, 20 harmless IMs, 20 harmless and 200 handled IMs, or those again open across a
// Deactivate and Activate of the guard. For each of these, while nothing arrives: the
// window-system calls of the guard's kit per second, and the messages that the client answered
// for other programs per second, as the client counts them; then the kill latency of new punts of
// each caption form. Last, a flood of 500 punts from 500 senders, one a millisecond, and how soon
// after its last kill the banners and retorts of all are out. Before the flood, the 20 harmless
// and 200 handled IMs again with the ignore watch on too (one name listed): the same figures, and
// how soon IMs from the listed name are closed, opened to closed.
// The lines that begin with "@" are for scripts/bench-guard-compare: the two around each quiet
// span let it take the processor time of this program, the client and the wineserver from /proc.
//   guard_figures.exe [N]   N new punts of each caption form per backdrop (50 when not given)
#include <windows.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "clientkit/win32_window_system.h"
#include "guard_host.h"
#include "punt_trials.h"
#include "testing/counting_window_system.h"
#include "testing/harness.h"

namespace {

using namespace std::chrono_literals;
using testkit::EventLine;
using testkit::ScriptedClient;

constexpr int kDefaultPuntCount = 50;
constexpr bench::Backdrop kBackdrops[] = {
    {"no IM open", 0, 0}, {"20 harmless IMs", 20, 0}, {"20 harmless + 200 handled", 20, 200}};
constexpr bench::Backdrop kIgnoreBackdrop{"20 + 200, ignore watch on", 20, 200};
constexpr char kIgnoredName[] = "Pest";
constexpr auto kSettle = 500ms;  // lets the events of the windows just opened run out first
constexpr auto kQuiet = 5s;
constexpr int kFloodPunts = 500;
constexpr int kLinesPerPunt = 2;  // the guard's banner and a retort
// The client takes its time to minimise an IM among hundreds, and each post to find the room.
constexpr testkit::Milliseconds kFloodPatience{240000};

void Mark(const char* line) {
  std::puts(line);
  std::fflush(stdout);
}

std::size_t CountOf(const ScriptedClient& client, const char* kind) { return client.EventsOfKind(kind).size(); }

// What the client has answered for other programs since it started.
std::uint64_t SentToClient(ScriptedClient& client) {
  const std::size_t before = CountOf(client, "sent-count");
  client.Send("count-sent");
  client.WaitForEvents("sent-count", before + 1);
  const std::string count = client.EventsOfKind("sent-count").at(before).detail;
  std::uint64_t sent = 0;
  std::from_chars(count.data(), count.data() + count.size(), sent);
  return sent;
}

// Until every denial so far is announced: the guard's lines go on after its kills.
void AwaitChatLines(const ScriptedClient& client, std::size_t count) {
  bench::RunMessageLoopDuring([&] { client.WaitForEvents("chat-line", count, kFloodPatience); });
}

struct Quiet {
  double callsPerSecond = 0;
  double sentPerSecond = 0;
};

// Nothing arrives; the guard runs on this thread's loop, as in the program.
Quiet MeasureQuiet(ScriptedClient& client, testkit::CountingWindowSystem& counting) {
  bench::RunMessageLoopFor(kSettle);
  Mark("@quiet-start");
  const std::uint64_t sentBefore = SentToClient(client);
  counting.Reset();
  const auto start = std::chrono::steady_clock::now();
  bench::RunMessageLoopFor(kQuiet);
  const std::size_t calls = counting.calls();
  const std::uint64_t sent = SentToClient(client) - sentBefore;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Mark("@quiet-end");
  return {static_cast<double>(calls) / seconds, static_cast<double>(sent) / seconds};
}

void PrintBackdrop(const bench::Backdrop& backdrop, const Quiet& quiet, const bench::Run& first,
                   const bench::Run& second) {
  bench::Run both = first;
  both.trials.insert(both.trials.end(), second.trials.begin(), second.trials.end());
  both.missed += second.missed;
  const bench::Summary a = bench::Summarise(first), b = bench::Summarise(second), all = bench::Summarise(both);
  const int painted = bench::PaintedBeforeKill(both);
  std::printf("%-26s %8.0f %10.0f %8.2f %8.2f %8.2f %8.2f %8.2f %7d %4d of %zu\n", backdrop.name, quiet.callsPerSecond,
              quiet.sentPerSecond, a.p50, a.p99, b.p50, b.p99, all.p99, both.missed, painted, both.trials.size());
  std::printf("@row|%s|%.0f|%.0f|%.2f|%.2f|%.2f|%.2f|%.2f|%d|%d|%zu\n", backdrop.name, quiet.callsPerSecond,
              quiet.sentPerSecond, a.p50, a.p99, b.p50, b.p99, all.p99, both.missed, painted, both.trials.size());
  std::fflush(stdout);
}

// One backdrop: opened, quiet, then new punts of each form; closed again once measured.
void MeasureBackdrop(ScriptedClient& client, testkit::CountingWindowSystem& counting, const bench::Backdrop& backdrop,
                     const std::string& stem, int punts, std::mt19937& random,
                     const std::function<void()>& alsoMeasured = {}) {
  const std::size_t linesBefore = CountOf(client, "chat-line");
  const std::vector<std::uintptr_t> windows = bench::OpenBackdrop(client, backdrop);
  AwaitChatLines(client, linesBefore + static_cast<std::size_t>(kLinesPerPunt * backdrop.handled));
  const Quiet quiet = MeasureQuiet(client, counting);
  const bench::Run first = bench::PuntOneByOne(client, stem + "a", bench::kArrowForm, punts, random);
  const bench::Run second = bench::PuntOneByOne(client, stem + "b", bench::kSpacedForm, punts, random);
  PrintBackdrop(backdrop, quiet, first, second);
  if (alsoMeasured) alsoMeasured();
  bench::CloseWindows(client, windows);
}

void MeasureBackdrops(ScriptedClient& client, testkit::CountingWindowSystem& counting, int punts,
                      std::mt19937& random) {
  std::printf("%-26s %8s %10s %8s %8s %8s %8s %8s %7s %s\n", "open in the MDI area", "calls/s", "answered/s", "p50 1st",
              "p99 1st", "p50 2nd", "p99 2nd", "p99 both", "missed", "painted before the kill");
  int number = 0;
  for (const bench::Backdrop& backdrop : kBackdrops) {
    MeasureBackdrop(client, counting, backdrop, "Backdrop" + std::to_string(++number), punts, random);
  }
}

// The IMs of a backdrop open across a Deactivate and an Activate, as the member switches the guard
// off and on: all of them older than the shield's new hook.
constexpr bench::Backdrop kReactivated{"after Deactivate, Activate", 20, 200};

void Reactivate(bench::GuardHost& guard) {
  guard.timer1.SetEnabled(false);
  guard.guard.Follow();
  bench::RunMessageLoopFor(kSettle);
  guard.timer1.SetEnabled(true);
  guard.guard.Follow();
}

void MeasureReactivated(ScriptedClient& client, testkit::CountingWindowSystem& counting, bench::GuardHost& guard,
                        int punts, std::mt19937& random) {
  const std::size_t linesBefore = CountOf(client, "chat-line");
  const std::size_t deniedBefore = guard.list2.size();
  const std::vector<std::uintptr_t> windows = bench::OpenBackdrop(client, kReactivated);
  // A sender denied in an earlier backdrop is killed again without a word.
  AwaitChatLines(client, linesBefore + static_cast<std::size_t>(kLinesPerPunt) * (guard.list2.size() - deniedBefore));
  Reactivate(guard);
  const Quiet quiet = MeasureQuiet(client, counting);
  const bench::Run first = bench::PuntOneByOne(client, "Reactivateda", bench::kArrowForm, punts, random);
  const bench::Run second = bench::PuntOneByOne(client, "Reactivatedb", bench::kSpacedForm, punts, random);
  PrintBackdrop(kReactivated, quiet, first, second);
  bench::CloseWindows(client, windows);
}

// IMs from the listed name, one at a time at random gaps: opened to closed by the ignore watch.
void MeasureIgnoredIms(ScriptedClient& client, int count, std::mt19937& random) {
  std::vector<double> ms;
  int missed = 0;
  std::uniform_int_distribution<long long> gapMicros(bench::kShortestGap.count(), bench::kLongestGap.count());
  bench::RunMessageLoopDuring([&] {
    for (int i = 0; i < count; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(gapMicros(random)));
      const bench::ImForm& form = i % 2 == 0 ? bench::kArrowForm : bench::kSpacedForm;
      const std::string caption = std::string(form.captionStart) + kIgnoredName;
      // Every one of them bears the same caption: each is told from the others by its place.
      const std::size_t openedBefore = CountOf(client, "im-opened");
      const std::size_t closedBefore = CountOf(client, "closed");
      client.Send(std::string(form.command) + " " + kIgnoredName + " hello");
      if (!client.WaitForEvents("im-opened", openedBefore + 1) ||
          !client.WaitForEvents("closed", closedBefore + 1, testkit::Milliseconds{5000})) {
        ++missed;
        continue;
      }
      const EventLine opened = client.EventsOfKind("im-opened").at(openedBefore);
      const EventLine closed = client.EventsOfKind("closed").at(closedBefore);
      if (opened.detail != caption || closed.detail != caption) {
        ++missed;
        continue;
      }
      ms.push_back(bench::Milliseconds(closed.micros - opened.micros));
    }
  });
  std::printf(
      "IMs from the listed name, opened to closed: %.2f ms (p50), %.2f ms (p99), %.2f ms (max), %d missed of %d\n",
      bench::Percentile(ms, 50), bench::Percentile(ms, 99), bench::Percentile(ms, 100), missed, count);
  std::printf("@ignore|%.2f|%.2f|%.2f|%d|%d\n", bench::Percentile(ms, 50), bench::Percentile(ms, 99),
              bench::Percentile(ms, 100), missed, count);
}

// The loaded backdrop again with the ignore watch running beside the guard, one name listed;
// stopped again afterwards.
void MeasureIgnoreWatchOn(ScriptedClient& client, testkit::CountingWindowSystem& counting, bench::IgnoreHost& ignore,
                          int punts, std::mt19937& random) {
  ignore.Start();
  MeasureBackdrop(client, counting, kIgnoreBackdrop, "Ignoring", punts, random,
                  [&] { MeasureIgnoredIms(client, 2 * punts, random); });
  ignore.Stop();
  std::printf("\n");
}

// The times of the events of a kind that came after the first skipped.
std::vector<std::int64_t> TimesAfter(const ScriptedClient& client, const char* kind, std::size_t skipped) {
  std::vector<std::int64_t> times;
  const std::vector<EventLine> events = client.EventsOfKind(kind);
  for (std::size_t i = skipped; i < events.size(); ++i) times.push_back(events[i].micros);
  return times;
}

void MeasureFlood(ScriptedClient& client) {
  const std::size_t openedBefore = CountOf(client, "im-opened");
  const std::size_t killedBefore = CountOf(client, "text-destroyed");
  const std::size_t linesBefore = CountOf(client, "chat-line");
  const auto wantedLines = static_cast<std::size_t>(kLinesPerPunt * kFloodPunts);
  std::string script;
  for (int i = 0; i < kFloodPunts; ++i) {
    script +=
        std::string(i % 2 == 0 ? "im" : "im-spaced") + " Flood" + std::to_string(i) + " you got punted\nsleep 1\n";
  }
  script.pop_back();
  bench::RunMessageLoopDuring([&] {
    client.Send(script);
    client.WaitForEvents("text-destroyed", killedBefore + kFloodPunts, kFloodPatience);
    client.WaitForEvents("chat-line", linesBefore + wantedLines, kFloodPatience);
  });
  const std::vector<std::int64_t> opened = TimesAfter(client, "im-opened", openedBefore);
  const std::vector<std::int64_t> kills = TimesAfter(client, "text-destroyed", killedBefore);
  std::vector<std::int64_t> lines = TimesAfter(client, "chat-line", linesBefore);
  lines.resize(std::min(lines.size(), wantedLines));
  const bool allOut = lines.size() == wantedLines && !kills.empty() && !opened.empty();
  const double killing = allOut ? bench::Milliseconds(*std::ranges::max_element(kills) - opened.front()) : NAN;
  const double posting = allOut ? bench::Milliseconds(lines.back() - *std::ranges::max_element(kills)) : NAN;
  std::printf(
      "\nflood of %d punts from %d senders, one a millisecond: %zu killed, %zu pairs out; first IM to last kill "
      "%.0f ms, last kill to last pair out %.0f ms\n",
      kFloodPunts, kFloodPunts, kills.size(), lines.size() / kLinesPerPunt, killing, posting);
  std::printf("@flood|%d|%zu|%zu|%.0f|%.0f\n", kFloodPunts, kills.size(), lines.size() / kLinesPerPunt, killing,
              posting);
}

}  // namespace

int main(int argc, char** argv) {
  const int punts = bench::PuntCountFrom(argc, argv, kDefaultPuntCount);
  ScriptedClient client;
  if (client.frame() == nullptr) {
    std::fputs("guard_figures: the practice client did not start\n", stderr);
    return 1;
  }
  client.Do("signon Bob");
  client.Do("room open Lobby");
  clientkit::Win32WindowSystem windows;
  testkit::CountingWindowSystem counting(windows);
  clientkit::ClientKit kit(counting);
  bench::GuardHost guard(kit);
  guard.timer1.SetEnabled(true);
  guard.guard.SetShielded(true);
  bench::IgnoreHost ignore(kit, {kIgnoredName}, guard);
  std::printf(
      "guard figures: signed on in one chat room, guard active with its shield; nothing arriving for %lld s per "
      "backdrop (calls/s: the guard's window-system calls; answered/s: messages the client answered for "
      "other programs), then %d new punts of each caption form (latency in ms, IM opened to its text destroyed)\n",
      static_cast<long long>(kQuiet.count()), punts);
  std::mt19937 random(20240601);  // the same gaps on every run
  MeasureBackdrops(client, counting, punts, random);
  MeasureReactivated(client, counting, guard, punts, random);
  MeasureIgnoreWatchOn(client, counting, ignore, punts, random);
  MeasureFlood(client);
  return 0;
}
