// The practice client killed under the program, as a crash would end the real one: while the
// program waits inside the IM switch, in the middle of a burst of punts, and while the idle bot
// presses its dialogs. Each time the program goes on: it answers its window messages and the
// member's clicks, and guards again as soon as a new client is there. No wait outlives its
// time-out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "robustness.h"
#include "testing/test_settings.h"

namespace robustness {
namespace {

using testkit::EventLine;

class ClientFaults : public RobustnessTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartClient());
    // Its waits for the client end in seconds: one of them is waited out below.
    ASSERT_NO_FATAL_FAILURE(StartProgram(testkit::ShortWaitsProgramExe()));
    ASSERT_NO_FATAL_FAILURE(Activate());
  }

  // With no client, a click on Manual shows the sign-on box at once.
  void ExpectAClickAnswered() {
    program->ClickButton("Manual");
    const std::optional<testkit::Box> box = testkit::AnswerNextBox({.processId = program->processId()});
    ASSERT_TRUE(box) << "no answer to the click";
    EXPECT_EQ(box->text, "Please sign on before using this feature.");
  }

  // A new client, and the guard, still active, takes its first punt and answers it.
  void ExpectGuardingAgainInANewClient(const std::string& sender) {
    ASSERT_NO_FATAL_FAILURE(StartClient());
    EXPECT_EQ(program->GuardButtonCaption(), "Deactivate");
    client->Do(ImCommand(sender, "you got punted"));
    ASSERT_TRUE(client->WaitForEvent(
        [&](const EventLine& e) { return e.kind == "text-destroyed" && e.detail == ImCaption(sender); }));
    ASSERT_TRUE(client->WaitForEvents("chat-line", 2));
    const std::vector<std::string> lines = ChatLines();
    EXPECT_EQ(lines[0], kGuardBanner);
    EXPECT_TRUE(IsRetortTo(lines[1], sender, PuntKind::Error)) << lines[1];
  }

  void ExpectTheProgramAnsweredThroughout() {
    EXPECT_EQ(probe->failures(), 0) << "of " << probe->probes() << " probes, sent every 100 ms";
  }
};

TEST_F(ClientFaults, KilledWhileTheProgramWaitsInsideTheImSwitch) {
  client->Do("answer-switch off");
  // Opened by hand: under Wine the program cannot read another program's menus, so its menu
  // command finds nothing and it fills the send window that is open.
  client->Do("send-im-window");
  ASSERT_TRUE(program->ChooseImMenuItem({"IMs", "Off"}));
  // The send window closed: the program now waits for the notice that will not come.
  ASSERT_TRUE(client->WaitForEvent(
      [](const EventLine& e) { return e.kind == "closed" && e.detail == "Send Instant Message"; }));
  const auto waiting = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(KillClient());

  ASSERT_NO_FATAL_FAILURE(ExpectAClickAnswered());
  ASSERT_NO_FATAL_FAILURE(ExpectGuardingAgainInANewClient("AfterTheSwitch"));

  // Once its time-out is over, the wait has ended, saying so: a notice that comes later is left alone.
  const std::optional<testkit::Box> failure =
      testkit::AnswerNextBox({.processId = program->processId()}, testkit::kShortClientWait + testkit::kPatience);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text,
            "IMs may not have been switched off: the IM to $im_off was sent, but the client's notice did not come.");
  EXPECT_GE(std::chrono::steady_clock::now() - waiting, testkit::kShortClientWait - 1s) << "the wait ended early";
  client->Do("notice");
  QuietSpell();
  EXPECT_EQ(CountOf("pressed"), 0u) << "the wait for the notice outlived its time-out";

  client->Do("send-im-window");
  ASSERT_TRUE(program->ChooseImMenuItem({"IMs", "On"}));
  EXPECT_TRUE(client->WaitForEvent([](const EventLine& e) { return e.kind == "pressed" && e.detail == "OK"; }))
      << "the IM switch works again";
  ExpectTheProgramAnsweredThroughout();
}

TEST_F(ClientFaults, KilledInTheMiddleOfABurstOfPunts) {
  const std::size_t linesBefore = ChatLines().size();
  client->Send("burst 300 300 2 you got punted");
  // Ten punts killed and the first answered: the guard is killing and posting when the client goes.
  ASSERT_TRUE(client->WaitForEvents("text-destroyed", 10));
  ASSERT_TRUE(client->WaitForEvents("chat-line", linesBefore + 2));
  ASSERT_NO_FATAL_FAILURE(KillClient());

  ASSERT_NO_FATAL_FAILURE(ExpectAClickAnswered());
  ASSERT_NO_FATAL_FAILURE(ExpectGuardingAgainInANewClient("AfterTheBurst"));
  ExpectTheProgramAnsweredThroughout();
}

TEST_F(ClientFaults, KilledWhileTheIdleBotPressesItsDialogs) {
  std::string dialogs;
  for (int i = 0; i < 50; ++i) dialogs += "modal Download Now?\nidle-prompt\nsleep 20\n";
  dialogs.pop_back();
  client->Send(dialogs);
  ASSERT_TRUE(testkit::WaitUntil([&] { return CountOf("pressed") >= 10; }));
  ASSERT_NO_FATAL_FAILURE(KillClient());

  ASSERT_NO_FATAL_FAILURE(ExpectAClickAnswered());
  ASSERT_NO_FATAL_FAILURE(ExpectGuardingAgainInANewClient("AfterTheDialogs"));
  client->Do("idle-prompt");
  EXPECT_TRUE(client->WaitForEvent([](const EventLine& e) { return e.kind == "pressed" && e.detail == "OK"; }))
      << "the idle bot presses again";
  ExpectTheProgramAnsweredThroughout();
}

}  // namespace
}  // namespace robustness
