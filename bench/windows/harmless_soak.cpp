// Whether harmless IMs are painted while they are open, in a long stream of IMs of which half are
// punts: one IM every few milliseconds, each from a new sender; a punt is killed by the guard and
// then closed, a harmless IM is closed 0.3 to 2 s after it opened, as a member reads and closes
// it. Three ways in one run, each with a practice client of its own: the program with its shield
// (the wake-up on), the program without the shield (no DLL in the client), and no program (its
// punts closed as the harmless ones are). For each round of 1000 IMs and for the whole stream:
// how far the client lags behind the stream (made: a command sent to its IM opened), the harmless
// IMs never painted while they were open, the time from an IM's opening to its text's first paint
// (text-painted), on the client's clock, and the shares of the round the client's thread spent in
// the script's commands, in messages the program sent, in the guard's ShowWindow and SetWindowPos
// of its windows (which the window system runs on it), otherwise in GetMessage (idle, mostly), and
// painting. Then why the late ones waited: the guard's calls in flight meanwhile, what the
// client's thread did until their first paint message (text-waited), and where the unpainted ones
// stood at their close.
// The lines that begin with "@" are for scripts/bench-soak, which takes the client's processor
// time around each round from /proc, as client_soak's.
//   harmless_soak.exe [N [GAP]]   N IMs for each way (6000 when not given), GAP ms apart (20)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "clientkit/win32_window_system.h"
#include "guard_host.h"
#include "practice_client/practice_client.h"
#include "punt_trials.h"
#include "testing/harness.h"
#include "timed_calls.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using bench::Percentile;
using testkit::EventLine;
using testkit::ScriptedClient;

constexpr int kDefaultImCount = 6000;
constexpr int kRoundIms = 1000;
constexpr int kDefaultGapMs = 20;  // from one IM's opening to the next's
constexpr auto kShortestOpen = 300ms;
constexpr auto kLongestOpen = 2000ms;
constexpr auto kKillPatience = 5000ms;  // a punt not killed by then is closed and counted missed
constexpr char kHarmlessMessage[] = "hello";
constexpr double kLongWaitMs = 50;  // a harmless IM not painted by then waited

struct Way {
  const char* name;
  bool program;
  bool shield;
};
constexpr Way kWays[] = {
    {"the program and its shield", true, true},
    {"the program, no shield", true, false},
    {"no program", false, false},
};

// The guard's calls to the window system, each from its start to its end on the client's clock:
// while one is in flight the client's thread answers it (a message, or the window system's own
// request to the client for a window of its) or the window system looks.
class CallLog final : public bench::TimedCalls {
 public:
  using TimedCalls::TimedCalls;
  struct Span {
    std::int64_t begun, ended;
    std::string kind;
  };

  // The calls of the guard since the last Take, and none kept after.
  std::vector<Span> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(spans_, {});
  }

 private:
  void Took(const std::string& kind, std::int64_t begun, std::int64_t ended) override {
    std::lock_guard lock(mutex_);
    spans_.push_back({begun, ended, kind});
  }

  std::mutex mutex_;
  std::vector<Span> spans_;
};

// One IM of the stream, from the moment it is sent.
struct Im {
  bool punt = false;
  std::int64_t sent = 0;
  std::uintptr_t window = 0;
  std::int64_t opened = 0;
  std::optional<std::int64_t> painted;
  std::optional<std::int64_t> killed;
  bool closed = false;
  std::int64_t closedAt = 0;
  bool coveredAtClose = false;  // unpainted: its text control wholly behind IMs above it
  bool pendingAtClose = false;  // unpainted: its text control still had a paint to come
  bool hiddenAtClose = false;   // unpainted: its IM minimised, or its text control not visible
  std::string waited;           // the client's text-waited figures
};

