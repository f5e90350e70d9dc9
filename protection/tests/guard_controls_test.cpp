// The main window's clicks and ticks: activation, the manual kill, the count label, and the
// sign-on box that every click acting on the client shows while signed off.
#include <gtest/gtest.h>

#include <functional>

#include "practice_client/practice_client.h"
#include "protection/guard_controls.h"
#include "protection/idle_bot.h"
#include "protection/im_switch.h"
#include "protection_fixture.h"
#include "testing/box_answerer.h"
#include "testing/expected_texts.h"

namespace protection {
namespace {

using clientkit::ClientKit;
using testkit::kGuardBanner;
using testkit::kPrefix;

constexpr char kSignOnPrompt[] = "Please sign on before using this feature.";

using GuardControlsTest = ProtectionTest;

TEST_F(GuardControlsTest, ActivationAnnouncesThenStartsTheGuardAndDeactivationStopsItQuietly) {
  client.SignOn("Zed");
  client.OpenChatRoom();

  ToggleGuard(kit, ssCommand1, timer1);
  EXPECT_EQ(ssCommand1.Caption(), "Deactivate");
  EXPECT_TRUE(timer1.Enabled());
  EXPECT_EQ(Transcript(), (Lines{kGuardBanner, kPrefix + "Protecting Zed"}));

  ToggleGuard(kit, ssCommand1, timer1);
  EXPECT_EQ(ssCommand1.Caption(), "Activate");
  EXPECT_FALSE(timer1.Enabled());
  EXPECT_EQ(Transcript().size(), 2u) << "nothing is posted on deactivation";
}

TEST_F(GuardControlsTest, ActivationWithoutAReadableNameProtectsAnEmptyName) {
  client.OpenChatRoom();
  const std::function<void()> unreadable[] = {
      [&] { client.SignOnCaption("Welcome, Zed"); },
      [&] {
        client.SignOn("Zed");
        client.SetFrameTitle("America Online");
      },
  };
  for (const auto& makeNameUnreadable : unreadable) {
    makeNameUnreadable();
    ssCommand1.SetCaption("Activate");
    timer1.SetEnabled(false);
    ToggleGuard(kit, ssCommand1, timer1);
    EXPECT_EQ(Transcript().back(), kPrefix + "Protecting ");
    EXPECT_TRUE(timer1.Enabled());
  }
}

TEST_F(GuardControlsTest, ActivationGoesOnPastEveryFailingStep) {
  client.SignOn("Zed");
  client.OpenChatRoom();
  FailingWindowSystem failing{windows};
  failing.failScreenNameRead = true;
  failing.failLine = kGuardBanner;
  ClientKit failingKit{failing};

  ToggleGuard(failingKit, ssCommand1, timer1);

  EXPECT_EQ(ssCommand1.Caption(), "Deactivate");
  EXPECT_EQ(Transcript(), Lines{kPrefix + "Protecting "});
  EXPECT_TRUE(timer1.Enabled());
}

TEST_F(GuardControlsTest, ManualKillKillsTheOpenImsTextAndNothingElse) {
  client.OpenChatRoom();
  client.SignOn("Zed");
  client.ClearEvents();
  ManualKill(kit);
  EXPECT_TRUE(ActedOn().empty()) << "no IM open: nothing happens";

  HWND im = client.DeliverIm("Someone", "a b");
  ManualKill(kit);
  EXPECT_EQ(KindsFor(im, ">Instant Message From: Someone"), (Lines{practice::kImOpened, practice::kTextDestroyed}));
  EXPECT_TRUE(IsWindow(im));
  EXPECT_FALSE(IsIconic(im));
  EXPECT_EQ(list1.Count(), 0);
  EXPECT_TRUE(Transcript().empty());
}

TEST_F(GuardControlsTest, TheCountLabelShowsHowManyAreDenied) {
  DeniedCountTick(list1, label2);
  EXPECT_EQ(label2.Caption(), "0");
  for (int i = 0; i < 12; ++i) list1.Append("name" + std::to_string(i));
  DeniedCountTick(list1, label2);
  EXPECT_EQ(label2.Caption(), "12");
}

// Signed off, every click that acts on the client shows the sign-on box and changes nothing.
TEST_F(GuardControlsTest, SignedOffEveryActingClickOnlyShowsTheSignOnBox) {
  HWND im = client.DeliverIm("Someone", "a b");
  HWND modal = client.RaiseModal("File Transfer", {"Receiving"});
  struct Case {
    const char* name;
    std::function<void()> click;
    std::function<void()> prepare = [] {};
  };
  const auto activeGuard = [&] {
    ssCommand1.SetCaption("Deactivate");
    timer1.SetEnabled(true);
  };
  const Case cases[] = {
      {"Activate", [&] { ToggleGuard(kit, ssCommand1, timer1); }},
      {"Deactivate", [&] { ToggleGuard(kit, ssCommand1, timer1); }, activeGuard},
      {"Manual", [&] { ManualKill(kit); }},
      {"Idle Bot", [&] { ToggleIdleBot(kit, idlebot, timer3); }},
      {"IMs Off", [&] { ImsOff(kit); }},
      {"IMs On", [&] { ImsOn(kit); }},
      {"Upchat On", [&] { UpchatOn(kit); }},
      {"Upchat Off", [&] { UpchatOff(kit); }},
  };
  for (const Case& c : cases) {
    c.prepare();
    client.ClearEvents();
    const std::string captionBefore = ssCommand1.Caption();
    const bool guardBefore = timer1.Enabled();
    testkit::BoxAnswerer answerer;

    c.click();

    const std::vector<testkit::Box> boxes = answerer.Seen();
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0].text, kSignOnPrompt) << c.name;
    EXPECT_EQ(boxes[0].title, "Online") << c.name;
    EXPECT_EQ(boxes[0].icon, static_cast<UINT>(MB_ICONINFORMATION)) << c.name;
    EXPECT_EQ(boxes[0].buttons, Lines{"OK"}) << c.name;
    EXPECT_TRUE(ActedOn().empty()) << c.name << ": the client was acted on";
    EXPECT_EQ(ssCommand1.Caption(), captionBefore) << c.name;
    EXPECT_EQ(timer1.Enabled(), guardBefore) << c.name;
    EXPECT_TRUE(idlebot.Checked()) << c.name;
    EXPECT_TRUE(timer3.Enabled()) << c.name;
  }
  EXPECT_TRUE(IsWindow(im) && IsWindowVisible(modal));
  EXPECT_TRUE(Transcript().empty());
}

}  // namespace
}  // namespace protection
