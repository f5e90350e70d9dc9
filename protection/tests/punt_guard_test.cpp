// The punt guard, tick by tick against the practice client's IM windows: what it takes for a
// punt, what it does to the IM, whom it denies and what it posts.
#include <gtest/gtest.h>

#include <optional>

#include "clienttext/text.h"
#include "practice_client/practice_client.h"
#include "protection/punt_guard.h"
#include "protection/settings.h"
#include "protection_fixture.h"
#include "testing/expected_texts.h"

namespace protection {
namespace {

using clientkit::ClientKit;
using testkit::kGuardBanner;
using testkit::kPrefix;

using PuntGuardTest = ProtectionTest;

TEST(PuntPatterns, TheFirstMatchingPatternDecidesAndLetterCaseMatters) {
  const std::string site(SiteSignature);
  const std::string otherCase = clienttext::UpperCase(site);
  struct Case {
    std::string message;
    std::optional<PuntKind> kind;
  };
  const Case cases[] = {
      {"see " + site + " now", PuntKind::SignaturePunt},
      {site, PuntKind::SignaturePunt},
      {otherCase, std::nullopt},
      {"see " + otherCase, PuntKind::ErrorPunt},
      {"Chr(13)", PuntKind::ErrorPunt},
      {"Chr(32)", PuntKind::ErrorPunt},
      {"chr(13)", std::nullopt},
      {"one\rline", std::nullopt},
      {"tab\there", std::nullopt},
      {" ", PuntKind::ErrorPunt},
      {"hello", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyPunt(c.message), c.kind) << "message: " << c.message;
}

TEST_F(PuntGuardTest, ADetectionDeniesTheSenderAndPostsTheBannerThenARetort) {
  client.OpenChatRoom();
  const std::string caption = ">Instant Message From: Bad Guy";
  HWND im = client.DeliverIm("Bad Guy", "you are punted");

  Guard(Choosing(2, 5));

  EXPECT_EQ(Items(list1), Lines{"Bad Guy"});
  EXPECT_EQ(list2, Lines{"Bad Guy"});
  EXPECT_EQ(Transcript(), (Lines{kGuardBanner, kPrefix + "Bad Guy, You're Im was blank!"}));
  EXPECT_EQ(KindsFor(im, caption), (Lines{practice::kImOpened, practice::kTextDestroyed, practice::kMinimised}));
  EXPECT_TRUE(IsWindow(im)) << "the guard leaves the IM open";
}

TEST_F(PuntGuardTest, EachPuntKindRetortsFromItsOwnTable) {
  client.OpenChatRoom();
  const std::string site(SiteSignature);
  const std::string shown(SiteSignatureShown);
  struct Case {
    std::string message;
    int n;
    std::string reply;
  };
  const Case cases[] = {
      {"get " + site, 1, ", " + shown + "?  Is that ur WWW."},
      {site + "/x y", 2, ", " + shown + "; Nice site!"},
      {"at" + site, 3, ", " + shown + ", Thanx for the link."},
      {"go " + site, 4, ", Your punter is lame."},
      {site + " ", 5, ", So thats a 2.5 punt!  Thats weak."},
      {"a b", 1, ", Error Punt?  Whats that."},
      {"Chr(13)", 2, ", You're Im was blank!"},
      {"xChr(32)x", 3, ", My Grandmother made that Error Punt."},
      {"a  b", 4, ", Your punter is lame."},
      {" ", 5, ", So thats an error punt!  Thats weak."},
  };
  int punter = 0;
  for (const Case& c : cases) {
    const std::string sender = "Punter" + std::to_string(++punter);
    HWND im = client.DeliverIm(sender, c.message);
    Guard(Choosing(c.n, 5));
    EXPECT_EQ(Transcript().back(), kPrefix + sender + c.reply) << "message: " << c.message;
    client.Destroy(im);
  }
}

TEST_F(PuntGuardTest, AMessageThatIsNoPuntLeavesTheImUntouched) {
  client.OpenChatRoom();
  const std::string otherCase = clienttext::UpperCase(SiteSignature);
  for (const std::string message : {"hello", "", "one\rline", "Chr(13", otherCase.c_str()}) {
    client.ClearEvents();
    HWND im = client.DeliverIm("Friend", message);
    Guard();
    EXPECT_EQ(ActedOn().size(), 1u) << "only the IM's opening, for message: " << message;
    EXPECT_EQ(list1.Count(), 0);
    EXPECT_TRUE(Transcript().empty());
    client.Destroy(im);
  }
}

// The IM is made harmless first in every case; only the recording and the posts are spared.
TEST_F(PuntGuardTest, SendersThatAreNoNameOrAlreadyDeniedAreKilledButNotRecorded) {
  client.OpenChatRoom();
  HWND first = client.DeliverIm("Bad Guy", "a b");
  Guard();
  client.Destroy(first);
  ASSERT_EQ(Items(list1), Lines{"Bad Guy"});
  const Lines postedByTheFirst = Transcript();

  struct Case {
    std::string caption;
    std::string controlText;
  };
  const Case cases[] = {
      {">Instant Message From:Untitled", "ntitled: a b"},  // the sender rule leaves "ntitled"
      {">Instant Message From:", ": a b"},
      {">Instant Message From: ", ": a b"},
      {">Instant Message From: bad guy", "bad guy: a b"},
      {">Instant Message From: BAD GUY", "BAD GUY: a b"},
      {">Instant Message From:   Bad Guy  ", "  Bad Guy  : a b"},
      {"  Instant Message From: bAD gUY", "bAD gUY: a b"},
  };
  for (const Case& c : cases) {
    HWND im = client.DeliverImRaw(c.caption, c.controlText);
    Guard();
    EXPECT_EQ(KindsFor(im, c.caption), (Lines{practice::kImOpened, practice::kTextDestroyed, practice::kMinimised}))
        << c.caption;
    client.Destroy(im);
  }
  EXPECT_EQ(Items(list1), Lines{"Bad Guy"});
  EXPECT_EQ(list2, Lines{"Bad Guy"});
  EXPECT_EQ(Transcript(), postedByTheFirst);
}

TEST_F(PuntGuardTest, NamesThatDifferInsideOrByOtherBlanksAreNew) {
  for (const std::string sender : {"Bad Guy", "Bad  Guy", "Bad Guy2", "\tBad Guy"}) {
    HWND im = client.DeliverIm(sender, "a b");
    Guard();
    client.Destroy(im);
  }
  EXPECT_EQ(Items(list1), (Lines{"Bad Guy", "Bad  Guy", "Bad Guy2", "\tBad Guy"}));
  EXPECT_EQ(list2, Items(list1));
}

TEST_F(PuntGuardTest, WithoutAChatRoomTheGuardStillKillsAndRecords) {
  HWND im = client.DeliverIm("Quiet", "a b", practice::ImCaptionForm::Spaced);
  Guard();
  EXPECT_EQ(Items(list1), Lines{"Quiet"});
  EXPECT_EQ(Count(practice::kTextDestroyed), 1u);
  EXPECT_TRUE(IsIconic(im));
  EXPECT_TRUE(Transcript().empty());
}

// A step that fails abandons the rest of the tick: a punt whose minimise fails is killed but not
// listed or answered. What the tick had listed before the failure is still announced.
TEST_F(PuntGuardTest, AGuardTickThatFailsAbandonsTheRestAndStillAnnouncesWhatItListed) {
  client.OpenChatRoom();
  FailingWindowSystem failing{windows};
  ClientKit failingKit{failing};
  const HWND unread = client.DeliverIm("Other Guy", "a b");
  const HWND killed = client.DeliverIm("Bad Guy", "a b");  // on top: read first
  failing.failTextOf = FindWindowExA(unread, nullptr, "RICHCNTL", nullptr);

  EXPECT_ANY_THROW(GuardTick(failingKit, {list1, list2}, Choosing(1, 5), guardAgenda));
  EXPECT_EQ(Count(practice::kTextDestroyed), 1u);
  EXPECT_TRUE(IsIconic(killed));
  EXPECT_EQ(Items(list1), Lines{"Bad Guy"});
  const Lines badGuysPair{kGuardBanner, kPrefix + "Bad Guy, Error Punt?  Whats that."};
  EXPECT_EQ(Transcript(), badGuysPair);

  failing.failTextOf = nullptr;
  failing.failShowOf = unread;
  const HWND listed = client.DeliverIm("New Guy", "a b");
  EXPECT_ANY_THROW(GuardTick(failingKit, {list1, list2}, Choosing(1, 5), guardAgenda));
  EXPECT_EQ(Count(practice::kTextDestroyed), 3u);
  EXPECT_TRUE(IsIconic(listed));
  EXPECT_FALSE(IsIconic(unread));
  EXPECT_EQ(Items(list1), (Lines{"Bad Guy", "New Guy"}));
  EXPECT_EQ(list2, Items(list1));
  const Lines allPosted{badGuysPair[0], badGuysPair[1], kGuardBanner, kPrefix + "New Guy, Error Punt?  Whats that."};
  EXPECT_EQ(Transcript(), allPosted);

  Guard();
  EXPECT_EQ(Items(list1), (Lines{"Bad Guy", "New Guy"})) << "a killed IM is no punt for the next tick";
  EXPECT_EQ(Transcript(), allPosted);
}

// The close is sent without waiting for the client: one it never carries out leaves the punt's
// text in place, and the next tick finds it there and closes it again, denying no one twice.
TEST_F(PuntGuardTest, AKillTheClientDidNotCarryOutIsDoneAgainAtTheNextTick) {
  class ClosesDropped final : public clientkit::ForwardingWindowSystem {
   public:
    using ForwardingWindowSystem::ForwardingWindowSystem;
    int dropped = 0;
    BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_CLOSE && dropped-- > 0) return TRUE;
      return ForwardingWindowSystem::SendNotifyMessageA(window, message, wParam, lParam);
    }
  };
  client.OpenChatRoom();
  ClosesDropped dropping{windows};
  dropping.dropped = 1;
  ClientKit droppingKit{dropping};
  const HWND im = client.DeliverIm("Bad Guy", "a b");
  const Lines pair{kGuardBanner, kPrefix + "Bad Guy, Error Punt?  Whats that."};

