// Where a new punt's kill waits: each step of its way timed on one clock (the client's), for
// punts one at a time while nothing is open, while 20 harmless and 200 handled IMs stand open (the
// handled ones killed by the guard itself, one after another, as the program meets them), and
// with those open and the ignore watch on beside the guard (one name listed).
// The steps: the IM opened (the client's im-opened), its control held by the shield (its slot in
// the section, watched from a thread of this process), the shield's wake-up posted (the section's
// flag), the killing tick begun, the kill sent (the close request), the text destroyed (the
// client's text-destroyed); and how long of the wait from the post to the tick the ignore
// watch's ticks ran on the program's thread. The same source builds against the landed main's
// hosts (scripts/bench-guard-compare's worktree), so the two designs' ways can be set side by side.
//   guard_trace.exe [N]   N punts per backdrop (100 when not given)
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "clientkit/win32_window_system.h"
#include "guard_host.h"
#include "practice_client/practice_client.h"
#include "punt_trials.h"
#include "shield/shield_section.h"
#include "testing/harness.h"

namespace {

using bench::Milliseconds;
using bench::Percentile;
using testkit::EventLine;
using testkit::ScriptedClient;

constexpr int kDefaultPunts = 100;
constexpr std::int64_t kNone = -1;  // a step not seen

// The latest time in times at or before limit, and the first at or after from.
std::int64_t LastUpTo(const std::vector<std::int64_t>& times, std::int64_t limit) {
  const auto after = std::ranges::upper_bound(times, limit);
  return after == times.begin() ? kNone : *std::prev(after);
}
std::int64_t FirstFrom(const std::vector<std::int64_t>& times, std::int64_t from) {
  const auto found = std::ranges::lower_bound(times, from);
  return found == times.end() ? kNone : *found;
}
std::int64_t Now() { return practice::PracticeClient::NowMicros(); }

// The guard's close requests, as they are sent.
class KillClock final : public clientkit::ForwardingWindowSystem {
 public:
  using ForwardingWindowSystem::ForwardingWindowSystem;
  std::vector<std::int64_t> closes;
  LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CLOSE) closes.push_back(Now());
    return ForwardingWindowSystem::SendMessageA(window, message, wParam, lParam);
  }
};

// The section as the shield writes it, looked at as often as a thread can: when each IM's control
// was first held, and when each wake-up was posted.
class SectionWatch {
 public:
  explicit SectionWatch(DWORD clientProcessId) {
    const shield::SectionName name(clientProcessId);
    section_ = OpenFileMappingW(FILE_MAP_READ, FALSE, name.text);
    if (section_ != nullptr) {
      state_ = static_cast<const shield::SharedState*>(
          MapViewOfFile(section_, FILE_MAP_READ, 0, 0, sizeof(shield::SharedState)));
    }
    if (state_ != nullptr) thread_ = std::thread([this] { Watch(); });
  }
  ~SectionWatch() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (state_ != nullptr) UnmapViewOfFile(state_);
    if (section_ != nullptr) CloseHandle(section_);
  }
  SectionWatch(const SectionWatch&) = delete;
  SectionWatch& operator=(const SectionWatch&) = delete;

  bool watching() const { return state_ != nullptr; }
  std::int64_t HeldAt(std::uintptr_t im) const {
    const std::scoped_lock lock(mutex_);
    const auto found = held_.find(im);
    return found == held_.end() ? kNone : found->second;
  }
  std::int64_t WakePostedFrom(std::int64_t time) const {
    const std::scoped_lock lock(mutex_);
    return FirstFrom(posts_, time);
  }

 private:
  void Watch() {
    LONG published = 0;
    LONG posted = 0;
    while (!stop_) {
      const LONG nowPosted = state_->wakePosted;
      if (nowPosted != 0 && posted == 0) {
        const std::scoped_lock lock(mutex_);
        posts_.push_back(Now());
      }
      posted = nowPosted;
      if (state_->published != published) {
        published = state_->published;
        const std::int64_t now = Now();
        const std::scoped_lock lock(mutex_);
        for (const shield::WatchedControl& slot : state_->watched) {
          if (slot.claim != 0 && slot.held != 0) held_.try_emplace(static_cast<std::uintptr_t>(slot.im), now);
        }
      }
      SwitchToThread();
    }
  }

  HANDLE section_ = nullptr;
  const shield::SharedState* state_ = nullptr;
  std::atomic<bool> stop_ = false;
  mutable std::mutex mutex_;
  std::map<std::uintptr_t, std::int64_t> held_;
  std::vector<std::int64_t> posts_;
  std::thread thread_;
};