// Whether the text control of the IM is wholly behind the windows above the IM, as they stand.
bool Covered(HWND im, HWND text) {
  RECT place;
  if (!GetWindowRect(text, &place)) return false;
  HRGN left = CreateRectRgnIndirect(&place);
  bool covered = false;
  for (HWND above = GetWindow(im, GW_HWNDPREV); above != nullptr && !covered; above = GetWindow(above, GW_HWNDPREV)) {
    RECT cover;
    if (!IsWindowVisible(above) || IsIconic(above) || !GetWindowRect(above, &cover)) continue;
    HRGN part = CreateRectRgnIndirect(&cover);
    covered = CombineRgn(left, left, part, RGN_DIFF) == NULLREGION;
    DeleteObject(part);
  }
  DeleteObject(left);
  return covered;
}

// How a harmless IM's wait for its first paint went: from its opening to that paint or, never
// painted, to its close; and how much of it the guard had a call in flight.
struct Wait {
  double ms = 0;
  bool painted = false;
  bool coveredAtClose = false;
  bool pendingAtClose = false;
  bool hiddenAtClose = false;
  std::string waited;        // what the client's thread did until a paint message came for it, or none
  double inFlightShare = 0;  // of the wait
  double longestIdleMs = 0;  // the longest stretch of it with no call in flight
  std::map<std::string, double> inFlightMs = {};  // by kind of call
};

Wait WaitOf(const Im& im, const std::vector<CallLog::Span>& calls) {
  const std::int64_t end = im.painted ? *im.painted : im.closedAt;  // both after its opening
  Wait wait{.ms = bench::Milliseconds(end - im.opened),
            .painted = im.painted.has_value(),
            .coveredAtClose = im.coveredAtClose,
            .pendingAtClose = im.pendingAtClose,
            .hiddenAtClose = im.hiddenAtClose,
            .waited = im.waited};
  std::int64_t inFlight = 0, idleFrom = im.opened, longestIdle = 0;
  // The calls are in order and never overlap: the guard makes them one at a time on one thread.
  auto call = std::ranges::lower_bound(calls, im.opened, {}, &CallLog::Span::ended);
  for (; call != calls.end() && call->begun < end; ++call) {
    const std::int64_t from = std::max(call->begun, im.opened), to = std::min(call->ended, end);
    inFlight += to - from;
    wait.inFlightMs[call->kind] += bench::Milliseconds(to - from);
    longestIdle = std::max(longestIdle, from - idleFrom);
    idleFrom = to;
  }
  longestIdle = std::max(longestIdle, end - idleFrom);
  wait.inFlightShare = end > im.opened ? static_cast<double>(inFlight) / static_cast<double>(end - im.opened) : 0;
  wait.longestIdleMs = bench::Milliseconds(longestIdle);
  return wait;
}

// What a round or a whole stream shows.
// What the client's thread did over a round, in microseconds (its thread-times lines), and how
// long the guard had a ShowWindow or SetWindowPos of the client's windows in flight, which the
// window system runs on the client's thread inside its GetMessage.
struct ThreadShares {
  std::int64_t wall = 0, calls = 0, sent = 0, inGetMessage = 0, painting = 0, paints = 0, posted = 0, moves = 0;

  void Add(const ThreadShares& other) {
    wall += other.wall;
    calls += other.calls;
    sent += other.sent;
    inGetMessage += other.inGetMessage;
    painting += other.painting;
    paints += other.paints;
    posted += other.posted;
    moves += other.moves;
  }
};

std::optional<practice::ThreadTimes> ThreadTimesOf(const std::string& line) {
  practice::ThreadTimes times;
  long long at = 0, get = 0, sent = 0, calls = 0, painting = 0, paints = 0, posted = 0;
  if (std::sscanf(line.c_str(), "at %lld get %lld sent %lld calls %lld painting %lld paints %lld posted %lld", &at,
                  &get, &sent, &calls, &painting, &paints, &posted) != 7) {
    return std::nullopt;
  }
  times = {at, get, sent, calls, painting, paints, posted};
  return times;
}

ThreadShares SharesBetween(const practice::ThreadTimes& from, const practice::ThreadTimes& to) {
  return {.wall = to.at - from.at,
          .calls = to.calls - from.calls,
          .sent = to.sentFromElsewhere - from.sentFromElsewhere,
          .inGetMessage = to.inGetMessage - from.inGetMessage,
          .painting = to.painting - from.painting,
          .paints = to.paints - from.paints,
          .posted = to.posted - from.posted};
}

