// How long a punt's text lives: the practice client opens punt IMs at random moments, and each
// one's latency is the time from its opening (the client's im-opened event, written once the IM
// bears its caption and so can be found) to the death of its text control (text-destroyed), both
// on the client's clock; and whether the client painted the text before it died (text-painted).
// The guard runs first on its 1 ms timer alone, then with the wake-up on window events as well,
// then with the shield in the client's process too, in the same run. It also tells which window
// events reached this process around each IM (what the wake-up had to go on), and how soon the
// client paints harmless IMs with the shield and without it. Last, with the wake-up on, a new
// punt of each caption form while other IMs stay open: none, 20 harmless ones, 200 handled ones.
//   guard_latency.exe [N]   N punt IMs each way (200 when not given)
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "clientkit/win32_window_system.h"
#include "guard_host.h"
#include "practice_client/practice_client.h"
#include "punt_trials.h"
#include "testing/harness.h"

namespace {

using namespace std::chrono_literals;
using bench::ImForm;
using bench::kArrowForm;
using bench::kSpacedForm;
using bench::Milliseconds;
using bench::PaintedBeforeKill;
using bench::Percentile;
using bench::Run;
using bench::Summarise;
using bench::Summary;
using bench::Trial;
using testkit::EventLine;
using testkit::ScriptedClient;

constexpr int kDefaultImCount = 200;
constexpr char kHarmlessMessage[] = "hello";
constexpr double kGoalP99Ms = 2.0;
constexpr double kGoalRatio = 5.0;

struct Mode {
  std::string name;
  std::string senderStem;  // each IM comes from a new name, so each runs the whole tick
  bool wakeOnWindowEvents;
  ImForm form = kArrowForm;
  bool shield = false;  // the shield in the client's process too
};

// The window events that the wake-up reacts to, as this process is told of them, stamped on the
// client's clock. A hook of the benchmark's own: its callback runs on the UI thread.
class WindowEventLog {
 public:
  WindowEventLog() {
    log_ = this;
    hook_ = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_NAMECHANGE, nullptr, OnEvent, 0, 0,
                            WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
  }
  ~WindowEventLog() {
    UnhookWinEvent(hook_);
    log_ = nullptr;
  }
  WindowEventLog(const WindowEventLog&) = delete;
  WindowEventLog& operator=(const WindowEventLog&) = delete;

  // The times of the events after from, up to and including to.
  std::vector<std::int64_t> Between(std::int64_t from, std::int64_t to) const {
    std::vector<std::int64_t> found;
    std::ranges::copy_if(times_, std::back_inserter(found), [&](std::int64_t t) { return t > from && t <= to; });
    return found;
  }

 private:
  static void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG, DWORD, DWORD) noexcept {
    const bool wanted = event == EVENT_OBJECT_CREATE || event == EVENT_OBJECT_SHOW || event == EVENT_OBJECT_NAMECHANGE;
    if (wanted && object == OBJID_WINDOW && window != nullptr && log_ != nullptr)
      log_->times_.push_back(practice::PracticeClient::NowMicros());
  }

  static inline WindowEventLog* log_ = nullptr;
  HWINEVENTHOOK hook_ = nullptr;
  std::vector<std::int64_t> times_;
};

// The guard's ticks, nested ones included, on the client's clock.
class TickSpans {
 public:
  bench::TickWatch Watch() {
    return {.before = [this] { running_.push_back(practice::PracticeClient::NowMicros()); },
            .after =
                [this] {
                  spans_.push_back({running_.back(), practice::PracticeClient::NowMicros()});
                  running_.pop_back();
                }};
  }
  // When the innermost tick that was running at that time began.
  std::optional<std::int64_t> StartOfTickAt(std::int64_t time) const {
    std::optional<std::int64_t> start;
    for (const Span& span : spans_) {
      if (span.start <= time && time <= span.end && (!start || span.start > *start)) start = span.start;
    }
    return start;
  }

 private:
  struct Span {
    std::int64_t start, end;
  };
  std::vector<std::int64_t> running_;
  std::vector<Span> spans_;
};

Run MeasureMode(ScriptedClient& client, bench::GuardHost& guard, const Mode& mode, int imCount, std::mt19937& random) {
  guard.guard.SetHearsEvents(mode.wakeOnWindowEvents);
  guard.guard.SetShielded(mode.shield);
  return bench::PuntOneByOne(client, mode.senderStem, mode.form, imCount, random);
}