struct Steps {
  std::vector<double> held, posted, tickBegun, ignoring, killSent, destroyed, total;
};

struct Trace {
  std::vector<std::int64_t> ticks;
  std::vector<std::int64_t> ignoreStarts, ignoreEnds;  // the ignore watch's ticks, one pair each
  // How long the ignore watch's ticks ran between the two times.
  double IgnoringMs(std::int64_t from, std::int64_t to) const {
    std::int64_t ran = 0;
    for (std::size_t i = 0; i < ignoreEnds.size(); ++i) {
      ran += std::max<std::int64_t>(0, std::min(to, ignoreEnds[i]) - std::max(from, ignoreStarts[i]));
    }
    return Milliseconds(ran);
  }
};

Steps Punts(ScriptedClient& client, const std::string& stem, int count, const SectionWatch& section,
            const KillClock& kills, const Trace& trace, std::mt19937& random) {
  struct Punt {
    std::int64_t opened, destroyed;
    std::uintptr_t im;
  };
  std::vector<Punt> punts;
  std::uniform_int_distribution<long long> gapMicros(bench::kShortestGap.count(), bench::kLongestGap.count());
  bench::RunMessageLoopDuring([&] {
    for (int i = 1; i <= count; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(gapMicros(random)));
      const std::string sender = stem + std::to_string(i);
      client.Send("im " + sender + " " + bench::kPuntMessage);
      const std::string caption = bench::kArrowForm.captionStart + sender;
      const std::optional<EventLine> opened = bench::AwaitEvent(client, "im-opened", caption);
      const std::optional<EventLine> destroyed =
          opened ? bench::AwaitEvent(client, "text-destroyed", caption) : std::nullopt;
      if (opened && destroyed) punts.push_back({opened->micros, destroyed->micros, opened->window});
      if (opened) {
        SendMessageTimeoutA(reinterpret_cast<HWND>(opened->window), WM_CLOSE, 0, 0, SMTO_NORMAL,
                            bench::kClosePatienceMs, nullptr);
      }
    }
  });
  Steps steps;
  for (const Punt& punt : punts) {
    const std::int64_t kill = FirstFrom(kills.closes, punt.opened);
    if (kill == kNone || kill > punt.destroyed) continue;
    const std::int64_t tick = LastUpTo(trace.ticks, kill);
    const std::int64_t held = section.HeldAt(punt.im);
    // The flag may be seen a little before the slot: both are written in one step of the client.
    const std::int64_t posted = held == kNone ? kNone : section.WakePostedFrom(held - 1000);
    if (held != kNone) steps.held.push_back(Milliseconds(held - punt.opened));
    if (posted != kNone) steps.posted.push_back(Milliseconds(posted - held));
    if (posted != kNone && tick != kNone && posted <= tick) {
      steps.tickBegun.push_back(Milliseconds(tick - posted));
      steps.ignoring.push_back(trace.IgnoringMs(posted, tick));
    }
    if (tick != kNone) steps.killSent.push_back(Milliseconds(kill - tick));
    steps.destroyed.push_back(Milliseconds(punt.destroyed - kill));
    steps.total.push_back(Milliseconds(punt.destroyed - punt.opened));
  }
  return steps;
}

