// The guard and the ignore watch as the program wires them, the shield loaded into the practice
// client (a process of its own) from beside this exe: what their ticks cost while nothing arrives,
// counted at the window system, is what the safety net costs, whatever is open and whenever it
// opened; and what the section says reaches the ticks through the program's own reading of it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "clientkit/client_kit.h"
#include "clientkit/win32_window_system.h"
#include "forms/forms.h"
#include "protection/chance.h"
#include "shield/shield_section.h"
#include "testing/counting_window_system.h"
#include "testing/pump_until.h"
#include "testing/scripted_client.h"
#include "wiring/wiring.h"

namespace wiring {
namespace {

using namespace std::chrono_literals;

// A safety net's step reads two windows of the MDI area and looks for the client's frame: about
// 15 calls. A tick that read every one of 20 IMs would make four times as many.
constexpr std::size_t kNetBudget = 20;
// What reading an IM the shield does not watch costs a tick: its caption, its control, its text.
constexpr std::size_t kPerUnwatchedIm = 4;
constexpr int kHarmless = 20;

// The calls of each tick, for one span.
struct TickCalls {
  std::vector<std::size_t> calls;
  std::size_t most() const { return calls.empty() ? 0 : *std::ranges::max_element(calls); }
};

class WiringGuard : public testing::Test {
 protected:
  WiringGuard() {
    client.Do("signon Bob");
    client.Do("room open Lobby");
  }

  void OpenHarmlessIms(int count) {
    const std::size_t before = client.EventsOfKind("im-opened").size();
    for (int i = 0; i < count; ++i)
      client.Send((i % 2 == 0 ? "im Friend" : "im-spaced Friend") + std::to_string(i) + " hello");
    const auto want = before + static_cast<std::size_t>(count);
    EXPECT_TRUE(testkit::PumpUntil([&] { return client.EventsOfKind("im-opened").size() >= want; }, 30000ms));
  }
  void Activate() {
    timer1.SetEnabled(true);
    guard.Follow();
  }
  // The IMs open that the shield does not show it watches.
  std::size_t Unwatched() {
    const protection::ShieldReport* word = guard.ReadShield();
    const std::size_t watched = word == nullptr ? 0 : word->controls.size();
    return static_cast<std::size_t>(kHarmless) - std::min(watched, static_cast<std::size_t>(kHarmless));
  }
  // Until the shield speaks (serves, or is hooked with no window made since) and the guard has
  // read every IM once; then the calls of each tick.
  TickCalls Idle(std::chrono::milliseconds span) {
    EXPECT_TRUE(testkit::PumpUntil([&] { return guard.ReadShield() != nullptr; })) << "the shield did not speak";
    testkit::PumpFor(500ms);
    guardTicks = {};
    testkit::PumpFor(span);
    return guardTicks;
  }

  testkit::ScriptedClient client;
  clientkit::Win32WindowSystem win32;
  testkit::CountingWindowSystem counting{win32};
  clientkit::ClientKit kit{counting};
  forms::Form form{{.caption = "Wiring test", .taskbarButton = false}};
  forms::ListBox list1{form, {120, 120, 1695, 450}, {"Arial", 8.25}};
  std::vector<std::string> list2;
  forms::Timer timer1{form, 1, false, {}};
  TickCalls guardTicks;
  GuardWiring guard{
      kit,
      timer1,
      {list1, list2},
      protection::TimeOfDayDraw,
      {.before = [this] { counting.Reset(); }, .after = [this] { guardTicks.calls.push_back(counting.calls()); }}};
};

// With the shield serving, an idle tick costs at most the net's step, and a read of each IM the
// shield does not show it watches (those open before the guard was activated, unless it took them).
TEST_F(WiringGuard, AnIdleTickCostsNoMoreThanTheSafetyNetWithTwentyImsOpenedAfterActivation) {
  Activate();
  OpenHarmlessIms(kHarmless);
  const TickCalls idle = Idle(2s);
  EXPECT_GT(idle.calls.size(), 20u) << "ticks";
  EXPECT_EQ(Unwatched(), 0u);
  EXPECT_LE(idle.most(), kNetBudget);
}

TEST_F(WiringGuard, AnIdleTickCostsNoMoreThanTheSafetyNetWithTwentyImsOpenedBeforeActivation) {
  OpenHarmlessIms(kHarmless);
  Activate();
  const TickCalls idle = Idle(2s);
  EXPECT_GT(idle.calls.size(), 20u) << "ticks";
  EXPECT_LE(idle.most(), kNetBudget + kPerUnwatchedIm * Unwatched());
}

// A control the shield could not take is no IM it vouches for: the guard reads every IM again,
// once, as soon as the count in the section grows, though nothing else there changed.
TEST_F(WiringGuard, AMissedControlInTheSectionMakesTheGuardReadEveryImOnce) {
  Activate();
  OpenHarmlessIms(kHarmless);
  const TickCalls before = Idle(1s);
  ASSERT_LE(before.most(), kNetBudget);

  const shield::SectionName name(client.processId());
  const HANDLE section = OpenFileMappingW(FILE_MAP_WRITE, FALSE, name.text);
  ASSERT_NE(section, nullptr);
  auto* state =
      static_cast<shield::SharedState*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, sizeof(shield::SharedState)));
  ASSERT_NE(state, nullptr);
  guardTicks = {};
  InterlockedIncrement(&state->missed);
  testkit::PumpFor(300ms);
  UnmapViewOfFile(state);
  CloseHandle(section);
  EXPECT_GT(guardTicks.most(), 3 * kNetBudget) << "every IM read";
}

// The ignore watch beside the guard's shield: idle, it costs no more than its net; a listed
// sender's new IM is closed, and so is one renamed to a listed sender.
TEST_F(WiringGuard, TheIgnoreWatchBesideTheShieldReadsOnlyWhatChanged) {
  testkit::CountingWindowSystem ignoreCounting{win32};
  clientkit::ClientKit ignoreKit{ignoreCounting};
  forms::ListBox names{form, {120, 960, 1695, 450}, {"Arial", 8.25}};
  names.Append("Pest");
  forms::Timer timer{form, 1, false, {}};
  TickCalls ignoreTicks;
  IgnoreWiring watch{ignoreKit,
                     timer,
                     names,
                     [this] { return guard.ReadShield(); },
                     {.before = [&] { ignoreCounting.Reset(); },
                      .after = [&] { ignoreTicks.calls.push_back(ignoreCounting.calls()); }}};
  Activate();
  timer.SetEnabled(true);
  watch.Follow();
  OpenHarmlessIms(kHarmless);
  Idle(1s);
  ignoreTicks = {};
  testkit::PumpFor(1s);
  EXPECT_GT(ignoreTicks.calls.size(), 20u) << "ticks";
  EXPECT_LE(ignoreTicks.most(), kNetBudget);

  client.Send("im Pest hi");
  EXPECT_TRUE(testkit::PumpUntil([&] { return !client.EventsOfKind("closed").empty(); }));
  char renaming[96];
  std::snprintf(renaming, sizeof renaming, "set-text 0x%llx >Instant Message From: pest",
                static_cast<unsigned long long>(client.EventsOfKind("im-opened").front().window));
  client.Send(renaming);
  EXPECT_TRUE(testkit::PumpUntil([&] { return client.EventsOfKind("closed").size() >= 2; }));
  timer.SetEnabled(false);
  watch.Follow();
}

}  // namespace
}  // namespace wiring
