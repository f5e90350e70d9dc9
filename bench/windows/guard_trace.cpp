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
// With "flood", a flood instead: first the client alone opening it, the guard off; then 500
// punts from 50 senders opened back to back, each punt's way from its IM's opening to its kill,
// what each of the guard's ticks did meanwhile, and when the last of the flood's IMs was minimised.
//   guard_trace.exe [N]      N punts per backdrop (100 when not given)
//   guard_trace.exe flood [R]  R floods, one after another (1 when not given)
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "clientkit/win32_window_system.h"
#include "guard_host.h"
#include "practice_client/practice_client.h"
#include "punt_trials.h"
#include "shield/shield_section.h"
#include "testing/harness.h"
#include "timed_calls.h"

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
  BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CLOSE) closes.push_back(Now());
    return ForwardingWindowSystem::SendNotifyMessageA(window, message, wParam, lParam);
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

// The flood: 50 senders, each in ten captions (five letter cases, two caption forms), round by round.
constexpr int kFloodSenders = 50;
constexpr int kFloodRounds = 10;
constexpr int kFloodIms = kFloodSenders * kFloodRounds;
constexpr int kLinesPerSender = 2;  // the banner and the retort
constexpr testkit::Milliseconds kFloodPatience{240000};

std::string FloodSender(int sender, int round) {
  std::string name = "Flooder" + std::to_string(101 + sender).substr(1);
  const int letterCase = round / 2;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const bool upper = letterCase == 1 || (letterCase == 3 && i % 2 == 0) || (letterCase == 4 && i % 2 == 1);
    const bool lower = letterCase == 2 || (letterCase == 3 && i % 2 == 1) || (letterCase == 4 && i % 2 == 0);
    if (upper) name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    if (lower) name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  }
  return name;
}

// What each of the guard's ticks did, counted at the window system below the kit: its calls, the
// captions it read (about one for each IM it visited), its kills and the chat lines it posted.
class TickCounter final : public bench::TimedCalls {
 public:
  using TimedCalls::TimedCalls;
  struct Counts {
    std::size_t calls = 0, captions = 0, kills = 0, lines = 0;
  };
  // Each kind of call: how many, and how long they took in all.
  struct Cost {
    std::size_t calls = 0;
    std::int64_t micros = 0;
  };
  Counts counts;
  std::map<std::string, Cost> costs;
  std::map<std::uintptr_t, std::int64_t> killSent;  // text control, when its close request went

  int GetWindowTextA(HWND window, LPSTR buffer, int maxCount) override {
    ++counts.captions;
    return TimedCalls::GetWindowTextA(window, buffer, maxCount);
  }
  LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    CountSent(window, message, wParam);
    return TimedCalls::SendMessageA(window, message, wParam, lParam);
  }
  BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    CountSent(window, message, wParam);
    return TimedCalls::SendNotifyMessageA(window, message, wParam, lParam);
  }

 private:
  // A kill's close request or a line's Enter, sent waiting or not.
  void CountSent(HWND window, UINT message, WPARAM wParam) {
    if (message == WM_CLOSE) {
      ++counts.kills;
      killSent.try_emplace(reinterpret_cast<std::uintptr_t>(window), Now());
    }
    if (message == WM_CHAR && wParam == '\r') ++counts.lines;
  }
  void Took(const std::string& kind, std::int64_t begun, std::int64_t ended) override {
    Cost& cost = costs[kind];
    ++cost.calls;
    cost.micros += ended - begun;
  }
  void AfterWindowCall() override { ++counts.calls; }
};

struct TickRecord {
  std::int64_t begun = 0, ended = 0;
  int depth = 0;                   // 1 for a tick of the timer, more for one run inside a post's pump
  TickCounter::Counts at, counts;  // counts: its own, the ticks run inside it left out
  std::int64_t nestedMicros = 0;   // how long the ticks run inside it took
  TickCounter::Counts nested;
};

struct FloodTrace {
  std::vector<TickRecord> ticks;
  std::vector<std::size_t> open;  // the ticks begun and not ended, innermost last
  void Begin(const TickCounter& counter) {
    ticks.push_back({Now(), 0, static_cast<int>(open.size()) + 1, counter.counts, {}, 0, {}});
    open.push_back(ticks.size() - 1);
  }
  void End(const TickCounter& counter) {
    if (open.empty()) return;
    TickRecord& tick = ticks[open.back()];
    open.pop_back();
    tick.ended = Now();
    const TickCounter::Counts& now = counter.counts;
    const TickCounter::Counts all{now.calls - tick.at.calls, now.captions - tick.at.captions, now.kills - tick.at.kills,
                                  now.lines - tick.at.lines};
    tick.counts = {all.calls - tick.nested.calls, all.captions - tick.nested.captions, all.kills - tick.nested.kills,
                   all.lines - tick.nested.lines};
    if (open.empty()) return;
    TickRecord& outer = ticks[open.back()];
    outer.nestedMicros += tick.ended - tick.begun;
    outer.nested = {outer.nested.calls + all.calls, outer.nested.captions + all.captions,
                    outer.nested.kills + all.kills, outer.nested.lines + all.lines};
  }
  // How long the tick took itself, the ticks run inside it left out.
  static double OwnMs(const TickRecord& tick) { return Milliseconds(tick.ended - tick.begun - tick.nestedMicros); }
};

