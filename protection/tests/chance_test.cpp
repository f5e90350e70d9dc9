// The random choices: uniform over the choices, reseeded from the clock for every draw.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <ostream>
#include <string>
#include <thread>

#include "protection/chance.h"

using namespace std::chrono_literals;
using protection::ChooseOneOf;
using protection::ReseededDraw;

namespace {

// How often each choice came up when the time of day moved on by step before every draw.
std::map<int, int> ChoicesOverTheDay(int k, int draws, std::chrono::microseconds step) {
  std::map<int, int> counts;
  std::chrono::microseconds timeOfDay = 9h + 30min;
  for (int i = 0; i < draws; ++i, timeOfDay += step) ++counts[ChooseOneOf(k, [&] { return ReseededDraw(timeOfDay); })];
  return counts;
}

struct Spread {
  int k;
  std::chrono::microseconds step;
};

// Printed by value: the default prints the struct's bytes, padding included, which differ from
// build to build and so would rename the test each time.
void PrintTo(const Spread& spread, std::ostream* out) {
  *out << spread.k << " choices " << spread.step.count() << " us apart";
}

class ChanceSpread : public testing::TestWithParam<Spread> {};

// The retorts (5) and the advertisements (7), drawn a tick apart, a second apart and as
// closely as the clock allows: each choice within a tenth of its share, none outside 1..k.
TEST_P(ChanceSpread, EveryChoiceComesUpAboutEquallyOften) {
  const auto [k, step] = GetParam();
  const int perChoice = 2000;
  const std::map<int, int> counts = ChoicesOverTheDay(k, k * perChoice, step);
  ASSERT_EQ(counts.size(), static_cast<std::size_t>(k));
  EXPECT_EQ(counts.begin()->first, 1);
  EXPECT_EQ(counts.rbegin()->first, k);
  for (const auto& [choice, count] : counts) {
    EXPECT_NEAR(count, perChoice, perChoice / 10) << "choice " << choice;
  }
}

INSTANTIATE_TEST_SUITE_P(RetortsAndAdverts, ChanceSpread,
                         testing::Values(Spread{5, 1us}, Spread{5, 10ms}, Spread{7, 1us}, Spread{7, 1s}),
                         [](const testing::TestParamInfo<Spread>& info) {
                           return "Of" + std::to_string(info.param.k) + "Every" +
                                  std::to_string(info.param.step.count()) + "us";
                         });

TEST(Chance, TheDrawFollowsTheTimeOfDayToTheMicrosecond) {
  const std::chrono::microseconds noon = 12h;
  EXPECT_EQ(ReseededDraw(noon), ReseededDraw(noon)) << "reseeded, not drawn on from an earlier state";
  EXPECT_NE(ReseededDraw(noon), ReseededDraw(noon + 1us));
  for (std::chrono::microseconds t = 0us; t < 1000us; ++t) {
    const double r = ReseededDraw(t);
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
}

// floor(r * k) + 1 at the edges of [0, 1) and at the boundaries between choices.
TEST(Chance, ChooseOneOfSplitsTheUnitIntervalIntoKEqualParts) {
  struct Case {
    double r;
    int k;
    int n;
  };
  const Case cases[] = {{0.0, 5, 1}, {0.1999, 5, 1}, {0.2, 5, 2},  {0.8, 5, 5},    {0.99999, 5, 5},
                        {0.0, 7, 1}, {0.42, 7, 3},   {0.43, 7, 4}, {0.99999, 7, 7}};
  for (const Case& c : cases) EXPECT_EQ(ChooseOneOf(c.k, [&] { return c.r; }), c.n) << c.r << " of " << c.k;
}

TEST(Chance, TimeOfDayDrawsWithinOneSecondDiffer) {
  const double first = protection::TimeOfDayDraw();
  std::this_thread::sleep_for(50ms);
  EXPECT_NE(protection::TimeOfDayDraw(), first);
}

}  // namespace
