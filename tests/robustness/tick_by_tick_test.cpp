// What the floods showed, tick by tick in this process, where the order of events is the
// test's to choose: ticks that post, run inside the pump of another post; a pump that must end
// though what it runs keeps bringing more of the same; and an IM the guard has handled, which
// must not come to stand in front of the IMs it has still to handle.
#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "advertiser.h"
#include "chat_lines.h"
#include "message_pump.h"
#include "practice_client.h"
#include "punt_guard.h"
#include "robustness.h"
#include "win32_window_system.h"

namespace robustness {
namespace {

using Lines = std::vector<std::string>;

const std::string kRetort = ", Error Punt?  Whats that.";
const std::string kAdvert = kPrefix + "Just try and punt me!";

// A draw that makes ChooseOneOf(k) give n.
protection::RandomDraw Choosing(int n, int k) {
  return [=] { return (n - 0.5) / k; };
}

// Runs handlers inside the pumps of chat posts, one a pump, as timers that come due there would.
class NestingWindowSystem final : public clientkit::ForwardingWindowSystem {
 public:
  using ForwardingWindowSystem::ForwardingWindowSystem;
  std::deque<std::function<void()>> insidePumps;  // one a pump, in order

  void PumpPendingMessages() override {
    ForwardingWindowSystem::PumpPendingMessages();
    if (insidePumps.empty()) return;
    const std::function<void()> handler = std::move(insidePumps.front());
    insidePumps.pop_front();
    handler();
  }
};

enum class Tick { None, Guard, Advertiser };

// The client with a chat room, and the program's kit and controls, fresh for each case.
struct Bench {
  Bench() { client.OpenChatRoom(); }

  void Run(Tick tick) {
    if (tick == Tick::Guard) protection::GuardTick(kit, {list1, list2}, Choosing(1, 5));
    if (tick == Tick::Advertiser) {
      list3.assign(59, "1");  // so that this tick is the 60th, which posts
      protection::AdvertTick(kit, list3, list1, Choosing(4, 7));
    }
  }