void PrintSpread(const char* what, std::vector<double> figures) {
  const double most = figures.empty() ? NAN : *std::ranges::max_element(figures);
  std::printf("  %-44s p50 %8.2f  p99 %8.2f  max %8.2f  (%zu)\n", what, Percentile(figures, 50),
              Percentile(figures, 99), most, figures.size());
}

std::string FloodScript() {
  std::string script;
  for (int round = 0; round < kFloodRounds; ++round) {
    for (int sender = 0; sender < kFloodSenders; ++sender) {
      script += std::string((round + sender) % 2 == 0 ? "im " : "im-spaced ") + FloodSender(sender, round) +
                " you got punted\n";
    }
  }
  script.pop_back();
  return script;
}

// The flood's IM windows opened since the event given, in the order opened, with the span from
// the first to the last.
std::vector<std::uintptr_t> FloodOpened(const ScriptedClient& client, std::size_t eventsBefore, double& spanMs) {
  std::vector<std::uintptr_t> windows;
  std::vector<std::int64_t> opens;
  const std::vector<EventLine> events = client.Events();
  for (std::size_t i = eventsBefore; i < events.size(); ++i) {
    if (events[i].kind != "im-opened") continue;
    windows.push_back(events[i].window);
    opens.push_back(events[i].micros);
  }
  spanMs = opens.empty() ? NAN : Milliseconds(opens.back() - opens.front());
  return windows;
}

// The client alone, with the guard switched off: how long it takes to open the flood itself.
void FloodWithNoGuard(ScriptedClient& client, bench::GuardHost& guard) {
  guard.timer1.SetEnabled(false);
  guard.guard.Follow();
  bench::RunMessageLoopFor(std::chrono::milliseconds(300));
  const std::size_t eventsBefore = client.Events().size();
  const std::size_t openedBefore = client.EventsOfKind("im-opened").size();
  bench::RunMessageLoopDuring([&] {
    client.Send(FloodScript());
    client.WaitForEvents("im-opened", openedBefore + kFloodIms, kFloodPatience);
  });
  double spanMs = NAN;
  const std::vector<std::uintptr_t> windows = FloodOpened(client, eventsBefore, spanMs);
  std::printf("\nthe client alone (no guard, no shield): %zu of the flood's IMs opened in %.0f ms\n", windows.size(),
              spanMs);
  std::printf("@floodalone|%.0f\n", spanMs);
  bench::CloseWindows(client, windows);
  guard.timer1.SetEnabled(true);
  guard.guard.Follow();
  bench::RunMessageLoopFor(std::chrono::milliseconds(500));
}

