// The guard and the ignore watch take every IM, whatever stands above it: one of the other
// caption form, a harmless one, one already handled, or one that the client opens while a tick
// is looking. Tick by tick, where the test chooses the moment.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "practice_client/practice_client.h"
#include "protection/ignore_list.h"
#include "protection_fixture.h"
#include "testing/counting_window_system.h"
#include "testing/expected_texts.h"

namespace protection {
namespace {

using practice::ClientEvent;
using practice::ImCaptionForm;
using testkit::kGuardBanner;

// The fixture with a chat room, an ignore list of its own, and the IMs the test opened.
class EveryIm : public testing::Test, public ProtectionFixture {
 protected:
  EveryIm() { client.OpenChatRoom(); }

  void Ignore() { IgnoreTick(kit, ignoreList); }
  void GuardNamed(const std::vector<HWND>& windows) {
    for (const HWND window : windows) agenda.HearNamed(window);
    GuardTick(kit, {list1, list2}, Choosing(1, 5), agenda);
  }

  // What happened to the windows with that caption, in order, their opening and the client's own
  // painting left out.
  Lines DoneTo(const std::string& caption) const {
    Lines kinds;
    for (const ClientEvent& event : client.Events()) {
      if (event.detail == caption && event.kind != practice::kImOpened && event.kind != practice::kTextPainted) {
        kinds.push_back(event.kind);
      }
    }
    return kinds;
  }
  // Closes every IM window the test opened, and forgets what happened.
  void StartAfresh() {
    for (const HWND im : opened) client.Destroy(im);
    opened.clear();
    list1.Clear();
    list2.clear();
    client.ClearEvents();
    transcriptBefore = client.ChatTranscript().size();
  }
  HWND Deliver(const std::string& sender, const std::string& message, ImCaptionForm form = ImCaptionForm::Arrow) {
    return opened.emplace_back(client.DeliverIm(sender, message, form));
  }
  Lines NewChatLines() const {
    const Lines all = client.ChatTranscript();
    return {all.begin() + static_cast<std::ptrdiff_t>(transcriptBefore), all.end()};
  }

