// A second punt from a sender already being answered, handled by a guard tick that runs inside
// the first one's post: the sender is denied once, whatever the spelling, and answered once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "chat_lines.h"
#include "practice_client.h"
#include "punt_guard.h"
#include "win32_window_system.h"

namespace protection {
namespace {

using Lines = std::vector<std::string>;

// On the first pump, the client opens a second punt and a guard tick runs, as the guard's timer
// would inside the banner's post.
class SecondPuntInsideThePost final : public clientkit::ForwardingWindowSystem {
 public:
  using ForwardingWindowSystem::ForwardingWindowSystem;
  std::function<void()> onFirstPump;

  void PumpPendingMessages() override {
    ForwardingWindowSystem::PumpPendingMessages();
    if (auto run = std::exchange(onFirstPump, {})) run();
  }
};

TEST(NestedGuardTick, ASecondSpellingOfTheSenderIsKilledButNotDeniedOrAnsweredAgain) {
  practice::PracticeClient client;
  client.OpenChatRoom();
  clientkit::Win32WindowSystem win32;
  SecondPuntInsideThePost windows(win32);
  clientkit::ClientKit kit(windows);
  forms::Form form{{.caption = "Denied names"}};
  forms::ListBox list1{form, {0, 0, 1695, 450}, {"Arial", 8.25}};
  std::vector<std::string> list2;
  const RandomDraw draw = [] { return 0.0; };

  client.DeliverIm("Bad Guy", "a b");
  HWND second = nullptr;
  windows.onFirstPump = [&] {
    second = client.DeliverIm("BAD GUY ", "Chr(13)");
    GuardTick(kit, {list1, list2}, draw);
  };
  GuardTick(kit, {list1, list2}, draw);

  ASSERT_NE(second, nullptr) << "the second tick ran inside the post";
  EXPECT_TRUE(IsIconic(second)) << "the second punt is killed and minimised all the same";
  EXPECT_EQ(client.EventsOfKind(practice::kTextDestroyed).size(), 2u);
  ASSERT_EQ(list1.Count(), 1);
  EXPECT_EQ(list1.Item(0), "Bad Guy");
  EXPECT_EQ(list2, Lines{"Bad Guy"});
  EXPECT_EQ(client.ChatTranscript(),
            (Lines{GuardBannerLine, std::string(LinePrefix) + "Bad Guy" + Retort(PuntKind::ErrorPunt, 1)}));
}

}  // namespace
}  // namespace protection