// Gives the IM windows it opened, to close afterwards.
std::vector<std::uintptr_t> Flood(ScriptedClient& client, const SectionWatch& section, const TickCounter& counter,
                                  FloodTrace& trace) {
  const std::size_t eventsBefore = client.Events().size();
  const std::size_t ticksBefore = trace.ticks.size();
  const std::map<std::string, TickCounter::Cost> costsBefore = counter.costs;
  const auto linesWanted = static_cast<std::size_t>(kLinesPerSender * kFloodSenders);
  const std::size_t linesBefore = client.EventsOfKind("chat-line").size();
  const std::size_t killedBefore = client.EventsOfKind("text-destroyed").size();
  const std::size_t minimisedBefore = client.EventsOfKind("minimised").size();
  bench::RunMessageLoopDuring([&] {
    client.Send(FloodScript());
    client.WaitForEvents("text-destroyed", killedBefore + kFloodIms, kFloodPatience);
    client.WaitForEvents("chat-line", linesBefore + linesWanted, kFloodPatience);
    client.WaitForEvents("minimised", minimisedBefore + kFloodIms, kFloodPatience);
  });
  bench::RunMessageLoopFor(std::chrono::milliseconds(300));

  struct Punt {
    std::int64_t opened = kNone, destroyed = kNone;
    std::uintptr_t im = 0, control = 0;
  };
  std::map<std::string, Punt> punts;  // by caption: each is the flood's only one
  std::vector<std::int64_t> opens, kills, lines, minimised;
  const std::vector<EventLine> events = client.Events();
  for (std::size_t i = eventsBefore; i < events.size(); ++i) {
    const EventLine& e = events[i];
    if (e.kind == "im-opened") {
      punts[e.detail].opened = e.micros;
      punts[e.detail].im = e.window;
      opens.push_back(e.micros);
    } else if (e.kind == "text-destroyed") {
      punts[e.detail].destroyed = e.micros;
      punts[e.detail].control = e.window;
      kills.push_back(e.micros);
    } else if (e.kind == "chat-line") {
      lines.push_back(e.micros);
    } else if (e.kind == "minimised") {
      minimised.push_back(e.micros);
    }
  }
  std::vector<std::int64_t> tickStarts;
  for (std::size_t i = ticksBefore; i < trace.ticks.size(); ++i) tickStarts.push_back(trace.ticks[i].begun);
  std::vector<double> toKill, held, posted, tickBegun, killSent, destroyed;
  for (const auto& [caption, punt] : punts) {
    if (punt.opened == kNone || punt.destroyed == kNone) continue;
    toKill.push_back(Milliseconds(punt.destroyed - punt.opened));
    const std::int64_t heldAt = section.HeldAt(punt.im);
    const std::int64_t postedAt = heldAt == kNone ? kNone : section.WakePostedFrom(heldAt - 1000);
    const auto sent = counter.killSent.find(punt.control);
    const std::int64_t sentAt = sent == counter.killSent.end() ? kNone : sent->second;
    const std::int64_t tick = sentAt == kNone ? kNone : LastUpTo(tickStarts, sentAt);
    if (heldAt != kNone) held.push_back(Milliseconds(heldAt - punt.opened));
    if (postedAt != kNone) posted.push_back(Milliseconds(postedAt - heldAt));
    if (postedAt != kNone && tick != kNone && postedAt <= tick) tickBegun.push_back(Milliseconds(tick - postedAt));
    if (tick != kNone) killSent.push_back(Milliseconds(sentAt - tick));
    if (sentAt != kNone) destroyed.push_back(Milliseconds(punt.destroyed - sentAt));
  }
  std::ranges::sort(opens);
  std::ranges::sort(kills);
  const std::int64_t first = opens.empty() ? 0 : opens.front();
  const std::int64_t lastOpen = opens.empty() ? 0 : opens.back();
  const std::int64_t lastKill = kills.empty() ? 0 : kills.back();
  std::printf(
      "\nflood of %d punts from %d senders, back to back: %zu opened in %.0f ms, %zu killed, %zu of %zu lines\n",
      kFloodIms, kFloodSenders, opens.size(), Milliseconds(lastOpen - first), kills.size(), lines.size(), linesWanted);
  std::printf("each punt's way, ms from the step before:\n");
  PrintSpread("IM opened > killed (its text destroyed)", toKill);
  PrintSpread("IM opened > held by the shield", held);
  PrintSpread("held > wake-up posted", posted);
  PrintSpread("wake-up posted > killing tick begun", tickBegun);
  PrintSpread("killing tick begun > close request sent", killSent);
  PrintSpread("close request sent > text destroyed", destroyed);
  const std::size_t linesDuring =
      static_cast<std::size_t>(std::ranges::count_if(lines, [&](std::int64_t t) { return t <= lastOpen; }));
  std::printf(
      "  first kill %.0f ms, last kill %.0f ms after the first IM; first line %.0f ms, last pair %.0f ms after "
      "the last kill; %zu lines posted before the last IM opened\n",
      kills.empty() ? NAN : Milliseconds(kills.front() - first), Milliseconds(lastKill - first),
      lines.empty() ? NAN : Milliseconds(lines.front() - lastKill),
      lines.size() < linesWanted ? NAN : Milliseconds(lines[linesWanted - 1] - lastKill), linesDuring);
  std::ranges::sort(minimised);
  const double drainMs =
      minimised.size() < static_cast<std::size_t>(kFloodIms) ? NAN : Milliseconds(minimised[kFloodIms - 1] - lastKill);
  std::printf("  %zu of the flood's IMs minimised, the last %.0f ms after the last kill\n", minimised.size(), drainMs);
  const double openMs = Milliseconds(lastOpen - first);
  std::printf("@floodkill|%.2f|%.2f|%.2f|%.0f|%.0f|%.0f\n", Percentile(toKill, 50), Percentile(toKill, 99),
              toKill.empty() ? NAN : *std::ranges::max_element(toKill),
              lines.size() < linesWanted ? NAN : Milliseconds(lines[linesWanted - 1] - lastKill), openMs, drainMs);

  // The ticks that ran from the first IM to the last pair, each by its own work: the ticks run
  // inside a post's pump counted apart from the tick that posted.
  std::vector<double> spans, calls, captions, killsPerTick;
  std::size_t nested = 0, posting = 0, killing = 0, others = 0;
  double busy = 0, inPosts = 0, inKills = 0, elsewhere = 0;
  const std::int64_t end = lines.size() < linesWanted ? lastKill : lines[linesWanted - 1];
  for (std::size_t i = ticksBefore; i < trace.ticks.size(); ++i) {
    const TickRecord& tick = trace.ticks[i];
    if (tick.ended < first || tick.begun > end || tick.ended == 0) continue;
    if (tick.depth > 1) ++nested;
    const double span = FloodTrace::OwnMs(tick);
    spans.push_back(span);
    calls.push_back(static_cast<double>(tick.counts.calls));
    captions.push_back(static_cast<double>(tick.counts.captions));
    killsPerTick.push_back(static_cast<double>(tick.counts.kills));
    busy += span;
    if (tick.counts.lines > 0) {
      ++posting;
      inPosts += span;
    } else if (tick.counts.kills > 0) {
      ++killing;
      inKills += span;
    } else {
      ++others;
      elsewhere += span;
    }
  }
  std::printf(
      "the guard's ticks from the first IM to the last pair (%.0f ms): %zu, %zu of them inside a post's pump; "
      "busy %.0f ms: %.0f in %zu that posted, %.0f in %zu that killed and did not post, %.0f in %zu others\n",
      Milliseconds(end - first), spans.size(), nested, busy, inPosts, posting, inKills, killing, elsewhere, others);
  PrintSpread("a tick's own span, ms", spans);
  PrintSpread("a tick's window calls", calls);
  PrintSpread("a tick's captions read (about its IMs visited)", captions);
  PrintSpread("a tick's kills", killsPerTick);
  std::printf("the guard's window calls during the flood, by kind: how many, per kill, and their mean cost\n");
  std::size_t allCalls = 0;
  std::int64_t allMicros = 0;
  for (const auto& [name, cost] : counter.costs) {
    const auto before = costsBefore.find(name);
    const std::size_t calls = cost.calls - (before == costsBefore.end() ? 0 : before->second.calls);
    const std::int64_t micros = cost.micros - (before == costsBefore.end() ? 0 : before->second.micros);
    if (calls == 0) continue;
    allCalls += calls;
    allMicros += micros;
    std::printf("  %-32s %7zu  %6.2f a kill  %7.3f ms each\n", name.c_str(), calls,
                static_cast<double>(calls) / static_cast<double>(std::max<std::size_t>(1, kills.size())),
                Milliseconds(micros) / static_cast<double>(calls));
  }
  std::printf("  %-32s %7zu  %6.2f a kill  %7.3f ms each, %.0f ms in all\n", "all", allCalls,
              static_cast<double>(allCalls) / static_cast<double>(std::max<std::size_t>(1, kills.size())),
              Milliseconds(allMicros) / static_cast<double>(std::max<std::size_t>(1, allCalls)),
              Milliseconds(allMicros));
  std::vector<std::uintptr_t> windows;
  for (const auto& [caption, punt] : punts) windows.push_back(punt.im);
  return windows;
}