struct Figures {
  ThreadShares thread;
  int harmless = 0;
  int neverPainted = 0;
  std::vector<double> paintMs;  // harmless IMs, opened to first painted
  int punts = 0;
  int puntsMissed = 0;  // not killed within the patience (with the program)
  int puntsPainted = 0;
  std::vector<double> killMs;
  std::vector<Wait> waits;     // every harmless IM's
  std::vector<double> madeMs;  // from sending each IM's command to its opening: how far the client lags

  void Add(const Figures& other) {
    thread.Add(other.thread);
    harmless += other.harmless;
    neverPainted += other.neverPainted;
    paintMs.insert(paintMs.end(), other.paintMs.begin(), other.paintMs.end());
    punts += other.punts;
    puntsMissed += other.puntsMissed;
    puntsPainted += other.puntsPainted;
    killMs.insert(killMs.end(), other.killMs.begin(), other.killMs.end());
    waits.insert(waits.end(), other.waits.begin(), other.waits.end());
    madeMs.insert(madeMs.end(), other.madeMs.begin(), other.madeMs.end());
  }
};

// One way's stream: sends the IMs on schedule, follows the client's events and closes each IM when
// its time comes. Runs on a thread of its own while the guard, if any, runs on the UI thread.
class Stream {
 public:
  Stream(ScriptedClient& client, const Way& way, std::chrono::milliseconds gap, CallLog& calls, std::mt19937& random)
      : client_(client), way_(way), gap_(gap), calls_(calls), random_(random) {
    client_.Send("time-text-waits on");
  }

  Figures Round(int ims) {
    client_.Send("thread-times");
    const Clock::time_point start = Clock::now();
    std::bernoulli_distribution punt(0.5);
    for (int i = 0; i < ims; ++i) {
      FollowUntil(start + i * gap_);
      Send(punt(random_));
    }
    // Every IM of the round closed, and its events in, before it is counted.
    const Clock::time_point patience = Clock::now() + kKillPatience + kLongestOpen;
    while (closed_ < sent_ && Clock::now() < patience) FollowUntil(Clock::now() + 5ms);
    client_.Send("thread-times");
    client_.Sync();
    Follow();
    return CountRound();
  }

 private:
  struct Closing {
    Clock::time_point at;
    std::string caption;
    bool operator>(const Closing& other) const { return at > other.at; }
  };

  void Send(bool punt) {
    const std::string sender = "Stream" + std::to_string(++sent_);
    const std::string caption = bench::kArrowForm.captionStart + sender;
    Im& im = ims_[caption];
    im.punt = punt;
    im.sent = practice::PracticeClient::NowMicros();
    round_.push_back(caption);
    client_.Send(std::string(bench::kArrowForm.command) + " " + sender + " " +
                 (punt ? bench::kPuntMessage : kHarmlessMessage));
  }

  // Follows the events and closes what is due until the time given.
  void FollowUntil(Clock::time_point until) {
    for (;;) {
      Follow();
      CloseDue();
      const Clock::time_point now = Clock::now();
      if (now >= until) return;
      std::this_thread::sleep_for(std::min<Clock::duration>(until - now, 1ms));
    }
  }

  void Follow() {
    const std::vector<EventLine> events = client_.EventsFrom(read_);
    read_ += events.size();
    for (const EventLine& event : events) {
      if (event.kind == "thread-times") {
        if (const auto times = ThreadTimesOf(event.detail)) threadTimes_.push_back(*times);
        continue;
      }
      if (event.kind == "text-waited") {
        const std::size_t tab = event.detail.find('\t');
        if (const auto im = ims_.find(event.detail.substr(0, tab)); im != ims_.end() && tab != std::string::npos) {
          im->second.waited = event.detail.substr(tab + 1);
        }
        continue;
      }
      const auto found = ims_.find(event.detail);
      if (found == ims_.end()) continue;
      Im& im = found->second;
      if (event.kind == "im-opened") {
        im.opened = event.micros;
        im.window = event.window;
        const bool killedByTheGuard = im.punt && way_.program;
        closing_.push({Clock::now() + (killedByTheGuard ? kKillPatience : OpenFor()), found->first});
      } else if (event.kind == "text-painted" && !im.painted) {
        im.painted = event.micros;
      } else if (event.kind == "text-destroyed" && !im.closed) {
        im.killed = event.micros;
        closing_.push({Clock::now(), found->first});
      }
    }
  }