// How soon harmless IMs are painted, opened to text-painted, on the client's clock; they are left
// alone by the guard and closed once painted.
std::vector<double> HarmlessPaintMs(ScriptedClient& client, bench::GuardHost& guard, const Mode& mode, int imCount,
                                    std::mt19937& random) {
  guard.guard.SetHearsEvents(mode.wakeOnWindowEvents);
  guard.guard.SetShielded(mode.shield);
  std::vector<double> ms;
  std::uniform_int_distribution<long long> gapMicros(bench::kShortestGap.count(), bench::kLongestGap.count());
  bench::RunMessageLoopDuring([&] {
    for (int i = 1; i <= imCount; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(gapMicros(random)));
      const std::string sender = mode.senderStem + "Friend" + std::to_string(i);
      const std::string caption = mode.form.captionStart + sender;
      client.Send(std::string(mode.form.command) + " " + sender + " " + kHarmlessMessage);
      const std::optional<EventLine> opened = bench::AwaitEvent(client, "im-opened", caption);
      const std::optional<EventLine> painted =
          opened ? bench::AwaitEvent(client, "text-painted", caption) : std::nullopt;
      if (painted) ms.push_back(Milliseconds(painted->micros - opened->micros));
      if (opened) {
        SendMessageTimeoutA(reinterpret_cast<HWND>(opened->window), WM_CLOSE, 0, 0, SMTO_NORMAL,
                            bench::kClosePatienceMs, nullptr);
      }
    }
  });
  return ms;
}

// Where a latency goes: waiting for the tick that kills, and that tick's own work up to the kill
// (its calls to the client, which answer once the client's thread is back in its message loop).
void PrintKillingTicks(const std::string& name, const Run& run, const TickSpans& ticks) {
  std::vector<double> waited, worked;
  for (const Trial& trial : run.trials) {
    const std::optional<std::int64_t> start = ticks.StartOfTickAt(trial.textDestroyed);
    if (!start) continue;
    waited.push_back(Milliseconds(*start - trial.opened));
    worked.push_back(Milliseconds(trial.textDestroyed - *start));
  }
  std::printf(
      "%s: the killing tick began %.2f ms (p50), %.2f ms (p99) after the IM opened and killed its text "
      "%.2f ms (p50), %.2f ms (p99) after it began\n",
      name.c_str(), Percentile(waited, 50), Percentile(waited, 99), Percentile(worked, 50), Percentile(worked, 99));
}

// What the wake-up had to go on: the events told of while each IM was being made (since the
// previous one's end), how long before it could be found the last of them came, and the events
// between its opening and its kill.
void PrintEventTimeline(const Run& run, const WindowEventLog& events) {
  std::vector<double> before, lastGapMs, after;
  std::int64_t previousEnd = 0;
  for (const Trial& trial : run.trials) {
    const std::vector<std::int64_t> making = events.Between(previousEnd, trial.opened);
    before.push_back(static_cast<double>(making.size()));
    if (!making.empty()) lastGapMs.push_back(Milliseconds(trial.opened - making.back()));
    after.push_back(static_cast<double>(events.Between(trial.opened, trial.textDestroyed).size()));
    previousEnd = trial.textDestroyed;
  }
  std::printf(
      "window events told of, per IM (p50): %.0f while it was made, the last %.2f ms before it could be "
      "found; %.0f from then until its kill (at most %.0f)\n",
      Percentile(before, 50), Percentile(lastGapMs, 50), Percentile(after, 50), Percentile(after, 100));
}

// A call that waits for the client's answer, as the kill's three do (the text's length, the text,
// the close request), timed while the client is idle.
void PrintCallToTheClient(HWND clientWindow) {
  constexpr int kCalls = 200;
  std::vector<double> ms;
  for (int i = 0; i < kCalls; ++i) {
    const std::int64_t start = practice::PracticeClient::NowMicros();
    SendMessageA(clientWindow, WM_GETTEXTLENGTH, 0, 0);
    ms.push_back(Milliseconds(practice::PracticeClient::NowMicros() - start));
  }
  std::printf("one call answered by the idle client (WM_GETTEXTLENGTH): %.2f ms (p50), %.2f ms (p99)\n",
              Percentile(ms, 50), Percentile(ms, 99));
}

void PrintRow(const std::string& name, const Summary& s, const Run& run, int width = 14) {
  std::printf("%-*s %8.2f %8.2f %8.2f %7d %4d of %zu\n", width, name.c_str(), s.p50, s.p99, s.max, run.missed,
              PaintedBeforeKill(run), run.trials.size());
}

