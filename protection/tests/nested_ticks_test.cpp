// Ticks that post, run inside the pump of another post, as timers that come due there do: the
// lines posted inside go out after the post around them, the guard's banner and retort stay
// together, and a second punt from a sender already being answered is denied and answered once.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "practice_client/practice_client.h"
#include "protection_fixture.h"
#include "testing/expected_texts.h"

namespace protection {
namespace {

using testkit::kBanner;
using testkit::kGuardBanner;
using testkit::kPrefix;

const std::string kAdvert = kPrefix + "Just try and punt me!";

enum class Tick { None, Guard, Advertiser };

void RunTick(ProtectionFixture& fixture, Tick tick) {
  if (tick == Tick::Guard) fixture.Guard();
  if (tick == Tick::Advertiser) {
    fixture.advertTicks = 59;  // so that this tick is the 60th, which posts
    fixture.Advert(Choosing(4, 7));
  }
}

// The guard takes the topmost IM, the one that opened last; minimised, it leaves the next on top.
TEST(NestedPosts, LinesPostedInsideAPostGoOutAfterItAndTheGuardsPairsStayTogether) {
  struct Case {
    const char* what;
    Tick outer;
    std::vector<Tick> insidePumps;  // one a pump, in order
    std::vector<std::string> senders;
    Lines transcript;
  };
  const Case cases[] = {
      {"a guard tick inside the guard's banner post",
       Tick::Guard,
       {Tick::Guard},
       {"First", "Second"},
       {kGuardBanner, RetortTo("Second"), kGuardBanner, RetortTo("First")}},
      {"guard ticks inside both of the guard's posts",
       Tick::Guard,
       {Tick::Guard, Tick::Guard},
       {"First", "Second", "Third"},
       {kGuardBanner, RetortTo("Third"), kGuardBanner, RetortTo("Second"), kGuardBanner, RetortTo("First")}},
      {"the advertiser's tick inside the guard's banner post",
       Tick::Guard,
       {Tick::Advertiser},
       {"First"},
       {kGuardBanner, RetortTo("First"), kBanner, kAdvert}},
      {"a guard tick inside the advertiser's banner post",
       Tick::Advertiser,
       {Tick::Guard},
       {"First"},
       {kBanner, kGuardBanner, RetortTo("First"), kAdvert}},
      {"a guard tick inside the advertiser's message post",
       Tick::Advertiser,
       {Tick::None, Tick::Guard},
       {"First"},
       {kBanner, kAdvert, kGuardBanner, RetortTo("First")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProtectionFixture fixture;
    fixture.client.OpenChatRoom();
    for (const std::string& sender : c.senders) fixture.client.DeliverIm(sender, "a b");
    for (const Tick tick : c.insidePumps)
      fixture.stepping.insidePumps.push_back([&fixture, tick] { RunTick(fixture, tick); });
    RunTick(fixture, c.outer);
    EXPECT_EQ(fixture.client.ChatTranscript(), c.transcript);
    EXPECT_EQ(fixture.client.EventsOfKind(practice::kTextDestroyed).size(), c.senders.size());
  }
}

// The client opens the second punt in the first pump, as the guard's timer runs a tick inside
// the banner's post.
TEST(NestedGuardTick, ASecondSpellingOfTheSenderIsKilledButNotDeniedOrAnsweredAgain) {
  ProtectionFixture fixture;
  fixture.client.OpenChatRoom();
  const RandomDraw draw = [] { return 0.0; };

  fixture.client.DeliverIm("Bad Guy", "a b");
  HWND second = nullptr;
  fixture.stepping.insidePumps.push_back([&] {
    second = fixture.client.DeliverIm("BAD GUY ", "Chr(13)");
    fixture.Guard(draw);
  });
  fixture.Guard(draw);

  ASSERT_NE(second, nullptr) << "the second tick ran inside the post";
  EXPECT_TRUE(IsIconic(second)) << "the second punt is killed and minimised all the same";
  EXPECT_EQ(fixture.client.EventsOfKind(practice::kTextDestroyed).size(), 2u);
  ASSERT_EQ(fixture.list1.Count(), 1);
  EXPECT_EQ(fixture.list1.Item(0), "Bad Guy");
  EXPECT_EQ(fixture.list2, Lines{"Bad Guy"});
  EXPECT_EQ(fixture.client.ChatTranscript(), (Lines{kGuardBanner, RetortTo("Bad Guy")}));
}

}  // namespace
}  // namespace protection
