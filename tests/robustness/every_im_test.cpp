// The guard takes every IM, whatever stands above it, end to end: a punt of the second caption
// form beside a handled IM of the first, and a punt with a harmless IM opened above it in the
// same step of the client. The same tick by tick, where the test chooses the moment, is in the
// protection tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "robustness.h"

namespace robustness {
namespace {

using Lines = std::vector<std::string>;

class EveryImEndToEnd : public RobustnessTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartClient());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(Activate());
    linesBefore = ChatLines().size();
  }
  bool Killed(const std::string& caption) const {
    return client
        ->WaitForEvent([&](const testkit::EventLine& e) { return e.kind == "text-destroyed" && e.detail == caption; })
        .has_value();
  }
  Lines Touched(const std::string& caption) const {
    Lines kinds;
    for (const testkit::EventLine& event : client->Events()) {
      if (event.detail == caption && event.kind != "im-opened" && event.kind != "text-painted") {
        kinds.push_back(event.kind);
      }
    }
    return kinds;
  }

  std::size_t linesBefore = 0;
};

TEST_F(EveryImEndToEnd, APuntOfTheSecondFormIsKilledWhileAHandledImOfTheFirstStaysOpen) {
  client->Send(ImCommand("First", "you got punted"));
  ASSERT_TRUE(Killed(ImCaption("First")));
  client->Send(ImCommand("Second", "you got punted", ImCaptionForm::Spaced));
  ASSERT_TRUE(Killed(ImCaption("Second", ImCaptionForm::Spaced)));
  QuietSpell();

  EXPECT_EQ(Touched(ImCaption("First")), (Lines{"text-destroyed", "minimised"}));
  EXPECT_EQ(Touched(ImCaption("Second", ImCaptionForm::Spaced)), (Lines{"text-destroyed", "minimised"}));
  EXPECT_EQ(program->DeniedNames(), (Lines{"First", "Second"}));
  EXPECT_TRUE(AreBannerAndRetortPairs(GuardLines(ChatLines(), linesBefore), {"First", "Second"}, PuntKind::Error));
}

// The two open in one step of the client, so no tick ever sees the punt on top.
TEST_F(EveryImEndToEnd, APuntWithAHarmlessImOpenedAboveItInTheSameStepIsKilled) {
  for (const ImCaptionForm friendForm : {ImCaptionForm::Arrow, ImCaptionForm::Spaced}) {
    const std::string punter = friendForm == ImCaptionForm::Arrow ? "Punter" : "Punter2";
    client->Send("together 2\n" + ImCommand(punter, "you got punted", ImCaptionForm::Spaced) + "\n" +
                 ImCommand("Friend", "hello", friendForm));
    EXPECT_TRUE(Killed(ImCaption(punter, ImCaptionForm::Spaced)));
  }
  QuietSpell();

  EXPECT_TRUE(Touched(ImCaption("Friend")).empty());
  EXPECT_TRUE(Touched(ImCaption("Friend", ImCaptionForm::Spaced)).empty());
  EXPECT_EQ(program->DeniedNames(), (Lines{"Punter", "Punter2"}));
  EXPECT_TRUE(AreBannerAndRetortPairs(GuardLines(ChatLines(), linesBefore), {"Punter", "Punter2"}, PuntKind::Error));
}

}  // namespace
}  // namespace robustness
