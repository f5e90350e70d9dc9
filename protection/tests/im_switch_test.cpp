// The IM switch and Upchat: one IM to the switch command with its notice confirmed, and the
// transfer modal hidden while the frame is asked for the focus.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "practice_client/practice_client.h"
#include "protection/im_switch.h"
#include "protection_fixture.h"
#include "testing/box_answerer.h"

namespace protection {
namespace {

using clientkit::ClientKit;
using practice::ClientEvent;

using namespace std::chrono_literals;

// Keeps the windows that were asked for the keyboard focus: the client runs on another thread,
// where a focus request from ours does not move its focus.
class FocusRecorder final : public clientkit::ForwardingWindowSystem {
 public:
  using ForwardingWindowSystem::ForwardingWindowSystem;
  std::vector<HWND> asked;
  HWND SetFocus(HWND window) override {
    asked.push_back(window);
    return ForwardingWindowSystem::SetFocus(window);
  }
};

using ImSwitchTest = ProtectionTest;

TEST_F(ImSwitchTest, TheImSwitchSendsOneImToTheCommandAndConfirmsTheNotice) {
  client.SignOn("Zed");
  struct Case {
    std::function<void(ClientKit&)> handler;
    std::string recipient;
  };
  const Case cases[] = {{ImsOff, "$im_off"}, {ImsOn, "$im_on"}};
  for (const Case& c : cases) {
    client.ClearEvents();
    c.handler(kit);

    const std::vector<ClientEvent> sent = client.EventsOfKind(practice::kImSent);
    ASSERT_EQ(sent.size(), 1u) << c.recipient;
    EXPECT_EQ(sent[0].detail, c.recipient + "\tThis anti kicks ass!");
    const std::vector<ClientEvent> presses = client.EventsOfKind(practice::kPressed);
    ASSERT_EQ(presses.size(), 1u) << c.recipient;
    EXPECT_EQ(presses[0].detail, "OK");
    EXPECT_GT(presses[0].micros, sent[0].micros) << "the notice is confirmed after the send";
    EXPECT_EQ(FindWindowA("#32770", "America Online"), nullptr) << "the notice is gone";
    EXPECT_EQ(kit.ChildWithCaption(client.MdiArea(), "Send Instant Message"), nullptr) << "the send window is closed";
  }
}

// Reads no menu, as the program under Wine cannot read another process's: the send window
// opens only if the member has opened it.
class MenuBlind final : public clientkit::ForwardingWindowSystem {
 public:
  using ForwardingWindowSystem::ForwardingWindowSystem;
  int GetMenuItemCount(HMENU /*menu*/) override { return -1; }
};

struct SwitchCase {
  std::function<void(ClientKit&)> handler;
  std::string command;
  std::string state;
};
const SwitchCase kSwitches[] = {{ImsOff, "$im_off", "off"}, {ImsOn, "$im_on", "on"}};

TEST_F(ImSwitchTest, TheImSwitchSaysSoWhenTheClientNeverAnswersAndConfirmsNothing) {
  client.SignOn("Zed");
  client.SetAnswerImSwitch(false);
  ClientKit impatientKit{windows, {.timeout = 200ms}};
  for (const SwitchCase& c : kSwitches) {
    client.ClearEvents();
    testkit::BoxAnswerer answerer;

    c.handler(impatientKit);

    EXPECT_EQ(Count(practice::kImSent), 1u) << c.command;
    EXPECT_EQ(Count(practice::kPressed), 0u) << c.command;
    const std::vector<testkit::Box> boxes = answerer.Seen();
    ASSERT_EQ(boxes.size(), 1u) << c.command;
    EXPECT_EQ(boxes[0].text, "IMs may not have been switched " + c.state + ": the IM to " + c.command +
                                 " was sent, but the client's notice did not come.");
    EXPECT_EQ(boxes[0].icon, static_cast<UINT>(MB_ICONWARNING));
  }
}

TEST_F(ImSwitchTest, WithoutTheSendWindowTheSwitchSaysSoAndLeavesAnyNoticeAlone) {
  client.SignOn("Zed");
  MenuBlind blind{windows};
  ClientKit blindKit{blind, {.timeout = 200ms}};
  for (const SwitchCase& c : kSwitches) {
    // A notice of the client's that has nothing to do with the switch.
    const HWND notice = client.RaiseNotice();
    client.ClearEvents();
    testkit::BoxAnswerer answerer;

    c.handler(blindKit);

    EXPECT_EQ(Count(practice::kImSent), 0u) << c.command;
    EXPECT_EQ(Count(practice::kPressed), 0u) << c.command << ": the notice's wait was not skipped";
    EXPECT_TRUE(IsWindow(notice));
    const std::vector<testkit::Box> boxes = answerer.Seen();
    ASSERT_EQ(boxes.size(), 1u) << c.command;
    EXPECT_EQ(boxes[0].text, "IMs were not switched " + c.state +
                                 ": the client's Send Instant Message window did not open, so no IM was sent to " +
                                 c.command + ".");
    client.Destroy(notice);
  }
}

TEST_F(ImSwitchTest, UpchatHidesTheModalAndAsksFocusForTheFrameThenShowsItAgain) {
  client.SignOn("Zed");
  HWND transfer = client.RaiseModal("File Transfer", {"File Transfer - 30%"});
  FocusRecorder focus{windows};
  ClientKit focusKit{focus};
  client.ClearEvents();

  UpchatOn(focusKit);
  EXPECT_FALSE(IsWindowVisible(transfer));
  EXPECT_EQ(KindsFor(transfer, "File Transfer"), (Lines{practice::kMinimised, practice::kHidden}));
  EXPECT_EQ(focus.asked, std::vector{client.Frame()});

  client.ClearEvents();
  UpchatOff(focusKit);
  EXPECT_TRUE(IsWindowVisible(transfer));
  EXPECT_FALSE(IsIconic(transfer));
  EXPECT_EQ(Count(practice::kShown), 1u);

  client.ClearEvents();
  UpchatOff(focusKit);
  EXPECT_TRUE(ActedOn().empty()) << "a second Off changes nothing";
  EXPECT_EQ(focus.asked.size(), 1u) << "only On asks for the focus";
}

TEST_F(ImSwitchTest, UpchatWithoutAModalOnlyAsksFocusForTheFrame) {
  client.SignOn("Zed");
  FocusRecorder focus{windows};
  ClientKit focusKit{focus};
  client.ClearEvents();
  UpchatOn(focusKit);
  UpchatOff(focusKit);
  EXPECT_TRUE(ActedOn().empty());
  EXPECT_EQ(focus.asked, std::vector{client.Frame()});
}

}  // namespace
}  // namespace protection
