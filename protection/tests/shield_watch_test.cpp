// The guard beside a shield that watches the client's IM text controls: what the shield vouches
// for is not read, what it holds goes first, and everything it does not watch, or may have
// missed, is read as before. The shield's word is the test's own here, so that each case can
// say exactly what the shield saw.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>

#include <chrono>
#include <string>
#include <vector>

#include "practice_client/practice_client.h"
#include "protection/ignore_list.h"
#include "protection_fixture.h"
#include "testing/counting_window_system.h"
#include "testing/expected_texts.h"

namespace protection {
namespace {

using practice::ImCaptionForm;
using testkit::kGuardBanner;

const Lines kHandled = {practice::kTextDestroyed, practice::kMinimised};
// As many renames as the shield's section keeps.
constexpr std::size_t kLatestRenames = 64;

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
  // The shield takes the control again under a new claim, as it does when its IM is renamed.
  void Renamed(HWND im) {
    for (ShieldedControl& control : report.controls) {
      if (control.im == im) control.claim = ++claims;
    }
    ++report.published;
  }
  // The shield lets go of the controls destroyed, as it does when the guard kills them.
  void DropDestroyed() {
    if (std::erase_if(report.controls, [](const ShieldedControl& c) { return IsWindow(c.control) == FALSE; }) > 0) {
      ++report.published;
    }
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
    agenda.HearShield(shieldSpeaks ? &report : nullptr);
    GuardTick(countedKit, {list1, list2}, Choosing(1, 5), agenda);
  }
  // Whether a tick, the net not due, made no call at all.
  bool QuietTick() {
    counting.Reset();
    Tick();
    return counting.calls() == 0;
  }
  // Ticks until the guard has been round every window once, a few a tick: the shield's word counts from then.
  void TickRound() {
    for (int tick = 0; tick < 100 && !QuietTick(); ++tick) {
    }
  }
  void TickWith(clientkit::ClientKit& tickKit) {
    agenda.SetNetDue(std::chrono::steady_clock::now() + std::chrono::hours(1));
    agenda.HearShield(shieldSpeaks ? &report : nullptr);
    GuardTick(tickKit, {list1, list2}, Choosing(1, 5), agenda);
  }
  void IgnoreTickNow() {
    ignoreWatch.agenda.SetNetDue(std::chrono::steady_clock::now() + std::chrono::hours(1));
    ignoreWatch.agenda.HearShield(shieldSpeaks ? &report : nullptr);
    IgnoreTick(countedKit, ignoreList, ignoreWatch);
  }
  // What happened to the IM, its opening left out.
  Lines DoneTo(HWND im) const {
    char caption[256] = {};
    GetWindowTextA(im, caption, sizeof caption);
    return DoneTo(std::string(caption));
  }
  Lines DoneTo(const std::string& caption) const {
    Lines kinds;
    for (const practice::ClientEvent& event : ActedOn()) {
      if (event.detail == caption && event.kind != practice::kImOpened) kinds.push_back(event.kind);
    }
    return kinds;
  }
  void PuntInto(HWND im, const std::string& sender) { client.SetText(TextOf(im), sender + ": a b"); }
  // More windows heard made than the agenda keeps: handles of no window (of a generation never given).
  void Flood() {
    for (std::uintptr_t i = 1; i <= 100; ++i) agenda.HearNamed(reinterpret_cast<HWND>(0x7ff10000u + i * 4));
  }

