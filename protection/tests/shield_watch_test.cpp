// The guard beside a shield that watches the client's IM text controls: what the shield vouches
// for is not read, what it holds goes first, and everything it does not watch, or may have
// missed, is read as before. The shield's word is the test's own here, so that each case can
// say exactly what the shield saw.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "clientkit/counting_window_system.h"
#include "practice_client/practice_client.h"
#include "protection_fixture.h"
#include "testing/expected_texts.h"

namespace protection {
namespace {

using expected::kGuardBanner;
using practice::ImCaptionForm;

const Lines kHandled = {practice::kTextDestroyed, practice::kMinimised};

class ShieldWatchTest : public testing::Test, public ProtectionFixture {
 protected:
  ShieldWatchTest() { client.OpenChatRoom(); }

  HWND Deliver(const std::string& sender, const std::string& message, ImCaptionForm form = ImCaptionForm::Arrow) {
    return client.DeliverIm(sender, message, form);
  }
  static HWND TextOf(HWND im) { return FindWindowExA(im, nullptr, "RICHCNTL", nullptr); }
  // The shield takes the IM's text control, or says it holds it.
  void Watch(HWND im, bool held = false) {
    report.controls.push_back({TextOf(im), im, ++claims, held});
    ++report.published;
  }
  void Hold(HWND im) {
    for (ShieldedControl& control : report.controls) control.held = control.held || control.im == im;
    ++report.published;
  }
  void StopWatching(HWND im) {
    std::erase_if(report.controls, [&](const ShieldedControl& c) { return c.im == im; });
    ++report.published;
  }
  // A tick with the safety net not due, unless asked for.
  void Tick(bool netDue = false) {
    agenda.SetNetDue(netDue ? std::chrono::steady_clock::time_point{}
                            : std::chrono::steady_clock::now() + std::chrono::hours(1));
    agenda.HearShield(serving ? &report : nullptr);
    GuardTick(countedKit, {list1, list2}, Choosing(1, 5), agenda);
  }
  // What happened to the IM, its opening left out.
  Lines DoneTo(HWND im) const {
    char caption[256] = {};
    GetWindowTextA(im, caption, sizeof caption);
    Lines kinds;
    for (const practice::ClientEvent& event : ActedOn()) {
      if (event.detail == caption && event.kind != practice::kImOpened) kinds.push_back(event.kind);
    }
    return kinds;
  }
  void PuntInto(HWND im, const std::string& sender) { client.SetText(TextOf(im), sender + ": a b"); }
  // More windows heard made than the agenda keeps: none of them is a window of the client's.
  void Flood() {
    for (std::uintptr_t i = 1; i <= 100; ++i) agenda.HearMade(reinterpret_cast<HWND>(i * 4));
  }

