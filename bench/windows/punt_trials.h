// Punt IMs one at a time, and how long each one's text lived: from the IM's opening (the client's
// im-opened event, written once the IM bears its caption and so can be found) to the death of its
// text control (text-destroyed), both on the client's clock; and whether the client painted the
// text before it died (text-painted).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "testing/harness.h"

namespace bench {

// The two caption forms, as the script opens an IM and as its caption begins.
struct ImForm {
  const char* name;
  const char* command;
  const char* captionStart;
};
inline constexpr ImForm kArrowForm{"first form", "im", ">Instant Message From: "};
inline constexpr ImForm kSpacedForm{"second form", "im-spaced", "  Instant Message From: "};

inline constexpr char kPuntMessage[] = "hello there";  // a space makes it an error punt

// The gaps between IMs: long enough for the guard to finish with one before the next, and random,
// so that the IMs fall at every moment of the timer's period.
inline constexpr std::chrono::microseconds kShortestGap{20'000};
inline constexpr std::chrono::microseconds kLongestGap{50'000};
inline constexpr unsigned kClosePatienceMs = 5000;

// One IM's life on the client's clock, in microseconds.
struct Trial {
  std::int64_t opened = 0;
  std::int64_t textDestroyed = 0;
  bool paintedBeforeKill = false;
};

struct Run {
  std::vector<Trial> trials;
  int missed = 0;  // IMs whose text was never seen destroyed
};

std::optional<testkit::EventLine> AwaitEvent(const testkit::ScriptedClient& client, const char* kind,
                                             const std::string& caption);

// count punts, each from a new sender (the stem and its number) so that each runs the whole tick,
// at random gaps, each closed once its text is dead; the guard runs on this thread's message loop
// meanwhile.
Run PuntOneByOne(testkit::ScriptedClient& client, const std::string& senderStem, const ImForm& form, int count,
                 std::mt19937& random);

// How many punts the command line's first argument asks for, at least one; fallback without it.
int PuntCountFrom(int argc, char** argv, int fallback);

double Milliseconds(std::int64_t micros);
// The nearest-rank percentile; NaN of none.
double Percentile(std::vector<double> figures, double percent);

struct Summary {
  double p50, p99, max;
};
Summary Summarise(const Run& run);
int PaintedBeforeKill(const Run& run);

}  // namespace bench