  Clock::duration OpenFor() {
    std::uniform_int_distribution<long long> ms(kShortestOpen.count(), kLongestOpen.count());
    return std::chrono::milliseconds(ms(random_));
  }

  void CloseDue() {
    while (!closing_.empty() && closing_.top().at <= Clock::now()) {
      Im& im = ims_[closing_.top().caption];
      closing_.pop();
      if (im.closed) continue;
      Follow();  // a paint that came meanwhile
      const auto window = reinterpret_cast<HWND>(im.window);
      if (!im.punt && !im.painted) {
        const HWND text = GetWindow(window, GW_CHILD);
        im.coveredAtClose = Covered(window, text);
        im.pendingAtClose = GetUpdateRect(text, nullptr, FALSE) != FALSE;
        im.hiddenAtClose = IsIconic(window) || !IsWindowVisible(text);
      }
      im.closed = true;
      im.closedAt = practice::PracticeClient::NowMicros();
      char command[40];
      std::snprintf(command, sizeof command, "close 0x%llx", static_cast<unsigned long long>(im.window));
      client_.Send(command);
      ++closed_;
    }
  }

  Figures CountRound() {
    const std::vector<CallLog::Span> calls = calls_.Take();
    Figures figures;
    if (threadTimes_.size() >= 2) {
      figures.thread = SharesBetween(threadTimes_[threadTimes_.size() - 2], threadTimes_.back());
      for (const CallLog::Span& call : calls) {
        const bool move = call.kind == "ShowWindow" || call.kind == "SetWindowPos";
        if (move && call.begun >= threadTimes_[threadTimes_.size() - 2].at && call.ended <= threadTimes_.back().at)
          figures.thread.moves += call.ended - call.begun;
      }
    }
    threadTimes_.clear();
    for (const std::string& caption : round_) {
      const Im& im = ims_[caption];
      const bool painted = im.painted.has_value();
      if (im.opened != 0) figures.madeMs.push_back(bench::Milliseconds(im.opened - im.sent));
      if (im.punt) {
        ++figures.punts;
        if (!way_.program) continue;
        if (!im.killed) ++figures.puntsMissed;
        if (im.killed) figures.killMs.push_back(bench::Milliseconds(*im.killed - im.opened));
        if (painted && (!im.killed || *im.painted < *im.killed)) ++figures.puntsPainted;
      } else {
        ++figures.harmless;
        if (painted) {
          figures.paintMs.push_back(bench::Milliseconds(*im.painted - im.opened));
        } else {
          ++figures.neverPainted;
        }
        if (im.opened != 0 && (im.painted || im.closed)) figures.waits.push_back(WaitOf(im, calls));
      }
      ims_.erase(caption);
    }
    round_.clear();
    return figures;
  }

  ScriptedClient& client_;
  const Way& way_;
  std::chrono::milliseconds gap_;
  CallLog& calls_;
  std::mt19937& random_;
  int sent_ = 0;
  std::size_t read_ = 0;
  std::map<std::string, Im> ims_;  // by caption
  std::vector<std::string> round_;
  std::priority_queue<Closing, std::vector<Closing>, std::greater<>> closing_;
  int closed_ = 0;
  std::vector<practice::ThreadTimes> threadTimes_;  // the round's, at its start and end
};

void Mark(const char* line) {
  std::puts(line);
  std::fflush(stdout);
}