  clientkit::CountingWindowSystem counting{stepping};
  KillCounter killCounter{counting};
  clientkit::ClientKit countedKit{killCounter};
  bool serving = true;
  ShieldReport report{.attachment = 1, .published = 0, .missed = 0, .controls = {}};
  long claims = 0;
  TickAgenda agenda{TickAgenda::First::Held};
};

// Once every IM was read, a tick makes no call for the IMs the shield watches, however many are
// open; a punt it holds in one of them is killed at the next tick, straight away.
TEST_F(ShieldWatchTest, ATickLeavesWatchedImsUnreadAndGoesStraightToAHeldOne) {
  std::vector<HWND> harmless;
  for (int i = 0; i < 200; ++i) client.DeliverImRaw(ImCaption("Handled" + std::to_string(i)), "", false);
  for (int i = 0; i < 20; ++i) Watch(harmless.emplace_back(Deliver("Friend" + std::to_string(i), "hello")));
  Tick();  // reads every IM once: the shield's word counts from here
  counting.Reset();

  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_EQ(counting.calls(), 0u);

  PuntInto(harmless[7], "Friend7");
  Hold(harmless[7]);
  Tick();
  EXPECT_EQ(DoneTo(harmless[7]), kHandled);
  EXPECT_EQ(list2, Lines{"Friend7"});
  EXPECT_GT(killCounter.callsToTheKill, 0u);
  EXPECT_LE(killCounter.callsToTheKill, 10u) << "the held IM alone was read";
  for (const HWND im : harmless) {
    if (im != harmless[7]) {
      EXPECT_TRUE(DoneTo(im).empty());
    }
  }
}

TEST_F(ShieldWatchTest, TwoPuntsHeldBeforeOneTickAreBothKilledInItBeforeItsFirstPost) {
  Tick();
  const HWND first = Deliver("PunterOne", "you got punted");
  const HWND second = Deliver("PunterTwo", "you got punted", ImCaptionForm::Spaced);
  Watch(first, true);
  Watch(second, true);
  const std::size_t before = Transcript().size();

  Tick();

  EXPECT_EQ(DoneTo(first), kHandled);
  EXPECT_EQ(DoneTo(second), kHandled);
  EXPECT_EQ(list2.size(), 2u);
  const Lines all = Transcript();
  EXPECT_EQ(Lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
            (Lines{kGuardBanner, RetortTo(list2[0]), kGuardBanner, RetortTo(list2[1])}));
}

// What the shield does not watch, it cannot vouch for: such an IM is read on every tick, and a
// punt whose text arrives there later, unheld and unnamed, is killed at the next tick.
TEST_F(ShieldWatchTest, AnImTheShieldDoesNotWatchIsReadOnEveryTick) {
  struct Case {
    const char* what;
    std::function<HWND()> open;
  };
  const Case cases[] = {
      {"open before the shield began", [&] { return Deliver("Friend", "hello"); }},
      {"no longer watched",
       [&] {
         const HWND im = Deliver("Friend", "hello");
         Watch(im);
         Tick();
         StopWatching(im);
         return im;
       }},
      {"named by its creation but never watched",
       [&] {
         Tick();
         const HWND im = Deliver("Friend", "hello");
         agenda.HearMade(im);
         return im;
       }},
      {"missed by the shield, and not named",
       [&] {
         Tick();
         const HWND im = Deliver("Friend", "hello");
         ++report.missed;
         return im;
       }},
      {"not named, its name lost in a flood",
       [&] {
         Tick();
         const HWND im = Deliver("Friend", "hello");
         Flood();
         return im;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    agenda = TickAgenda(TickAgenda::First::Held);
    ++report.attachment;
    report.controls.clear();
    const HWND im = c.open();
    Tick();
    Tick();
    EXPECT_TRUE(DoneTo(im).empty());

    PuntInto(im, "Friend");
    Tick();
    EXPECT_EQ(DoneTo(im), kHandled);
    client.Destroy(im);
    client.ClearEvents();
    list2.clear();
  }
}

// The safety net reads every window of the MDI area in turn, whatever the shield says: a punt in a
// watched IM that the shield never held is killed within one round.
TEST_F(ShieldWatchTest, TheSafetyNetFindsAPuntTheShieldSaidNothingOf) {
  std::vector<HWND> ims;
  for (int i = 0; i < 10; ++i) Watch(ims.emplace_back(Deliver("Friend" + std::to_string(i), "hello")));
  Tick();
  PuntInto(ims[3], "Friend3");
  for (int step = 0; step < 8 && DoneTo(ims[3]).empty(); ++step) Tick(true);
  EXPECT_EQ(DoneTo(ims[3]), kHandled);
}

// Without a shield serving, every tick reads every IM, as it always did.
TEST_F(ShieldWatchTest, WithNoShieldServingEveryTickReadsEveryIm) {
  const HWND im = Deliver("Friend", "hello");
  Watch(im);
  Tick();
  serving = false;
  PuntInto(im, "Friend");
  Tick();
  EXPECT_EQ(DoneTo(im), kHandled);
}

}  // namespace
}  // namespace protection
