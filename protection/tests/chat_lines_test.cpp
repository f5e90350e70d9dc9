// The fixed chat lines and their posting: byte for byte, and nowhere without a chat room.
#include <gtest/gtest.h>

#include "practice_client/practice_client.h"
#include "protection/chat_lines.h"
#include "protection_fixture.h"
#include "testing/expected_texts.h"

namespace protection {
namespace {

using testkit::kBanner;
using testkit::kPrefix;

using ChatLinesTest = ProtectionTest;

TEST(ChatLines, TheFixedLinesHaveTheirLengths) {
  EXPECT_EQ(BannerLine.size(), 28u);
  EXPECT_EQ(GuardBannerLine.size(), 29u);
  EXPECT_EQ(GuardBannerLine.back(), ' ');
  EXPECT_EQ(StartupLine.size(), 32u);
  EXPECT_EQ(ProtectingLine(""), kPrefix + "Protecting ");
}

TEST_F(ChatLinesTest, AnnounceStartupPostsTheBannerThenTheStartupLineByteForByte) {
  client.OpenChatRoom();
  AnnounceStartup(kit);
  EXPECT_EQ(Transcript(), (Lines{kBanner, kPrefix + "The best anti for Aol 95"}));
}

TEST_F(ChatLinesTest, LinesWithoutAChatRoomGoNowhereAndTheCallerGoesOn) {
  AnnounceStartup(kit);
  AnnounceActivation(kit, "Zed");
  EXPECT_TRUE(Transcript().empty());
  EXPECT_EQ(Count(practice::kChatLine), 0u);
}

}  // namespace
}  // namespace protection