  GuardTick(droppingKit, {list1, list2}, Choosing(1, 5), guardAgenda);
  EXPECT_EQ(Count(practice::kTextDestroyed), 0u);
  EXPECT_NE(FindWindowExA(im, nullptr, "RICHCNTL", nullptr), nullptr);
  EXPECT_EQ(Transcript(), pair);

  GuardTick(droppingKit, {list1, list2}, Choosing(1, 5), guardAgenda);
  EXPECT_EQ(Count(practice::kTextDestroyed), 1u) << "closed again, and done by the tick's end";
  EXPECT_TRUE(IsIconic(im));
  EXPECT_EQ(Items(list1), Lines{"Bad Guy"});
  EXPECT_EQ(Transcript(), pair);
}

// Beyond a tick's first few punts, minimising waits for the kills; one that fails then is retried
// at the next tick and takes nothing back from the denials.
TEST_F(PuntGuardTest, AFailingMinimiseBeyondATicksFirstPuntsIsRetriedAndDeniesAll) {
  client.OpenChatRoom();
  FailingWindowSystem failing{windows};
  ClientKit failingKit{failing};
  const HWND last = client.DeliverIm("Punter0", "a b");  // at the bottom: visited last
  for (int i = 1; i <= 5; ++i) client.DeliverIm("Punter" + std::to_string(i), "a b");
  failing.failShowOf = last;

  EXPECT_ANY_THROW(GuardTick(failingKit, {list1, list2}, Choosing(1, 5), guardAgenda));
  EXPECT_EQ(Count(practice::kTextDestroyed), 6u);
  EXPECT_EQ(list2.size(), 6u);
  EXPECT_EQ(Transcript().size(), 12u) << "every denied sender is answered";
  EXPECT_FALSE(IsIconic(last));
  Guard();
  EXPECT_TRUE(IsIconic(last));
  EXPECT_EQ(Count(practice::kMinimised), 6u);
}

// By the tick's first post its punt is done with, whether the tick runs by itself or inside
// another post's pump: killed, then minimised, then answered.
TEST_F(PuntGuardTest, ASinglePuntIsMinimisedBeforeItsFirstLineIsPosted) {
  client.OpenChatRoom();
  for (const bool insideAPost : {false, true}) {
    SCOPED_TRACE(insideAPost ? "inside the advertiser's post" : "by itself");
    const std::string sender = insideAPost ? "Second Guy" : "Bad Guy";
    const std::string caption = ImCaption(sender);
    client.ClearEvents();
    const HWND im = client.DeliverIm(sender, "a b");
    if (insideAPost) {
      stepping.insidePumps.push_back([&] { Guard(); });
      advertTicks = 59;  // so that this tick is the 60th, which posts
      Advert(Choosing(4, 7));
    } else {
      Guard();
    }
    Lines seen;
    for (const practice::ClientEvent& event : ActedOn()) {
      const bool itsLine = event.detail == kGuardBanner || event.detail == RetortTo(sender);
      if (event.window == im || event.detail == caption || (event.kind == practice::kChatLine && itsLine))
        seen.push_back(event.kind);
    }
    EXPECT_EQ(seen, (Lines{practice::kImOpened, practice::kTextDestroyed, practice::kMinimised, practice::kChatLine,
                           practice::kChatLine}));
    client.Destroy(im);
  }
}

}  // namespace
}  // namespace protection
