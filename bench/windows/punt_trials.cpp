#include "punt_trials.h"

#include <windows.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <thread>

#include "guard_host.h"

namespace bench {

namespace {

using testkit::EventLine;

// Whether the client painted the IM's text before the time given.
bool PaintedBefore(const testkit::ScriptedClient& client, const std::string& caption, std::int64_t time) {
  return std::ranges::any_of(client.EventsOfKind("text-painted"),
                             [&](const EventLine& e) { return e.detail == caption && e.micros < time; });
}

// One punt IM from sender; none when its text was not seen killed.
std::optional<Trial> OnePunt(testkit::ScriptedClient& client, const std::string& sender, const ImForm& form) {
  const std::string caption = form.captionStart + sender;
  client.Send(std::string(form.command) + " " + sender + " " + kPuntMessage);
  const std::optional<EventLine> opened = AwaitEvent(client, "im-opened", caption);
  const std::optional<EventLine> destroyed = opened ? AwaitEvent(client, "text-destroyed", caption) : std::nullopt;
  // Closed, so that every IM finds the client as the first did.
  if (opened) {
    SendMessageTimeoutA(reinterpret_cast<HWND>(opened->window), WM_CLOSE, 0, 0, SMTO_NORMAL, kClosePatienceMs, nullptr);
  }
  if (!destroyed) return std::nullopt;
  return Trial{opened->micros, destroyed->micros, PaintedBefore(client, caption, destroyed->micros)};
}

}  // namespace

std::optional<EventLine> AwaitEvent(const testkit::ScriptedClient& client, const char* kind,
                                    const std::string& caption) {
  return client.WaitForEvent([&](const EventLine& e) { return e.kind == kind && e.detail == caption; });
}

Run PuntOneByOne(testkit::ScriptedClient& client, const std::string& senderStem, const ImForm& form, int count,
                 std::mt19937& random) {
  Run run;
  std::uniform_int_distribution<long long> gapMicros(kShortestGap.count(), kLongestGap.count());
  RunMessageLoopDuring([&] {
    for (int i = 1; i <= count; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(gapMicros(random)));
      if (const std::optional<Trial> trial = OnePunt(client, senderStem + std::to_string(i), form)) {
        run.trials.push_back(*trial);
      } else {
        ++run.missed;
      }
    }
  });
  return run;
}

int PuntCountFrom(int argc, char** argv, int fallback) {
  int count = fallback;
  if (argc > 1) std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), count);
  return std::max(count, 1);
}

double Milliseconds(std::int64_t micros) { return static_cast<double>(micros) / 1000.0; }

double Percentile(std::vector<double> figures, double percent) {
  if (figures.empty()) return NAN;
  std::ranges::sort(figures);
  const auto rank = static_cast<std::size_t>(std::ceil(percent / 100.0 * static_cast<double>(figures.size())));
  return figures[std::clamp<std::size_t>(rank, 1, figures.size()) - 1];
}

Summary Summarise(const Run& run) {
  std::vector<double> ms;
  for (const Trial& trial : run.trials) ms.push_back(Milliseconds(trial.textDestroyed - trial.opened));
  return {Percentile(ms, 50), Percentile(ms, 99), Percentile(ms, 100)};
}

int PaintedBeforeKill(const Run& run) {
  return static_cast<int>(std::ranges::count(run.trials, true, &Trial::paintedBeforeKill));
}

}  // namespace bench