void PrintSteps(const char* backdrop, const Steps& s) {
  const auto column = [](const std::vector<double>& v) {
    char text[40];
    std::snprintf(text, sizeof text, "%5.2f/%5.2f", Percentile(v, 50), Percentile(v, 99));
    return std::string(text);
  };
  std::printf("%-28s %12s %12s %12s %12s %12s %12s %12s  (%zu)\n", backdrop, column(s.held).c_str(),
              column(s.posted).c_str(), column(s.tickBegun).c_str(), column(s.ignoring).c_str(),
              column(s.killSent).c_str(), column(s.destroyed).c_str(), column(s.total).c_str(), s.total.size());
}

// The handled IMs as the program meets them: punts the guard kills and minimises, one after another.
std::vector<std::uintptr_t> OpenHandledBackdrop(ScriptedClient& client, int harmless, int handled) {
  const std::size_t openedBefore = client.EventsOfKind("im-opened").size();
  const std::size_t killedBefore = client.EventsOfKind("text-destroyed").size();
  std::string script;
  for (int i = 0; i < harmless; ++i) script += "im Friend" + std::to_string(i) + " hello\n";
  for (int i = 0; i < handled; ++i) script += "im Handled" + std::to_string(i) + " you got punted\nsleep 2\n";
  script.pop_back();
  bench::RunMessageLoopDuring([&] {
    client.Send(script);
    client.WaitForEvents("im-opened", openedBefore + static_cast<std::size_t>(harmless + handled),
                         testkit::Milliseconds{300000});
    client.WaitForEvents("text-destroyed", killedBefore + static_cast<std::size_t>(handled),
                         testkit::Milliseconds{300000});
  });
  bench::RunMessageLoopFor(std::chrono::milliseconds(500));
  std::vector<std::uintptr_t> windows;
  const std::vector<EventLine> opened = client.EventsOfKind("im-opened");
  for (std::size_t i = openedBefore; i < opened.size(); ++i) windows.push_back(opened[i].window);
  return windows;
}

}  // namespace

int main(int argc, char** argv) {
  const int punts = bench::PuntCountFrom(argc, argv, kDefaultPunts);
  ScriptedClient client;
  if (client.frame() == nullptr) {
    std::fputs("guard_trace: the practice client did not start\n", stderr);
    return 1;
  }
  client.Do("signon Bob");
  client.Do("room open Lobby");
  clientkit::Win32WindowSystem windows;
  KillClock kills(windows);
  clientkit::ClientKit kit(kills);
  Trace trace;
  bench::GuardHost guard(kit, {.before = [&] { trace.ticks.push_back(Now()); }});
  guard.timer1.SetEnabled(true);
  guard.guard.SetShielded(true);
  clientkit::ClientKit ignoreKit(windows);
  bench::IgnoreHost ignore(
      ignoreKit, {"Pest"}, guard,
      {.before = [&] { trace.ignoreStarts.push_back(Now()); }, .after = [&] { trace.ignoreEnds.push_back(Now()); }});
  const SectionWatch section(client.processId());
  if (!section.watching()) std::puts("(the shield's section could not be read: its steps are left out)");
  std::mt19937 random(20240601);
  std::printf("a new punt's way, ms from the step before, p50/p99; %d punts per backdrop\n", punts);
  std::printf("%-28s %12s %12s %12s %12s %12s %12s %12s\n", "open", "held", "wake posted", "tick begun", "(ignoring)",
              "kill sent", "destroyed", "opened>dead");
  PrintSteps("no IM open", Punts(client, "Bare", punts, section, kills, trace, random));
  const std::vector<std::uintptr_t> backdrop = OpenHandledBackdrop(client, 20, 200);
  PrintSteps("20 harmless + 200 handled", Punts(client, "Loaded", punts, section, kills, trace, random));
  ignore.Start();
  PrintSteps("the same, ignore watch on", Punts(client, "Ignoring", punts, section, kills, trace, random));
  bench::CloseWindows(client, backdrop);
  return 0;
}