  forms::ListBox ignoreList{form, {120, 960, 1695, 450}, {"Arial", 8.25}};
  TickAgenda agenda{TickAgenda::First::Held};
  IgnoreWatch ignoreWatch;
  std::vector<HWND> opened;
  std::size_t transcriptBefore = 0;
};

const Lines kHandled = {practice::kTextDestroyed, practice::kMinimised};

// What opens after the punt stands above it in the z-order; the first form is looked for first
// wherever it stands.
TEST_F(EveryIm, APuntIsHandledWhateverImStandsAboveIt) {
  struct Case {
    const char* what;
    ImCaptionForm puntForm;
    std::function<void()> before, after;
  };
  const auto nothing = [] {};
  const Case cases[] = {
      {"a handled IM of the first form beside a punt of the second", ImCaptionForm::Spaced,
       [&] {
         Deliver("Earlier", "a b");
         Guard();
       },
       nothing},
      {"a harmless IM of the first form above a punt of the second", ImCaptionForm::Spaced, nothing,
       [&] { Deliver("Friend", "hello"); }},
      {"a harmless IM of the same form", ImCaptionForm::Arrow, nothing, [&] { Deliver("Friend", "hello"); }},
      {"a harmless IM of the second form", ImCaptionForm::Spaced, nothing,
       [&] { Deliver("Friend", "hello", ImCaptionForm::Spaced); }},
      {"harmless IMs of both forms", ImCaptionForm::Arrow, nothing,
       [&] {
         Deliver("Friend", "hello", ImCaptionForm::Spaced);
         Deliver("Friend", "hello");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    c.before();
    list1.Clear();
    list2.clear();
    const HWND punt = Deliver("Punter", "you got punted", c.puntForm);
    c.after();
    transcriptBefore = client.ChatTranscript().size();

    Guard();

    EXPECT_EQ(DoneTo(ImCaption("Punter", c.puntForm)), kHandled);
    EXPECT_TRUE(IsIconic(punt));
    EXPECT_EQ(list2, Lines{"Punter"});
    EXPECT_EQ(NewChatLines(), (Lines{kGuardBanner, RetortTo("Punter")}));
    EXPECT_TRUE(DoneTo(ImCaption("Friend")).empty());
    EXPECT_TRUE(DoneTo(ImCaption("Friend", ImCaptionForm::Spaced)).empty());
  }
}

// The first form from the top of the z-order, then the second: the IM that opened last is on top.
TEST_F(EveryIm, OneTickHandlesEveryPuntTheFirstFormFirstAndEachFromTheTop) {
  Deliver("ArrowOld", "a b");
  Deliver("SpacedOld", "a b", ImCaptionForm::Spaced);
  Deliver("Friend", "hello");
  Deliver("ArrowNew", "a b");
  Deliver("SpacedNew", "a b", ImCaptionForm::Spaced);

  Guard();

  const Lines order = {"ArrowNew", "ArrowOld", "SpacedNew", "SpacedOld"};
  EXPECT_EQ(list2, order);
  Lines pairs;
  for (const std::string& sender : order) pairs.insert(pairs.end(), {kGuardBanner, RetortTo(sender)});
  EXPECT_EQ(NewChatLines(), pairs);
  EXPECT_TRUE(DoneTo(ImCaption("Friend")).empty());
}

// Whatever call of the tick the client opens an IM after, the tick never takes the text of one
// window for another's: no harmless IM is killed, its sender denied or answered, and the punt is
// handled once, by this tick or the next.
TEST_F(EveryIm, AnImOpenedDuringAGuardTickNeverMakesItActOnTheWrongWindow) {
  struct Case {
    const char* what;
    std::string below, belowMessage;
    std::string opening, openingMessage;
  };
  const Case cases[] = {
      {"a punt opened above a harmless IM", "Friendly", "hello", "Bad", "a b"},
      {"a harmless IM opened above a punt", "Bad", "a b", "Friendly", "hello"},
  };
  for (const Case& c : cases) {
    StartAfresh();
    Deliver(c.below, c.belowMessage);
    stepping.ActAfter(0, nullptr);
    Guard();
    const std::size_t tickCalls = stepping.calls();
    for (std::size_t call = 1; call <= tickCalls; ++call) {
      SCOPED_TRACE(std::string(c.what) + ", after call " + std::to_string(call) + " of " + std::to_string(tickCalls));
      StartAfresh();
      Deliver(c.below, c.belowMessage);
      stepping.ActAfter(call, [&] { Deliver(c.opening, c.openingMessage); });
      Guard();
      Guard();

      EXPECT_TRUE(DoneTo(ImCaption("Friendly")).empty());
      EXPECT_EQ(DoneTo(ImCaption("Bad")), kHandled);
      EXPECT_EQ(list2, Lines{"Bad"});
      EXPECT_EQ(NewChatLines(), (Lines{kGuardBanner, RetortTo("Bad")}));
    }
  }
}

// The punts of one tick are all made harmless and listed before its first post lets other ticks
// and the client in; their pairs then go out in the list's order. Named or found by the sweep alike.
TEST_F(EveryIm, ATickKillsMinimisesAndListsEveryPuntBeforeItsFirstPost) {
  for (const bool namedFirst : {false, true}) {
    SCOPED_TRACE(namedFirst ? "named by their creation" : "found by the sweep");
    StartAfresh();
    const HWND first = Deliver("First", "a b");
    Deliver("Friend", "hello");
    const HWND second = Deliver("Second", "a b", ImCaptionForm::Spaced);
    const HWND third = Deliver("Third", "a b");
    struct AtFirstPost {
      bool allMinimised = false;
      std::size_t killed = 0;
      Lines listed;
    } seen;
    stepping.insidePumps.push_back([&] {
      seen = {IsIconic(first) && IsIconic(second) && IsIconic(third), Count(practice::kTextDestroyed), list2};
    });

    if (namedFirst) {
      GuardNamed({second, first});
    } else {
      Guard();
    }

    EXPECT_TRUE(seen.allMinimised);
    EXPECT_EQ(seen.killed, 3u);
    const Lines order = namedFirst ? Lines{"Second", "First", "Third"} : Lines{"Third", "First", "Second"};
    EXPECT_EQ(seen.listed, order);
    Lines pairs;
    for (const std::string& sender : order) pairs.insert(pairs.end(), {kGuardBanner, RetortTo(sender)});
    EXPECT_EQ(NewChatLines(), pairs);
    EXPECT_TRUE(DoneTo(ImCaption("Friend")).empty());
  }
}

// Named by its own creation or its text control's, a new punt is killed after a few calls,
// however many IMs stand open beside it, before the tick lists any of them.
TEST_F(EveryIm, ANamedPuntIsKilledWithinTenCallsWhateverElseIsOpen) {
  for (int i = 0; i < 200; ++i) {
    opened.push_back(client.DeliverImRaw(ImCaption("Handled" + std::to_string(i)), "", false));
  }
  for (int i = 0; i < 20; ++i) Deliver("Friend" + std::to_string(i), "hello");
  testkit::CountingWindowSystem counting{windows};
  KillCounter counter{counting};
  clientkit::ClientKit countedKit{counter};
  for (const ImCaptionForm form : {ImCaptionForm::Arrow, ImCaptionForm::Spaced}) {
    for (const bool byControl : {false, true}) {
      SCOPED_TRACE(std::string(byControl ? "named by its control" : "named by its window") +
                   (form == ImCaptionForm::Arrow ? ", first form" : ", second form"));
      const std::string sender =
          std::string("Punter") + (byControl ? "C" : "W") + std::to_string(static_cast<int>(form));
      const HWND punt = Deliver(sender, "you got punted", form);
      TickAgenda hints(TickAgenda::First::Held);
      hints.HearNamed(byControl ? GetWindow(punt, GW_CHILD) : punt);
      counting.Reset();
      counter.callsToTheKill = 0;

      GuardTick(countedKit, {list1, list2}, Choosing(1, 5), hints);

      EXPECT_EQ(DoneTo(ImCaption(sender, form)), kHandled);
      EXPECT_GT(counter.callsToTheKill, 0u);
      EXPECT_LE(counter.callsToTheKill, 10u);
    }
  }
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(DoneTo(ImCaption("Friend" + std::to_string(i))).empty());
}

// Hands out one window under another's handle, as Wine could after the first is destroyed if
// it did not give a reused handle slot a new generation.
class ReusedHandle final : public clientkit::ForwardingWindowSystem {
 public:
  using ForwardingWindowSystem::ForwardingWindowSystem;
  HWND oldValue = nullptr;
  HWND window = nullptr;  // the window that now bears oldValue

  HWND GetWindow(HWND w, UINT relation) override { return Out(ForwardingWindowSystem::GetWindow(In(w), relation)); }
  HWND GetParent(HWND w) override { return Out(ForwardingWindowSystem::GetParent(In(w))); }
  int GetWindowTextLengthA(HWND w) override { return ForwardingWindowSystem::GetWindowTextLengthA(In(w)); }
  int GetWindowTextA(HWND w, LPSTR buffer, int maxCount) override {
    return ForwardingWindowSystem::GetWindowTextA(In(w), buffer, maxCount);
  }
  int GetClassNameA(HWND w, LPSTR buffer, int maxCount) override {
    return ForwardingWindowSystem::GetClassNameA(In(w), buffer, maxCount);
  }
  LRESULT SendMessageA(HWND w, UINT message, WPARAM wParam, LPARAM lParam) override {
    return ForwardingWindowSystem::SendMessageA(In(w), message, wParam, lParam);
  }
  BOOL SendNotifyMessageA(HWND w, UINT message, WPARAM wParam, LPARAM lParam) override {
    return ForwardingWindowSystem::SendNotifyMessageA(In(w), message, wParam, lParam);
  }
  BOOL ShowWindow(HWND w, int command) override { return ForwardingWindowSystem::ShowWindow(In(w), command); }
  BOOL ShowWindowAsync(HWND w, int command) override { return ForwardingWindowSystem::ShowWindowAsync(In(w), command); }
  BOOL SetWindowPos(HWND w, HWND after, int x, int y, int cx, int cy, UINT flags) override {
    return ForwardingWindowSystem::SetWindowPos(In(w), after, x, y, cx, cy, flags);
  }

 private:
  HWND In(HWND w) const { return w == oldValue && window != nullptr ? window : w; }
  HWND Out(HWND w) const { return w == window && window != nullptr ? oldValue : w; }
};

// Whatever the guard keeps of a named window between ticks, a handle given to a new window is
// never taken for the harmless one it belonged to: the new punt under it is killed.
TEST_F(EveryIm, AHandleReusedByANewPuntIsNeverTakenForTheHarmlessImItWas) {
  ReusedHandle reused{windows};
  clientkit::ClientKit reusingKit{reused};
  const auto tick = [&](HWND name) {
    agenda.HearNamed(name);
    GuardTick(reusingKit, {list1, list2}, Choosing(1, 5), agenda);
  };
  for (const bool byControl : {false, true}) {
    SCOPED_TRACE(byControl ? "the control's handle reused" : "the IM's handle reused");
    StartAfresh();
    reused.window = nullptr;
    const HWND harmless = client.DeliverIm("Friend", "hello");
    const HWND harmlessText = GetWindow(harmless, GW_CHILD);
    tick(byControl ? harmlessText : harmless);
    tick(byControl ? harmlessText : harmless);
    ASSERT_TRUE(DoneTo(ImCaption("Friend")).empty());

    const HWND punt = client.DeliverIm("Punter", "a b");
    if (byControl) {
      client.Destroy(harmless);
      reused.oldValue = harmlessText;
      reused.window = GetWindow(punt, GW_CHILD);
    } else {
      client.Destroy(harmless);
      reused.oldValue = harmless;
      reused.window = punt;
    }
    tick(reused.oldValue);

    EXPECT_EQ(DoneTo(ImCaption("Punter")), kHandled);
    EXPECT_EQ(list2, Lines{"Punter"});
    client.Destroy(punt);
  }
}

// A name is a hint from anyone who can post to the program: one that leads to no IM of the
// client's MDI area makes the guard act on nothing, however IM-like the window is.
TEST_F(EveryIm, ANameLeadingToNoImOfTheMdiAreaDoesNothing) {
  const HWND room = GetWindow(client.MdiArea(), GW_CHILD);
  const HWND inRoom = client.AddChild(room, "AOL Child", ImCaption("Nested"));
  client.AddChild(inRoom, "RICHCNTL", "Nested: a b");
  const HWND topLevel = client.AddTopLevel("AOL Child", ImCaption("Outside"));
  const HWND outsideText = client.AddChild(topLevel, "RICHCNTL", "Outside: a b");
  const HWND gone = client.DeliverIm("Gone", "a b");
  client.Destroy(gone);
  client.ClearEvents();
  transcriptBefore = client.ChatTranscript().size();

  GuardNamed({room, inRoom, GetWindow(inRoom, GW_CHILD), topLevel, outsideText, gone, client.MdiArea(), client.Frame(),
              form.handle(), GetDesktopWindow()});

  EXPECT_TRUE(DoneTo(ImCaption("Nested")).empty());
  EXPECT_TRUE(DoneTo(ImCaption("Outside")).empty());
  EXPECT_TRUE(list2.empty());
  EXPECT_TRUE(NewChatLines().empty());
  client.Destroy(topLevel);
}

// No event tells of a caption set after the IM opened: the watch's sweep finds it; a listed
// sender's IM named by its creation is closed by the same tick.
TEST_F(EveryIm, TheIgnoreWatchClosesAListedImWhoseCaptionChangesAfterItOpened) {
  ignoreList.Append("Pest");
  const HWND im = Deliver("Friend", "hi");
  IgnoreTick(kit, ignoreList, ignoreWatch);
  ASSERT_TRUE(DoneTo(ImCaption("Friend")).empty());

  client.SetText(im, ImCaption("Pest"));
  IgnoreTick(kit, ignoreList, ignoreWatch);
  EXPECT_EQ(DoneTo(ImCaption("Pest")), Lines{practice::kClosed});

  const HWND namedIm = Deliver("pest", "hi", ImCaptionForm::Spaced);
  ignoreWatch.agenda.HearNamed(namedIm);
  IgnoreTick(kit, ignoreList, ignoreWatch);
  EXPECT_EQ(DoneTo(ImCaption("pest", ImCaptionForm::Spaced)), Lines{practice::kClosed});
}

TEST_F(EveryIm, TheIgnoreWatchClosesEveryListedImWhateverStandsAboveIt) {
  ignoreList.Append("friend");
  ignoreList.Append("Pest");
  Deliver("Pest", "hi", ImCaptionForm::Spaced);
  Deliver("Someone", "hi");
  Deliver("pest", "hi");
  Deliver("Other", "hi", ImCaptionForm::Spaced);

  Ignore();

  EXPECT_EQ(DoneTo(ImCaption("Pest", ImCaptionForm::Spaced)), Lines{practice::kClosed});
  EXPECT_EQ(DoneTo(ImCaption("pest")), Lines{practice::kClosed});
  EXPECT_TRUE(DoneTo(ImCaption("Someone")).empty());
  EXPECT_TRUE(DoneTo(ImCaption("Other", ImCaptionForm::Spaced)).empty());
  EXPECT_EQ(ignoreList.Selected(), 1);
}

// The sender is read from the window that is closed, so an IM opened during the tick never has
// another closed in its place.
TEST_F(EveryIm, AnImOpenedDuringAnIgnoreTickNeverHasTheWrongOneClosed) {
  ignoreList.Append("Pest");
  const auto deliverFriend = [&] { Deliver("Friendly", "hi"); };
  stepping.ActAfter(0, nullptr);
  deliverFriend();
  Ignore();
  const std::size_t tickCalls = stepping.calls();
  for (std::size_t call = 1; call <= tickCalls; ++call) {
    SCOPED_TRACE("after call " + std::to_string(call) + " of " + std::to_string(tickCalls));
    StartAfresh();
    deliverFriend();
    stepping.ActAfter(call, [&] { Deliver("Pest", "hi"); });
    Ignore();
    Ignore();
    EXPECT_TRUE(DoneTo(ImCaption("Friendly")).empty());
    EXPECT_EQ(DoneTo(ImCaption("Pest")), Lines{practice::kClosed});
  }
}

// The client, closing the IM in front, brings up the window next to it in the z-order, whether
// minimised or not: a handled one there, with no text left to read, must not stop the guard.
TEST(HandledIm, StaysBehindTheImsStillToHandleWhenTheClientClosesTheOneInFront) {
  ProtectionFixture fixture;
  fixture.client.OpenChatRoom();
  const HWND waiting = fixture.client.DeliverIm("Waiting", "a b");
  const HWND friendly = fixture.client.DeliverIm("Friend", "hello");
  fixture.client.DeliverIm("First", "a b");
  fixture.Guard();  // First handled; the friend's IM, not a punt, comes to the front
  ASSERT_EQ(GetWindow(fixture.client.MdiArea(), GW_CHILD), friendly);

  fixture.client.Destroy(friendly);
  fixture.Guard();

  EXPECT_EQ(fixture.client.EventsOfKind(practice::kTextDestroyed).size(), 2u) << "the waiting punt killed";
  EXPECT_TRUE(IsIconic(waiting));
  EXPECT_EQ(fixture.list2, (Lines{"First", "Waiting"}));
}

}  // namespace
}  // namespace protection
