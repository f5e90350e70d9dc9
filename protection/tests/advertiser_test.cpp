// The chat advertiser: a post on every sixtieth tick, its message as the draw picks it.
#include <gtest/gtest.h>

#include "practice_client/practice_client.h"
#include "protection/advertiser.h"
#include "protection/settings.h"
#include "protection_fixture.h"
#include "testing/expected_texts.h"

namespace protection {
namespace {

using clientkit::ClientKit;
using testkit::kBanner;
using testkit::kPrefix;

using AdvertiserTest = ProtectionTest;

TEST_F(AdvertiserTest, TheAdvertiserPostsOnEverySixtiethTick) {
  client.SignOn("Zed");
  client.OpenChatRoom();

  Adverts(59, Choosing(6, 7));
  EXPECT_TRUE(Transcript().empty());
  EXPECT_EQ(advertTicks, 59);
  Advert(Choosing(6, 7));
  EXPECT_EQ(Transcript(), (Lines{kBanner, kPrefix + "0 have been denied!"}));
  EXPECT_EQ(advertTicks, 0);

  list1.Append("Bad Guy");
  Adverts(59, Choosing(6, 7));
  EXPECT_EQ(Transcript().size(), 2u);
  Advert(Choosing(7, 7));
  EXPECT_EQ(Transcript(), (Lines{kBanner, kPrefix + "0 have been denied!", kBanner, kPrefix + "Protecting Zed"}));
  EXPECT_EQ(advertTicks, 0);
}

TEST(AdvertMessages, TheSevenMessages) {
  const Lines expected = {
      std::string(AuthorHomePage), "$im_off? Whats That",  "Yes I can receive Ims.", "Just try and punt me!",
      "Huh? Punters? Those are?",  "12 have been denied!", "Protecting Zed"};
  for (int n = 1; n <= 7; ++n) EXPECT_EQ(AdvertMessage(n, 12, "Zed"), expected[n - 1]) << n;
  EXPECT_EQ(AdvertMessage(6, 0, ""), "0 have been denied!");
  EXPECT_EQ(AdvertMessage(7, 0, ""), "Protecting ");
}

TEST_F(AdvertiserTest, TheAdvertisedMessageFollowsTheDraw) {
  client.SignOn("Zed");
  client.OpenChatRoom();
  for (int n = 1; n <= 7; ++n) {
    Adverts(60, Choosing(n, 7));
    EXPECT_EQ(Transcript().back(), kPrefix + AdvertMessage(n, 0, "Zed")) << n;
  }
}

TEST_F(AdvertiserTest, AnUnreadableNameIsAdvertisedAsEmpty) {
  client.OpenChatRoom();
  Adverts(60, Choosing(7, 7));  // not signed on
  client.SignOn("Zed");
  client.SetFrameTitle("America Online");
  Adverts(60, Choosing(7, 7));
  EXPECT_EQ(Transcript(), (Lines{kBanner, kPrefix + "Protecting ", kBanner, kPrefix + "Protecting "}));
}

TEST_F(AdvertiserTest, WithoutAChatRoomTheCounterStillEmptiesEveryMinute) {
  Adverts(60, Choosing(1, 7));
  EXPECT_EQ(advertTicks, 0);
  Adverts(61, Choosing(1, 7));
  EXPECT_EQ(advertTicks, 1);
  EXPECT_EQ(Count(practice::kChatLine), 0u);
}

TEST_F(AdvertiserTest, TheAdvertiserGoesOnPastEveryFailingStep) {
  client.SignOn("Zed");
  client.OpenChatRoom();
  FailingWindowSystem failing{windows};
  failing.failScreenNameRead = true;
  failing.failLine = kBanner;
  ClientKit failingKit{failing};

  for (int i = 0; i < 60; ++i) AdvertTick(failingKit, advertTicks, list1, Choosing(7, 7));

  EXPECT_EQ(Transcript(), Lines{kPrefix + "Protecting "});
  EXPECT_EQ(advertTicks, 0);
}

}  // namespace
}  // namespace protection
