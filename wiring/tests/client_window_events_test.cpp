// A tick's timer woken by another program's window events: the practice client, a process of its
// own, makes the windows. Every timer here has an interval far longer than a test, so each tick
// seen is a wake-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "clientkit/client_kit.h"
#include "clientkit/win32_window_system.h"
#include "forms/forms.h"
#include "protection/tick_agenda.h"
#include "testing/counting_window_system.h"
#include "testing/processes.h"
#include "testing/pump_until.h"
#include "testing/window_tools.h"
#include "wiring/client_window_events.h"

namespace wiring {
namespace {

using forms::Form;
using forms::FrameStyle;
using forms::Placement;
using forms::Timer;
using protection::TickAgenda;

using namespace std::chrono_literals;
using namespace testkit;

constexpr int kLongInterval = 600000;   // ten minutes
constexpr auto kTimeForEvents = 300ms;  // an event arrives within about a millisecond
constexpr std::size_t kBurstIms = 10;

constexpr char kImCaptionStart[] = ">Instant Message From: ";

// The practice client in script mode, a program of its own: it takes its commands on its
// standard input, and the test sees what they did in its windows.
class OtherProgram {
 public:
  OtherProgram() {
    frame_ = testkit::AwaitWindow([this] {
      for (const HWND window : testkit::TopLevelWindows(process_.id())) {
        if (testkit::IsOfClass(window, "AOL Frame25")) return window;
      }
      return HWND{};
    });
  }
  ~OtherProgram() {
    Send("quit");
    process_.CloseInput();
    process_.WaitForExit(testkit::kPatience);
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  HWND frame() const { return frame_; }
  DWORD processId() const { return process_.id(); }
  HWND Room(const std::string& name) const { return FindWindowExA(Area(), nullptr, nullptr, name.c_str()); }
  void Send(const std::string& commandLine) { process_.Write(commandLine + '\n'); }
  // Opens a chat room of that name; true once its window is made.
  bool OpenRoom(const std::string& name) {
    Send("room open " + name);
    return testkit::WaitUntil([&] { return FindWindowExA(Area(), nullptr, nullptr, name.c_str()) != nullptr; });
  }
  std::size_t OpenIms() const {
    std::size_t count = 0;
    for (HWND child = GetWindow(Area(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      if (testkit::WindowText(child).starts_with(kImCaptionStart)) ++count;
    }
    return count;
  }

 private:
  HWND Area() const { return FindWindowExA(frame_, nullptr, "MDIClient", nullptr); }

  testkit::Process process_{testkit::CommandLineOf(testkit::PracticeClientExe(), "--script -"), {.input = true}};
  HWND frame_ = nullptr;
};

class WiringWindowEvents : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(client.frame(), nullptr) << "the practice client did not start"; }

  // A new window of the other program, made by the time this returns; its caption.
  std::string OtherProgramOpensAWindow() {
    const std::string name = "Room" + std::to_string(++rooms_);
    EXPECT_TRUE(client.OpenRoom(name));
    return name;
  }

  // The windows named to the agenda, as a tick would visit them.
  std::vector<HWND> Named(TickAgenda& agenda) {
    std::vector<HWND> named;
    clientkit::ClientKit kit(win32);
    agenda.Visit(
        kit, [] { return std::vector<HWND>{}; },
        [&](HWND window, protection::Reason) {
          named.push_back(window);
          return protection::Look{};
        });
    return named;
  }

  Form form{{"Wake Test", FrameStyle::FixedSingle, 1500, 1500, false, Placement::PlatformDefault, 0}};
  OtherProgram client;
  clientkit::Win32WindowSystem win32;
  TickAgenda agenda{TickAgenda::First::Held};

 private:
  int rooms_ = 0;
};

TEST_F(WiringWindowEvents, TicksAtOnceOnAnotherProgramsWindowOnlyWhileEnabled) {
  int ticks = 0;
  Timer timer(form, kLongInterval, true, [&] { ++ticks; });
  ClientWindowEvents events(win32, timer, agenda);
  events.Follow(nullptr, true);
  OtherProgramOpensAWindow();
  EXPECT_TRUE(PumpUntil([&] { return ticks >= 1; }));
  PumpFor(kTimeForEvents);
  const int settled = ticks;
  PumpFor(kTimeForEvents);
  EXPECT_EQ(ticks, settled) << "the wake-up ends once the other program is quiet";

  timer.SetEnabled(false);
  OtherProgramOpensAWindow();
  PumpFor(kTimeForEvents);
  EXPECT_EQ(ticks, settled) << "disabled";

  timer.SetEnabled(true);
  OtherProgramOpensAWindow();
  EXPECT_TRUE(PumpUntil([&] { return ticks > settled; })) << "enabled again";
}

// Whose a window is, the events ask through the window system they are given; the windows that
// the client makes go to the agenda, and no other program's wake the timer.
TEST_F(WiringWindowEvents, FollowingOneClientItWakesOnlyForItsWindowsAndNamesThoseItMakes) {
  testkit::CountingWindowSystem counting(win32);
  int ticks = 0;
  Timer timer(form, kLongInterval, true, [&] { ++ticks; });
  ClientWindowEvents events(counting, timer, agenda);
  events.Follow(client.frame(), true);
  EXPECT_EQ(events.clientProcessId(), client.processId());
  EXPECT_TRUE(events.HearsCreations());

  const HWND room = client.Room(OtherProgramOpensAWindow());
  EXPECT_TRUE(PumpUntil([&] { return ticks >= 1; }));
  PumpFor(kTimeForEvents);
  const std::vector<HWND> named = Named(agenda);
  EXPECT_NE(std::ranges::find(named, room), named.end());
  EXPECT_GE(counting.calls(), 1u) << "asked through the window system";

  events.Follow(form.handle(), true);  // this program's own
  ticks = 0;
  const std::uint64_t heard = events.windowsHeard();
  OtherProgramOpensAWindow();
  PumpFor(kTimeForEvents);
  EXPECT_EQ(ticks, 0) << "another program's windows";
  EXPECT_EQ(events.windowsHeard(), heard);
}

TEST_F(WiringWindowEvents, NoWakeUpWithoutBothTheEventsAndTheTimerOn) {
  struct Case {
    const char* what;
    bool enabled;
    bool listening;
    bool switchedOffAgain;
  };
  for (const Case& c : {Case{"an enabled timer whose events do not listen", true, false, false},
                        Case{"a listening timer that is disabled", false, true, false},
                        Case{"an enabled timer whose events are switched off again", true, true, true}}) {
    int ticks = 0;
    Timer timer(form, kLongInterval, c.enabled, [&] { ++ticks; });
    ClientWindowEvents events(win32, timer, agenda);
    events.Follow(nullptr, c.listening);
    if (c.switchedOffAgain) events.Follow(nullptr, false);
    OtherProgramOpensAWindow();
    PumpFor(kTimeForEvents);
    EXPECT_EQ(ticks, 0) << c.what;
  }
}

TEST_F(WiringWindowEvents, EachListenerKeepsItsWakeUpWhateverBecomesOfTheOthers) {
  int firstTicks = 0;
  int secondTicks = 0;
  auto first = std::make_unique<Timer>(form, kLongInterval, true, [&] { ++firstTicks; });
  Timer second(form, kLongInterval, true, [&] { ++secondTicks; });
  TickAgenda secondAgenda(TickAgenda::First::Claimed);
  auto firstEvents = std::make_unique<ClientWindowEvents>(win32, *first, agenda);
  ClientWindowEvents secondEvents(win32, second, secondAgenda);
  firstEvents->Follow(nullptr, true);
  secondEvents.Follow(nullptr, true);

  firstEvents->Follow(nullptr, false);
  OtherProgramOpensAWindow();
  EXPECT_TRUE(PumpUntil([&] { return secondTicks >= 1; })) << "one timer disabled";
  EXPECT_EQ(firstTicks, 0);

  firstEvents.reset();
  first.reset();
  PumpFor(kTimeForEvents);
  secondTicks = 0;
  OtherProgramOpensAWindow();
  EXPECT_TRUE(PumpUntil([&] { return secondTicks >= 1; })) << "one timer gone";
}

// A tick waiting for another program's answer must not be interrupted by a tick of its own: the
// events that come meanwhile wait for the message loop, as a timer event would.
TEST_F(WiringWindowEvents, AWakeUpNeverRunsInsideATicksCallToAnotherProgram) {
  int depth = 0;
  int deepest = 0;
  int ticks = 0;
  Timer timer(form, kLongInterval, true, [&] {
    deepest = std::max(deepest, ++depth);
    // The client answers once it is back in its message loop, between the windows it is making.
    for (int i = 0; i < 20; ++i) SendMessageA(client.frame(), WM_NULL, 0, 0);
    --depth;
    ++ticks;
  });
  ClientWindowEvents events(win32, timer, agenda);
  events.Follow(nullptr, true);
  client.Send("burst " + std::to_string(kBurstIms) + " 1 0 hello");  // one IM after another
  ASSERT_TRUE(PumpUntil([&] { return client.OpenIms() == kBurstIms; }));
  PumpFor(kTimeForEvents);
  EXPECT_GE(ticks, 1);
  EXPECT_EQ(deepest, 1);
}

TEST_F(WiringWindowEvents, AWakeUpRunsNestedInsideATicksPump) {
  int depth = 0;
  int deepest = 0;
  bool askedForAnother = false;
  Timer timer(form, kLongInterval, true, [&] {
    deepest = std::max(deepest, ++depth);
    if (!askedForAnother) {
      askedForAnother = true;
      client.Send("room open Inner");
      PumpUntil([&] { return deepest >= 2; });  // as a chat post lets pending events run
    }
    --depth;
  });
  ClientWindowEvents events(win32, timer, agenda);
  events.Follow(nullptr, true);
  OtherProgramOpensAWindow();
  ASSERT_TRUE(PumpUntil([&] { return askedForAnother && depth == 0; }));
  EXPECT_EQ(deepest, 2);
}

}  // namespace
}  // namespace wiring
