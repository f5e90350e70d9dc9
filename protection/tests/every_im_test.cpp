// The guard and the ignore watch take every IM, whatever stands above it: one of the other
// caption form, a harmless one, one already handled, or one that the client opens while a tick
// is looking. Tick by tick, where the test chooses the moment.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "ignore_list.h"
#include "practice_client.h"
#include "protection_bench.h"

namespace protection {
namespace {

using expected::kGuardBanner;
using practice::ClientEvent;
using practice::ImCaptionForm;

// The bench with a chat room, an ignore list of its own, and the IMs the test opened.
class EveryIm : public testing::Test, public ProtectionBench {
 protected:
  EveryIm() { client.OpenChatRoom(); }

  void Ignore() { IgnoreTick(kit, ignoreList); }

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
  ProtectionBench bench;
  bench.client.OpenChatRoom();
  const HWND waiting = bench.client.DeliverIm("Waiting", "a b");
  const HWND friendly = bench.client.DeliverIm("Friend", "hello");
  bench.client.DeliverIm("First", "a b");
  bench.Guard();  // First handled; the friend's IM, not a punt, comes to the front
  ASSERT_EQ(GetWindow(bench.client.MdiArea(), GW_CHILD), friendly);

  bench.client.Destroy(friendly);
  bench.Guard();

  EXPECT_EQ(bench.client.EventsOfKind(practice::kTextDestroyed).size(), 2u) << "the waiting punt killed";
  EXPECT_TRUE(IsIconic(waiting));
  EXPECT_EQ(bench.list2, (Lines{"First", "Waiting"}));
}

}  // namespace
}  // namespace protection
