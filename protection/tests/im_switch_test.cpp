// The IM switch and Upchat: one IM to the switch command with its notice confirmed, and the
// transfer modal hidden while the frame is asked for the focus.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "im_switch.h"
#include "practice_client.h"
#include "protection_bench.h"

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

TEST_F(ProtectionTest, TheImSwitchSendsOneImToTheCommandAndConfirmsTheNotice) {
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

TEST_F(ProtectionTest, TheImSwitchGivesUpWhenTheClientNeverAnswers) {
  client.SignOn("Zed");
  client.SetAnswerImSwitch(false);
  ClientKit impatientKit{windows, {.timeout = 200ms}};

  ImsOff(impatientKit);

  EXPECT_EQ(Count(practice::kImSent), 1u);
  EXPECT_EQ(Count(practice::kPressed), 0u);
}

TEST_F(ProtectionTest, UpchatHidesTheModalAndAsksFocusForTheFrameThenShowsItAgain) {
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

TEST_F(ProtectionTest, UpchatWithoutAModalOnlyAsksFocusForTheFrame) {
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