  testkit::CountingWindowSystem counting{stepping};
  KillCounter killCounter{counting};
  clientkit::ClientKit countedKit{killCounter};
  bool shieldSpeaks = true;  // whether a tick hears the shield's word
  ShieldReport report{.attachment = 1, .published = 0, .missed = 0, .controls = {}};
  long claims = 0;
  TickAgenda agenda{TickAgenda::First::Held};
  IgnoreWatch ignoreWatch;
  forms::ListBox ignoreList{form, {120, 960, 1695, 450}, {"Arial", 8.25}};
  FailingWindowSystem failing{windows};
  clientkit::ClientKit failingKit{failing};
};

// Once every IM was read, a tick makes no call for the IMs the shield watches, however many are
// open; a punt it holds in one of them is killed at the next tick, straight away.
TEST_F(ShieldWatchTest, ATickLeavesWatchedImsUnreadAndGoesStraightToAHeldOne) {
  std::vector<HWND> harmless;
  for (int i = 0; i < 200; ++i) client.DeliverImRaw(ImCaption("Handled" + std::to_string(i)), "", false);
  for (int i = 0; i < 20; ++i) Watch(harmless.emplace_back(Deliver("Friend" + std::to_string(i), "hello")));
  TickRound();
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
         agenda.HearNamed(im);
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
  shieldSpeaks = false;
  PuntInto(im, "Friend");
  Tick();
  EXPECT_EQ(DoneTo(im), kHandled);
}

// However many the shield holds in one report, a tick goes to a few of them and the next ticks to
// the rest, the net not due and the report unchanged meanwhile.
TEST_F(ShieldWatchTest, SixPuntsHeldInOneReportAreAllKilledBeforeTheNetIsDue) {
  Tick();
  std::vector<HWND> punts;
  for (int i = 0; i < 6; ++i) Watch(punts.emplace_back(Deliver("Punter" + std::to_string(i), "you got punted")), true);
  Tick();
  Tick();
  for (const HWND punt : punts) EXPECT_EQ(DoneTo(punt), kHandled);
}

// Only a sweep that went through to the end lets the shield's word stand: after one that failed
// part-way, a punt the shield never saw in an IM the sweep did not reach is found the next tick.
TEST_F(ShieldWatchTest, AfterAFullSweepThatFailsPartWayTheGuardDoesNotTrustTheShield) {
  const HWND unreached = Deliver("Friend1", "hello");
  Watch(unreached);
  const HWND first = Deliver("Friend2", "hello");  // on top: the sweep reads it first
  Watch(first);
  failing.failTextOf = TextOf(first);
  EXPECT_ANY_THROW(TickWith(failingKit));
  failing.failTextOf = nullptr;

  PuntInto(unreached, "Friend1");
  Tick();
  EXPECT_EQ(DoneTo(unreached), kHandled);
}

// A name leaves the agenda once its visit is done: a step that fails leaves it for the next tick.
TEST_F(ShieldWatchTest, ANamedVisitThatFailsLeavesTheNameForTheNextTick) {
  Tick();
  const HWND punt = Deliver("Punter", "you got punted");  // heard made, never watched
  agenda.HearNamed(punt);
  failing.failTextOf = TextOf(punt);
  EXPECT_ANY_THROW(TickWith(failingKit));
  failing.failTextOf = nullptr;

  Tick();
  EXPECT_EQ(DoneTo(punt), kHandled);
}

// Names lost in a flood make one tick read every IM; once that is done, an idle tick calls nothing.
TEST_F(ShieldWatchTest, NamesLostInAFloodCostOneSweepNotOneATick) {
  for (int i = 0; i < 20; ++i) Watch(Deliver("Friend" + std::to_string(i), "hello"));
  Tick();
  Flood();
  int ticks = 0;
  while (ticks < 40 && !QuietTick()) ++ticks;
  EXPECT_LT(ticks, 40) << "the lost names are read in a few ticks";
  EXPECT_TRUE(QuietTick());
}

// A window the client makes that is no IM is looked at a few ticks, in case it becomes one, and
// then left: the ticks after that call nothing for it.
TEST_F(ShieldWatchTest, AWindowMadeThatIsNoImIsLookedAtAFewTicksThenLeft) {
  for (int i = 0; i < 20; ++i) Watch(Deliver("Friend" + std::to_string(i), "hello"));
  TickRound();
  agenda.HearNamed(client.DeliverImRaw("Notes", "", false));
  int reading = 0;
  for (int tick = 0; tick < 30; ++tick) reading += QuietTick() ? 0 : 1;
  EXPECT_GT(reading, 0);
  EXPECT_LE(reading, 10);
  EXPECT_TRUE(QuietTick());
}

// Killed, a punt goes below the other windows, the chat room among them, so that a post finds the
// room without passing the IMs handled; minimised, a few a tick, they stay there. Enough punts
// that some are still to minimise after their tick: a minimised IM goes below the room anyway.
TEST_F(ShieldWatchTest, KilledPuntsGoBelowTheChatRoomBeforeTheyAreMinimised) {
  std::vector<HWND> punts;
  for (int i = 0; i < 3 * static_cast<int>(kMostVisited); ++i) {
    punts.push_back(Deliver("Punter" + std::to_string(i), "you got punted"));
    Watch(punts.back(), true);
  }
  const auto belowTheRoom = [&] {
    std::vector<std::string> order;
    for (HWND child = GetWindow(GetParent(punts.front()), GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      char caption[256] = {};
      GetWindowTextA(child, caption, sizeof caption);
      order.emplace_back(caption);
    }
    const auto room = std::find(order.begin(), order.end(), std::string("Lobby"));
    return std::ranges::all_of(punts, [&](HWND punt) {
      char caption[256] = {};
      GetWindowTextA(punt, caption, sizeof caption);
      return room != order.end() && std::find(room, order.end(), std::string(caption)) != order.end();
    });
  };
  Tick();
  EXPECT_EQ(client.EventsOfKind(practice::kTextDestroyed).size(), punts.size());
  EXPECT_LT(client.EventsOfKind(practice::kMinimised).size(), punts.size());
  EXPECT_TRUE(belowTheRoom()) << "killed";
  Tick();
  Tick();
  for (const HWND punt : punts) EXPECT_EQ(DoneTo(punt), kHandled);
  EXPECT_TRUE(belowTheRoom()) << "minimised";
}

// A held punt leaves the agenda once its visit is done: a visit that fails leaves it for the next
// tick, though the shield's word has not changed since.
TEST_F(ShieldWatchTest, AHeldVisitThatFailsLeavesTheHoldForTheNextTick) {
  const HWND punt = Deliver("Punter", "hello");
  Watch(punt);
  TickRound();
  PuntInto(punt, "Punter");
  Hold(punt);
  failing.failTextOf = TextOf(punt);
  EXPECT_ANY_THROW(TickWith(failingKit));
  failing.failTextOf = nullptr;
  EXPECT_TRUE(DoneTo(punt).empty());

  Tick();
  EXPECT_EQ(DoneTo(punt), kHandled);
}

// The punts the guard handled stay open; once it has looked at each after the shield let it go,
// an idle tick calls nothing for them, and a new punt is killed within a few calls.
TEST_F(ShieldWatchTest, WithTwoHundredImsTheGuardHandledAHeldPuntIsKilledWithinTenCalls) {
  Tick();
  for (int i = 0; i < 200; ++i) {
    Watch(Deliver("Handled", "you got punted", i % 2 == 0 ? ImCaptionForm::Arrow : ImCaptionForm::Spaced), true);
    Tick();
    DropDestroyed();
  }
  ASSERT_EQ(client.EventsOfKind(practice::kTextDestroyed).size(), 200u);
  for (int i = 0; i < 20; ++i) Watch(Deliver("Friend" + std::to_string(i), "hello"));
  Tick();
  Tick();
  counting.Reset();
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_EQ(counting.calls(), 0u) << "idle ticks";

  const HWND punt = Deliver("Punter", "you got punted");
  Watch(punt, true);
  killCounter.callsToTheKill = 0;
  counting.Reset();
  Tick();
  EXPECT_EQ(DoneTo(punt), kHandled);
  EXPECT_GT(killCounter.callsToTheKill, 0u);
  EXPECT_LE(killCounter.callsToTheKill, 10u);
}

// What a tick visits, and in which order: the held IMs, the named windows, the IMs the shield does
// not watch, the net's step; each IM once.
TEST_F(ShieldWatchTest, TheAgendaVisitsHeldThenNamedThenUnwatchedThenTheNet) {
  struct Case {
    const char* what;
    bool held, named, unwatched, net;
  };
  const Case cases[] = {
      {"all four", true, true, true, true},
      {"held and the net", true, false, false, true},
      {"named and unwatched", false, true, true, false},
      {"named and the net", false, true, false, true},
      {"held and unwatched", true, false, true, false},
      {"nothing", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    agenda = TickAgenda(TickAgenda::First::Held);
    ++report.attachment;
    report.controls.clear();
    const HWND held = Deliver("Held", "a b");
    const HWND named = Deliver("Named", "hello");
    const HWND unwatched = Deliver("Unwatched", "hello");  // the shield does not watch it
    const HWND netSecond = Deliver("NetSecond", "hello");
    const HWND netFirst = Deliver("NetFirst", "hello");  // on top: the net's first
    for (const HWND im : {held, named, netSecond, netFirst}) Watch(im);
    if (!c.unwatched) Watch(unwatched);
    std::vector<std::pair<HWND, Reason>> visits;
    const auto visit = [&] {
      visits.clear();
      agenda.HearShield(&report);
      agenda.Visit(
          kit, [&] { return kit.ImWindowsWithChildren(); },
          [&](HWND im, Reason why) {
            visits.emplace_back(im, why);
            return TextOf(im) == nullptr ? Look{} : Look{ImFound::Text, TextOf(im)};
          });
    };
    agenda.SetNetDue(std::chrono::steady_clock::now() + std::chrono::hours(1));
    visit();  // the sweep when the shield begins: the unwatched IM is sorted out
    if (c.held) Hold(held);
    if (c.named) agenda.HearNamed(named);
    if (c.net) agenda.SetNetDue({});
    visit();

    std::vector<std::pair<HWND, Reason>> expected;
    if (c.held) expected.emplace_back(held, Reason::Held);
    if (c.named) expected.emplace_back(named, Reason::Named);
    if (c.unwatched) expected.emplace_back(unwatched, Reason::Unwatched);
    if (c.net) expected.insert(expected.end(), {{netFirst, Reason::Net}, {netSecond, Reason::Net}});
    EXPECT_EQ(visits, expected);
    for (const HWND im : {held, named, unwatched, netSecond, netFirst}) client.Destroy(im);
  }
}

// The ignore watch beside the shield reads only the IMs it is told are new or renamed: with 220
// open, an idle tick calls nothing, and a listed sender's new IM, or one renamed to a listed
// sender, is closed in the tick that hears of it.
TEST_F(ShieldWatchTest, TheIgnoreWatchClosesAListedSendersImAmong220AndAnIdleTickCallsNothing) {
  ignoreList.Append("Pest");
  for (int i = 0; i < 200; ++i) client.DeliverImRaw(ImCaption("Handled" + std::to_string(i)), "", false);
  std::vector<HWND> friends;
  for (int i = 0; i < 20; ++i) Watch(friends.emplace_back(Deliver("Friend" + std::to_string(i), "hello")));
  IgnoreTickNow();  // reads every IM once: the shield's word counts from here
  counting.Reset();
  for (int i = 0; i < 5; ++i) IgnoreTickNow();
  EXPECT_EQ(counting.calls(), 0u);

  HWND pest = Deliver("Pest", "hi", ImCaptionForm::Spaced);
  Watch(pest);
  IgnoreTickNow();
  EXPECT_EQ(DoneTo(ImCaption("Pest", ImCaptionForm::Spaced)), Lines{practice::kClosed});
  EXPECT_FALSE(IsWindow(pest));

  client.SetText(friends[7], ImCaption("pest"));
  Renamed(friends[7]);
  counting.Reset();
  IgnoreTickNow();
  EXPECT_EQ(DoneTo(ImCaption("pest")), Lines{practice::kClosed});
  EXPECT_LE(counting.calls(), 10u) << "the renamed IM alone was read";
  for (const HWND im : friends) {
    if (im != friends[7]) {
      EXPECT_TRUE(DoneTo(im).empty());
    }
  }
}

// A window the shield saw renamed into an IM is named to both agendas, as its rename event would
// name it, once: with the net not due, the guard kills the punt it holds and the ignore watch
// closes a listed sender's at their next tick. A word further behind than the shield's ring holds
// sends the guard round every IM once, as a lost event does.
TEST_F(ShieldWatchTest, AWindowTheShieldSawRenamedIsVisitedByTheGuardAndTheIgnoreWatchAtTheirNextTick) {
  ignoreList.Append("Pest");
  std::vector<HWND> friends;
  for (int i = 0; i < 20; ++i) Watch(friends.emplace_back(Deliver("Friend" + std::to_string(i), "hello")));
  const HWND punt = client.DeliverImRaw("Notes", "Renamed: a b");
  const HWND pest = client.DeliverImRaw("Notes", "", false);
  TickRound();
  for (int tick = 0; tick < 100; ++tick) {
    counting.Reset();
    IgnoreTickNow();
    if (counting.calls() == 0) break;
  }
  ASSERT_TRUE(QuietTick());

  client.SetText(punt, ImCaption("Renamed"));
  client.SetText(pest, ImCaption("Pest"));
  report.renamed = {punt, pest};
  report.renames = 2;
  Tick();
  IgnoreTickNow();
  EXPECT_EQ(DoneTo(punt), kHandled);
  EXPECT_EQ(DoneTo(ImCaption("Pest")), Lines{practice::kClosed});
  EXPECT_TRUE(QuietTick()) << "named once";

  PuntInto(friends[3], "Friend3");
  report.renamed.assign(kLatestRenames, punt);
  report.renames += static_cast<long>(kLatestRenames) + 1;
  for (int tick = 0; tick < 10 && DoneTo(friends[3]).empty(); ++tick) Tick();
  EXPECT_EQ(DoneTo(friends[3]), kHandled) << "the punt no word told of, found by the round";
  TickRound();
  EXPECT_TRUE(QuietTick());
}

}  // namespace
}  // namespace protection