std::string Row(int ims, const Figures& figures, bool program) {
  char row[200];
  std::snprintf(row, sizeof row, "%8d %8.2f %8.2f %8d %8d %8.2f %8.2f %8.2f", ims,
                bench::Percentile(figures.madeMs, 50), bench::Percentile(figures.madeMs, 99), figures.harmless,
                figures.neverPainted, bench::Percentile(figures.paintMs, 50), bench::Percentile(figures.paintMs, 99),
                bench::Percentile(figures.paintMs, 100));
  std::string text = row;
  const ThreadShares& t = figures.thread;
  const auto share = [&](std::int64_t part) {
    return t.wall > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(t.wall) : NAN;
  };
  std::snprintf(row, sizeof row, " %6.0f %6.0f %6.0f %6.0f %6.0f", share(t.calls), share(t.sent), share(t.moves),
                share(t.inGetMessage - t.calls - t.sent - t.moves), share(t.painting));
  text += row;
  if (program) {
    std::snprintf(row, sizeof row, " %8.2f %8.2f %7d %8d", bench::Percentile(figures.killMs, 50),
                  bench::Percentile(figures.killMs, 99), figures.puntsMissed, figures.puntsPainted);
    text += row;
  }
  return text;
}

// Why the IMs that waited did: how much of their wait the guard had a call in flight on the
// client beside those painted at once, by kind of call, and where the unpainted ones stood.
void PrintWaits(const Figures& figures, bool program) {
  std::vector<double> promptShare, longShare, longIdle;
  std::map<std::string, double> byKind;
  double longMs = 0;
  int covered = 0, pending = 0, hidden = 0, paintTaken = 0;
  std::vector<double> getShare, sentShare, callShare, paintingShare, paints, postedShare;
  std::vector<std::string> examples;
  for (const Wait& wait : figures.waits) {
    double waited = 0, inGet = 0, sent = 0, calls = 0, painting = 0, posted = 0;
    long long paintCount = 0;
    const std::size_t after = wait.waited.find(" after ");
    const bool timed =
        after != std::string::npos &&
        std::sscanf(wait.waited.c_str() + after,
                    " after %lf ms: in GetMessage %lf (in messages other threads sent %lf, in the client's own calls "
                    "%lf), painting %lf (%lld paints), other posted %lf",
                    &waited, &inGet, &sent, &calls, &painting, &paintCount, &posted) == 7;
    const bool late = !wait.painted || wait.ms >= kLongWaitMs;
    if (late && timed && waited > 0) {
      getShare.push_back(100 * inGet / waited);
      sentShare.push_back(100 * sent / waited);
      callShare.push_back(100 * calls / waited);
      paintingShare.push_back(100 * painting / waited);
      paints.push_back(static_cast<double>(paintCount));
      postedShare.push_back(100 * posted / waited);
    }
    if (!wait.painted) {
      paintTaken += wait.waited.starts_with("paint taken") ? 1 : 0;
      hidden += wait.hiddenAtClose ? 1 : 0;
      if (examples.size() < 3) examples.push_back(wait.waited);
    }
    if (wait.painted && wait.ms < kLongWaitMs) {
      promptShare.push_back(100 * wait.inFlightShare);
      continue;
    }
    longShare.push_back(100 * wait.inFlightShare);
    longIdle.push_back(wait.longestIdleMs);
    longMs += wait.ms;
    for (const auto& [kind, ms] : wait.inFlightMs) byKind[kind] += ms;
    if (!wait.painted) {
      covered += wait.coveredAtClose ? 1 : 0;
      pending += wait.pendingAtClose ? 1 : 0;
    }
  }
  std::printf("harmless IMs painted within %.0f ms: %zu", kLongWaitMs, promptShare.size());
  if (program) std::printf(", the guard's calls in flight for %.0f%% of the wait (p50)", Percentile(promptShare, 50));
  std::printf("\nthose that waited longer or were never painted: %zu", longShare.size());
  if (program && !longShare.empty()) {
    std::printf(
        ", the guard's calls in flight for %.0f%% of the wait (p50; p10 %.0f%%, p90 %.0f%%), the longest "
        "stretch without one %.2f ms (p50), %.2f ms (p90)",
        Percentile(longShare, 50), Percentile(longShare, 10), Percentile(longShare, 90), Percentile(longIdle, 50),
        Percentile(longIdle, 90));
    std::printf("\n  of their waits, in flight:");
    for (const auto& [kind, ms] : byKind) std::printf(" %s %.1f%%", kind.c_str(), 100 * ms / longMs);
  }
  if (!getShare.empty()) {
    std::printf(
        "\n  the client's thread until their paint message came (p50 of each): in GetMessage %.0f%% (in "
        "messages the program sent %.0f%%, in the script's commands %.0f%%), painting %.0f%% (%.0f paints), "
        "other posted %.0f%%",
        Percentile(getShare, 50), Percentile(sentShare, 50), Percentile(callShare, 50), Percentile(paintingShare, 50),
        Percentile(paints, 50), Percentile(postedShare, 50));
  }
  std::printf(
      "\nnever painted: %d, of them at their close %d wholly behind IMs above them, %d with a paint still due, %d "
      "minimised or hidden; %d given a paint message that never reached the control\n",
      figures.neverPainted, covered, pending, hidden, paintTaken);
  for (const std::string& example : examples) std::printf("  for one: %s\n", example.c_str());
}

