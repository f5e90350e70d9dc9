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

TEST_F(PuntGuardTest, AGuardTickAbandonsTheRestWhenAStepFails) {
  client.OpenChatRoom();
  FailingWindowSystem failing{windows};
  failing.failShowWindow = true;
  ClientKit failingKit{failing};
  client.DeliverIm("Bad Guy", "a b");

  EXPECT_ANY_THROW(GuardTick(failingKit, {list1, list2}, Choosing(1, 5)));

  EXPECT_EQ(Count(practice::kTextDestroyed), 1u);
  EXPECT_EQ(list1.Count(), 0);
  EXPECT_TRUE(list2.empty());
  EXPECT_TRUE(Transcript().empty());
}

}  // namespace
}  // namespace protection
