// The main window's own wiring of the guard: its timer, its draw and its lists together.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "practice_client/practice_client.h"
#include "protection/chat_lines.h"
#include "shell_fixture.h"

namespace shell {
namespace {

using namespace std::chrono_literals;
using namespace testkit;

using WiringTest = ShellTest;

TEST_F(WiringTest, TheGuardsRetortsComeFromTheProgramsOwnDraw) {
  practice::PracticeClient client;
  client.SignOn("Bob");
  client.OpenChatRoom();
  SendMessageA(program.form1().ssCommand1.handle(), BM_CLICK, 0, 0);
  ASSERT_TRUE(program.form1().timer1.Enabled());

  // With five retorts, twelve equal draws in a row are all but impossible unless the draw is constant.
  constexpr int kPunts = 12;
  std::set<std::string> retorts;
  for (int punt = 1; punt <= kPunts; ++punt) {
    const std::string sender = "Punter" + std::to_string(punt);
    const std::size_t linesBefore = client.ChatTranscript().size();
    client.DeliverIm(sender, "a b");
    ASSERT_TRUE(PumpUntil([&] { return client.ChatTranscript().size() == linesBefore + 2; })) << sender;
    const std::string retort = client.ChatTranscript().back();
    retorts.insert(retort.substr(protection::LinePrefix.size() + sender.size()));
  }
  EXPECT_EQ(program.form1().list1.Count(), kPunts);
  EXPECT_GE(retorts.size(), 2u) << "every retort was the same";
}

}  // namespace
}  // namespace shell