constexpr char kHeading[] =
    "     IMs  made50   made99 harmless  unpaint  paint50  paint99 paintmax  cmds%  sent%  move%  idle%  pntg%";
constexpr char kPuntHeading[] = "   kill50   kill99  missed  painted";

Figures RunWay(const Way& way, int imCount, std::chrono::milliseconds gap, std::mt19937& random) {
  ScriptedClient client;
  if (client.frame() == nullptr) {
    std::fprintf(stderr, "harmless_soak: %s\n", client.StartFailure().c_str());
    std::exit(1);
  }
  clientkit::Win32WindowSystem system;
  CallLog windows(system);
  clientkit::ClientKit kit(windows);
  std::unique_ptr<bench::GuardHost> guard;
  if (way.program) {
    guard = std::make_unique<bench::GuardHost>(kit);
    guard->guard.SetHearsEvents(true);
    guard->guard.SetShielded(way.shield);
    guard->timer1.SetEnabled(true);
    guard->guard.Follow();
  }
  std::printf("\n==== %s\n%s%s%s\n", way.name, "@head|", kHeading, way.program ? kPuntHeading : "");
  Stream stream(client, way, gap, windows, random);
  Figures whole;
  for (int done = 0; done < imCount;) {
    const int ims = std::min(kRoundIms, imCount - done);
    Figures round;
    Mark("@round-start");
    bench::RunMessageLoopDuring([&] { round = stream.Round(ims); });
    Mark("@round-end");
    done += ims;
    whole.Add(round);
    std::printf("@row|%s\n", Row(done, round, way.program).c_str());
    std::fflush(stdout);
  }
  std::printf("%s%s\n", "all:", Row(imCount, whole, way.program).c_str() + 4);
  PrintWaits(whole, way.program);
  return whole;
}

}  // namespace

int main(int argc, char** argv) {
  const int imCount = bench::PuntCountFrom(argc, argv, kDefaultImCount);
  const std::chrono::milliseconds gap(argc > 2 ? std::max(std::atoi(argv[2]), 1) : kDefaultGapMs);
  std::printf(
      "harmless IMs among punts: %d IMs each way, one every %lld ms, half of them punts (each killed by the guard, "
      "then closed), the others closed %lld to %lld ms after they opened\n",
      imCount, static_cast<long long>(gap.count()), static_cast<long long>(kShortestOpen.count()),
      static_cast<long long>(kLongestOpen.count()));
  std::mt19937 random(37);
  std::vector<Figures> ways;
  for (const Way& way : kWays) ways.push_back(RunWay(way, imCount, gap, random));

  std::printf("\nside by side: harmless IMs never painted while open, and opened to painted (ms)\n");
  std::printf("%-28s %9s %12s %8s %8s %8s\n", "", "harmless", "never", "p50", "p99", "max");
  for (std::size_t i = 0; i < ways.size(); ++i) {
    const Figures& figures = ways[i];
    std::printf("%-28s %9d %5d (%4.1f%%) %8.2f %8.2f %8.2f\n", kWays[i].name, figures.harmless, figures.neverPainted,
                100.0 * figures.neverPainted / std::max(figures.harmless, 1), bench::Percentile(figures.paintMs, 50),
                bench::Percentile(figures.paintMs, 99), bench::Percentile(figures.paintMs, 100));
  }
  return 0;
}