// Bob signed on in the Lobby; false, and said, when the practice client did not start.
bool SignOnInTheLobby(ScriptedClient& client) {
  if (client.frame() == nullptr) {
    std::fputs("guard_trace: the practice client did not start\n", stderr);
    return false;
  }
  client.Do("signon Bob");
  client.Do("room open Lobby");
  return true;
}

int FloodMain(int floods) {
  ScriptedClient client;
  if (!SignOnInTheLobby(client)) return 1;
  clientkit::Win32WindowSystem windows;
  TickCounter counter(windows);
  clientkit::ClientKit kit(counter);
  FloodTrace trace;
  bench::GuardHost guard(kit, {.before = [&] { trace.Begin(counter); }, .after = [&] { trace.End(counter); }});
  guard.timer1.SetEnabled(true);
  guard.guard.SetShielded(true);
  bench::RunMessageLoopFor(std::chrono::milliseconds(500));
  FloodWithNoGuard(client, guard);
  const SectionWatch section(client.processId());
  if (!section.watching()) std::puts("(the shield's section could not be read: its steps are left out)");
  for (int i = 0; i < floods; ++i) {
    bench::CloseWindows(client, Flood(client, section, counter, trace));
    guard.list1.Clear();
    guard.list2.clear();
    bench::RunMessageLoopFor(std::chrono::milliseconds(500));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "flood")
    return FloodMain(argc > 2 ? std::max(1, std::atoi(argv[2])) : 1);
  const int punts = bench::PuntCountFrom(argc, argv, kDefaultPunts);
  ScriptedClient client;
  if (!SignOnInTheLobby(client)) return 1;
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
