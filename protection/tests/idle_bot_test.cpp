// The idle bot: the idle prompt's OK pressed, stray modals dismissed, exempt ones left alone.
#include <gtest/gtest.h>

#include "practice_client/practice_client.h"
#include "protection/idle_bot.h"
#include "protection_fixture.h"
#include "testing/message_sequences.h"

namespace protection {
namespace {

using practice::ClientEvent;

using IdleBotTest = ProtectionTest;

TEST_F(IdleBotTest, TheIdlePromptsOkIsPressedOnEveryTickWhileItStays) {
  client.ClearEvents();
  IdleTick(kit);
  EXPECT_TRUE(ActedOn().empty()) << "nothing open: nothing happens";

  // A prompt that the client is slow to take down.
  HWND stubborn = client.AddTopLevel("_AOL_Palette", "America Online Timer");
  client.AddChild(stubborn, "_AOL_Static", "You have been idle.");
  HWND ok = client.AddChild(stubborn, "_AOL_Button", "OK");
  for (int tick = 0; tick < 3; ++tick) IdleTick(kit);
  EXPECT_TRUE(testkit::ReceivedExactly(client.MessagesOf(ok), testkit::Repeated(testkit::kSpaceKeyPress, 3)));
  client.Destroy(stubborn);

  HWND prompt = client.RaiseIdlePrompt();
  IdleTick(kit);
  EXPECT_FALSE(IsWindow(prompt));
}

TEST_F(IdleBotTest, TheIdleBotLeavesFavoritePlacesAndFileTransfersAndDismissesOtherModals) {
  struct Case {
    std::string title;
    std::vector<std::string> children;
    bool exempt;
  };
  const Case cases[] = {
      {"Favorites", {"Favorite Places"}, true},
      {"Favorites", {"FAVORITE PLACES of mine"}, true},
      {"Transfer", {"File Transfer - 2 of 5"}, true},
      {"Transfer", {"File Transfer "}, true},
      {"Transfer", {"Receiving", "file transfer x"}, true},
      {"Transfer", {"File Transfer"}, false},
      {"File Transfer - 2 of 5", {"Receiving"}, false},
      {"Notice", {"Your mail has been sent."}, false},
      {"Notice", {}, false},
  };
  for (const Case& c : cases) {
    client.ClearEvents();
    HWND modal = client.RaiseModal(c.title, c.children, 2);
    IdleTick(kit);
    if (c.exempt) {
      EXPECT_EQ(Count(practice::kPressed), 0u) << c.title;
      EXPECT_TRUE(IsWindow(modal)) << c.title;
    } else {
      const std::vector<ClientEvent> presses = client.EventsOfKind(practice::kPressed);
      ASSERT_EQ(presses.size(), 1u) << c.title;
      EXPECT_EQ(presses[0].detail, "OK") << "the first button, for " << c.title;
      EXPECT_FALSE(IsWindow(modal)) << c.title;
    }
    client.Destroy(modal);
  }
}

TEST_F(IdleBotTest, AModalIsPressedOnEveryTickWhileItStaysAndOneWithoutButtonsNever) {
  HWND bare = client.RaiseModal("Notice", {"Nothing to press"}, 0);
  IdleTick(kit);
  EXPECT_EQ(Count(practice::kPressed), 0u);
  client.Destroy(bare);

  HWND stubborn = client.AddTopLevel("_AOL_Modal", "Stuck");
  client.AddChild(stubborn, "_AOL_Button", "Retry");
  for (int tick = 0; tick < 3; ++tick) IdleTick(kit);
  EXPECT_EQ(Count(practice::kPressed), 3u);
}

TEST_F(IdleBotTest, ToggleIdleBotChangesTheMarkAndTheTimerTogether) {
  client.SignOn("Zed");
  ToggleIdleBot(kit, idlebot, timer3);
  EXPECT_FALSE(idlebot.Checked());
  EXPECT_FALSE(timer3.Enabled());
  ToggleIdleBot(kit, idlebot, timer3);
  EXPECT_TRUE(idlebot.Checked());
  EXPECT_TRUE(timer3.Enabled());
}

}  // namespace
}  // namespace protection