  practice::PracticeClient client;
  clientkit::Win32WindowSystem windows;
  NestingWindowSystem nesting{windows};
  clientkit::ClientKit kit{nesting};
  forms::Form form{{.caption = "Tick by tick test"}};
  forms::ListBox list1{form, {120, 360, 1695, 450}, {"Arial", 8.25}};
  std::vector<std::string> list2;
  std::vector<std::string> list3;
};

std::string RetortTo(const std::string& sender) { return kPrefix + sender + kRetort; }

// The guard takes the topmost IM, the one that opened last; minimised, it leaves the next on top.
TEST(NestedPosts, LinesPostedInsideAPostGoOutAfterItAndTheGuardsPairsStayTogether) {
  struct Case {
    const char* what;
    Tick outer;
    std::vector<Tick> insidePumps;  // one a pump, in order
    std::vector<std::string> senders;
    Lines transcript;
  };
  const Case cases[] = {
      {"a guard tick inside the guard's banner post",
       Tick::Guard,
       {Tick::Guard},
       {"First", "Second"},
       {kGuardBanner, RetortTo("Second"), kGuardBanner, RetortTo("First")}},
      {"guard ticks inside both of the guard's posts",
       Tick::Guard,
       {Tick::Guard, Tick::Guard},
       {"First", "Second", "Third"},
       {kGuardBanner, RetortTo("Third"), kGuardBanner, RetortTo("Second"), kGuardBanner, RetortTo("First")}},
      {"the advertiser's tick inside the guard's banner post",
       Tick::Guard,
       {Tick::Advertiser},
       {"First"},
       {kGuardBanner, RetortTo("First"), kBanner, kAdvert}},
      {"a guard tick inside the advertiser's banner post",
       Tick::Advertiser,
       {Tick::Guard},
       {"First"},
       {kBanner, kGuardBanner, RetortTo("First"), kAdvert}},
      {"a guard tick inside the advertiser's message post",
       Tick::Advertiser,
       {Tick::None, Tick::Guard},
       {"First"},
       {kBanner, kAdvert, kGuardBanner, RetortTo("First")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bench bench;
    for (const std::string& sender : c.senders) bench.client.DeliverIm(sender, "a b");
    for (const Tick tick : c.insidePumps) bench.nesting.insidePumps.push_back([&bench, tick] { bench.Run(tick); });
    bench.Run(c.outer);
    EXPECT_EQ(bench.client.ChatTranscript(), c.transcript);
    EXPECT_EQ(bench.client.EventsOfKind(practice::kTextDestroyed).size(), c.senders.size());
  }
}

// --- A handled IM ---

// The client, closing the IM in front, brings up the window next to it in the z-order, whether
// minimised or not: a handled one there, with no text left to read, must not stop the guard.
TEST(HandledIm, StaysBehindTheImsStillToHandleWhenTheClientClosesTheOneInFront) {
  Bench bench;
  const HWND waiting = bench.client.DeliverIm("Waiting", "a b");
  const HWND friendly = bench.client.DeliverIm("Friend", "hello");
  bench.client.DeliverIm("First", "a b");
  bench.Run(Tick::Guard);  // First handled; the friend's IM, not a punt, comes to the front
  ASSERT_EQ(GetWindow(bench.client.MdiArea(), GW_CHILD), friendly);

  bench.client.Destroy(friendly);
  bench.Run(Tick::Guard);

  EXPECT_EQ(bench.client.EventsOfKind(practice::kTextDestroyed).size(), 2u) << "the waiting punt killed";
  EXPECT_TRUE(IsIconic(waiting));
  EXPECT_EQ(bench.list2, (Lines{"First", "Waiting"}));
}

// --- The pump ---

constexpr int kTooManyRuns = 20;  // a pump that gets this far would never have ended by itself

TEST(Pump, EndsWhenATimerComesDueAgainWhileItsTickRuns) {
  forms::Form form{{.caption = "Pump test"}};
  int ticks = 0;
  std::optional<forms::Timer> timer;
  timer.emplace(form, 1, true, [&] {
    Sleep(30);  // three times the platform's shortest interval
    if (++ticks == kTooManyRuns) timer->SetEnabled(false);
  });
  Sleep(50);
  message_pump::PumpThreadMessages();
  EXPECT_EQ(ticks, 1);
  timer->SetEnabled(false);
}

// A message window whose handler posts its message again each time, as a tick that asks for
// a follow-up tick does.
class SelfPosting {
 public:
  static constexpr UINT kMessage = WM_APP + 7;

  SelfPosting() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kClass;
    RegisterClassA(&windowClass);
    window_ = CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
    runs = 0;
  }
  ~SelfPosting() {
    DestroyWindow(window_);
    UnregisterClassA(kClass, GetModuleHandleA(nullptr));
  }
  HWND window() const { return window_; }

  static inline int runs = 0;

 private:
  static constexpr char kClass[] = "RobustnessSelfPosting";
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message != kMessage) return DefWindowProcA(window, message, wParam, lParam);
    if (++runs < kTooManyRuns) PostMessageA(window, kMessage, 0, 0);
    return 0;
  }
  HWND window_ = nullptr;
};

TEST(Pump, LeavesAMessageThatComesAgainQueuedForLater) {
  SelfPosting poster;
  PostMessageA(poster.window(), SelfPosting::kMessage, 0, 0);
  message_pump::PumpThreadMessages();
  EXPECT_EQ(SelfPosting::runs, 1);
  MSG left;
  EXPECT_TRUE(PeekMessageA(&left, poster.window(), SelfPosting::kMessage, SelfPosting::kMessage, PM_REMOVE))
      << "the message that came again is kept, not dropped";
}

}  // namespace
}  // namespace robustness