// A new punt while the backdrops stand open, in turn: the program's way, with the wake-up.
void MeasureBackdrops(ScriptedClient& client, bench::GuardHost& guard, int imCount, std::mt19937& random) {
  constexpr int kNameWidth = 30;
  std::printf("\nnew punt latency with other IMs open, with wake-up: %d punts of each form per row\n", imCount);
  std::printf("%-*s %8s %8s %8s %7s %s\n", kNameWidth, "open / new punt", "p50 ms", "p99 ms", "max ms", "missed",
              "painted before the kill");
  int backdropNumber = 0;
  for (const bench::Backdrop& backdrop : bench::kBackdrops) {
    const std::vector<std::uintptr_t> windows = bench::OpenBackdrop(client, backdrop);
    ++backdropNumber;
    for (const ImForm& form : {kArrowForm, kSpacedForm}) {
      const Mode mode{std::string(backdrop.name) + ", " + form.name,
                      "Backdrop" + std::to_string(backdropNumber) + form.command, true, form};
      const Run run = MeasureMode(client, guard, mode, imCount, random);
      PrintRow(mode.name, Summarise(run), run, kNameWidth);
    }
    bench::CloseWindows(client, windows);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int imCount = bench::PuntCountFrom(argc, argv, kDefaultImCount);
  ScriptedClient client;
  if (client.frame() == nullptr) {
    std::fputs("guard_latency: the practice client did not start\n", stderr);
    return 1;
  }
  clientkit::Win32WindowSystem windows;
  clientkit::ClientKit kit(windows);
  TickSpans ticks;
  bench::GuardHost guard(kit, ticks.Watch());
  guard.timer1.SetEnabled(true);
  const WindowEventLog events;
  std::mt19937 random(20240601);  // the same gaps on every run

  const Mode timerOnly{"timer only", "TimerOnly", false};
  const Mode wakeUp{"with wake-up", "WakeUp", true};
  const Mode shielded{"with shield", "Shield", true, kArrowForm, true};
  const Run timed = MeasureMode(client, guard, timerOnly, imCount, random);
  const Run woken = MeasureMode(client, guard, wakeUp, imCount, random);
  const Run held = MeasureMode(client, guard, shielded, imCount, random);
  const Summary t = Summarise(timed), w = Summarise(woken), h = Summarise(held);

  std::printf("punt latency, IM opened to its text destroyed: %d IMs each way, %lld-%lld ms apart at random\n", imCount,
              static_cast<long long>(bench::kShortestGap.count() / 1000),
              static_cast<long long>(bench::kLongestGap.count() / 1000));
  std::printf("%-14s %8s %8s %8s %7s %s\n", "mode", "p50 ms", "p99 ms", "max ms", "missed", "painted before the kill");
  PrintRow(timerOnly.name, t, timed);
  PrintRow(wakeUp.name, w, woken);
  PrintRow(shielded.name, h, held);
  std::printf("%-14s %7.1fx %7.1fx %7.1fx   (timer only / with wake-up)\n", "ratio", t.p50 / w.p50, t.p99 / w.p99,
              t.max / w.max);
  const bool met = w.p99 <= kGoalP99Ms && t.p99 >= kGoalRatio * w.p99 && woken.missed == 0;
  std::printf("goal (wake-up p99 <= %.0f ms and at least %.0fx below timer only): %s\n", kGoalP99Ms, kGoalRatio,
              met ? "met" : "not met");
  const bool shieldMet = PaintedBeforeKill(held) == 0 && held.missed == 0;
  std::printf("goal (with the shield, no punt painted before the kill): %s\n", shieldMet ? "met" : "not met");
  const int harmlessCount = std::max(imCount / 4, 1);
  const std::vector<double> plain = HarmlessPaintMs(client, guard, wakeUp, harmlessCount, random);
  const std::vector<double> beside = HarmlessPaintMs(client, guard, shielded, harmlessCount, random);
  std::printf(
      "harmless IMs, opened to painted: %zu of %d without the shield %.2f ms (p50), %.2f ms (p99); %zu of %d with it "
      "%.2f ms (p50), %.2f ms (p99)\n",
      plain.size(), harmlessCount, Percentile(plain, 50), Percentile(plain, 99), beside.size(), harmlessCount,
      Percentile(beside, 50), Percentile(beside, 99));
  PrintKillingTicks(timerOnly.name, timed, ticks);
  PrintKillingTicks(wakeUp.name, woken, ticks);
  PrintKillingTicks(shielded.name, held, ticks);
  PrintEventTimeline(woken, events);
  PrintCallToTheClient(client.frame());
  MeasureBackdrops(client, guard, std::max(imCount / 2, 1), random);
  return 0;
}
