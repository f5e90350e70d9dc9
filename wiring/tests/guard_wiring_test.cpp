// The guard and the ignore watch as the program wires them, the shield loaded into the practice
// client (a process of its own) from beside this exe: what their ticks cost while nothing arrives,
// counted at the window system, is what the safety net costs, whatever is open and whenever it
// opened; and what the section says reaches the ticks through the program's own reading of it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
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

// A control the shield could not take is no IM it vouches for, and renames it wrote further back
// than its ring holds may have been of IMs: either way the guard reads every IM again, once, as
// soon as the count in the section grows, though nothing else there changed.
TEST_F(WiringGuard, AMissedControlOrLostRenamesInTheSectionMakeTheGuardReadEveryImOnce) {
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
  struct Case {
    const char* what;
    std::function<void()> write;
  };
  const Case cases[] = {
      {"a control missed", [&] { InterlockedIncrement(&state->missed); }},
      {"renames lost", [&] { InterlockedExchangeAdd(&state->renames, static_cast<LONG>(shield::kRenameRing) + 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::PumpFor(300ms);
    guardTicks = {};
    testkit::PumpFor(300ms);
    ASSERT_LE(guardTicks.most(), kNetBudget) << "idle before";
    c.write();
    testkit::PumpFor(300ms);
    EXPECT_GT(guardTicks.most(), 3 * kNetBudget) << "every IM read";
  }
  UnmapViewOfFile(state);
  CloseHandle(section);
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

// The ignore watch beside the guard's shield with 100 IMs open, through the wiring: what the list
// says is done at the watch's next tick, whatever the shield says changed.
class WiringIgnore : public WiringGuard {
 protected:
  // Refuses a listed IM's first close requests, as a client busy with it would, and notes at
  // which of the watch's ticks each request came.
  class ClosesNoted final : public clientkit::ForwardingWindowSystem {
   public:
    using ForwardingWindowSystem::ForwardingWindowSystem;
    LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message != WM_CLOSE) return ForwardingWindowSystem::SendMessageA(window, message, wParam, lParam);
      requests.push_back({window, tick});
      if (refusals > 0) {
        --refusals;
        return 0;
      }
      return ForwardingWindowSystem::SendMessageA(window, message, wParam, lParam);
    }
    struct Request {
      HWND window;
      std::size_t tick;
      bool operator==(const Request&) const = default;
    };
    std::vector<Request> requests;
    int refusals = 0;
    std::size_t tick = 0;  // the watch's ticks so far
  };

  WiringIgnore() { names.Append("Nobody"); }
  ~WiringIgnore() override {
    watchTimer.SetEnabled(false);
    watch.Follow();
  }
  // The guard and the watch running, 100 harmless IMs open, Pest's among them if wanted; until
  // the shield speaks and both have read every IM once.
  HWND Running(bool withPest) {
    Activate();
    watchTimer.SetEnabled(true);
    watch.Follow();
    OpenHarmlessIms(kOpen - (withPest ? 1 : 0));
    HWND pest = nullptr;
    if (withPest) {
      client.Send("im Pest hi");
      const auto opened = client.WaitForEvent([](const testkit::EventLine& e) {
        return e.kind == "im-opened" && e.detail.find("Pest") != std::string::npos;
      });
      EXPECT_TRUE(opened.has_value());
      if (opened) pest = reinterpret_cast<HWND>(opened->window);
    }
    Idle(500ms);
    return pest;
  }
  std::size_t Ticks() const { return closes.tick; }
  void PumpTicks(std::size_t count) {
    const std::size_t until = Ticks() + count;
    EXPECT_TRUE(testkit::PumpUntil([&] { return Ticks() >= until; }));
  }

  static constexpr int kOpen = 100;
  ClosesNoted closes{win32};
  clientkit::ClientKit ignoreKit{closes};
  forms::ListBox names{form, {120, 960, 1695, 450}, {"Arial", 8.25}};
  forms::Timer watchTimer{form, 1, false, {}};
  std::function<void()> afterTick = [] {};
  IgnoreWiring watch{ignoreKit, watchTimer, names, [this] { return guard.ReadShield(); }, {.after = [this] {
                       ++closes.tick;
                       afterTick();
                     }}};
};

// The name added is looked for in every open IM at the next tick: the shield's word says nothing
// of an IM that was open before.
TEST_F(WiringIgnore, ANameAddedClosesItsOpenImAtTheNextTickWithAHundredOpen) {
  const HWND pest = Running(true);
  ASSERT_NE(pest, nullptr);
  ASSERT_TRUE(closes.requests.empty());
  const std::size_t added = Ticks();
  names.Append("pest");
  PumpTicks(2);
  ASSERT_FALSE(closes.requests.empty()) << "never asked";
  EXPECT_EQ(closes.requests.front(), (ClosesNoted::Request{pest, added}));
  EXPECT_FALSE(IsWindow(pest));
}

// An IM that stays open after its close request is asked again at every tick until it is gone.
TEST_F(WiringIgnore, AListedImThatStaysIsAskedAtEveryTickUntilGoneWithAHundredOpen) {
  names.Append("Pest");
  Running(false);
  // More than a new window's few looks: only an IM kept on the agenda is asked so often.
  closes.refusals = 20;
  client.Send("im Pest hi");
  EXPECT_TRUE(testkit::PumpUntil([&] { return closes.requests.size() >= 21; }));
  ASSERT_EQ(closes.requests.size(), 21u);
  const HWND pest = closes.requests.front().window;
  for (std::size_t i = 0; i < closes.requests.size(); ++i) {
    EXPECT_EQ(closes.requests[i], (ClosesNoted::Request{pest, closes.requests.front().tick + i})) << "request " << i;
  }
  PumpTicks(3);
  EXPECT_EQ(closes.requests.size(), 21u) << "asked after it was gone";
  EXPECT_FALSE(IsWindow(pest));
}

// A window with no text control renamed into a listed sender's IM is closed, the watch told of it
// by the shield (Wine raises no event for a caption set): the watch's safety net is kept out of
// reach, and the window's own creation has been looked at and left before the rename.
TEST_F(WiringIgnore, AWindowRenamedIntoAListedSendersImIsClosedWithAHundredOpen) {
  names.Append("Pest");
  Running(false);
  client.Send("im-no-text Notes");
  const auto notes = client.WaitForEvent([](const testkit::EventLine& e) { return e.detail == "Notes"; });
  ASSERT_TRUE(notes.has_value());
  const auto window = reinterpret_cast<HWND>(notes->window);
  watch.SetNetDue(std::chrono::steady_clock::now() + std::chrono::hours(1));
  PumpTicks(20);
  ASSERT_TRUE(closes.requests.empty());
  ASSERT_TRUE(SetWindowTextA(window, ">Instant Message From: Pest"));
  EXPECT_TRUE(testkit::PumpUntil([&] { return !IsWindow(window); })) << "the rename was not heard";
  ASSERT_FALSE(closes.requests.empty());
  EXPECT_EQ(closes.requests.front().window, window);
}

// After every tick at which an IM is open, the list's last name is selected, whether the tick
// visited an IM or not; while none is open, the member's selection stays.
TEST_F(WiringIgnore, TheLastNameIsSelectedAfterEveryTickWhileAnImIsOpenAndOnlyThen) {
  names.Append("Other");
  Activate();
  watchTimer.SetEnabled(true);
  watch.Follow();
  testkit::PumpFor(300ms);
  std::size_t ticks = 0;
  std::size_t selected = 0;
  afterTick = [&] {
    ++ticks;
    if (names.Selected() == names.Count() - 1) ++selected;
    names.Select(0);
  };
  testkit::PumpFor(300ms);
  EXPECT_GT(ticks, 10u);
  EXPECT_EQ(selected, 0u) << "no IM open";

  afterTick = [] {};
  OpenHarmlessIms(kOpen);
  Idle(500ms);
  ticks = selected = 0;
  afterTick = [&] {
    ++ticks;
    if (names.Selected() == names.Count() - 1) ++selected;
    names.Select(0);
  };
  testkit::PumpFor(500ms);
  EXPECT_GT(ticks, 20u);
  EXPECT_EQ(selected, ticks);
}

}  // namespace
}  // namespace wiring
