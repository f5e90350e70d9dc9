#include "protection/chance.h"

#include <cmath>
#include <cstdint>
#include <random>

namespace protection {

namespace {

std::chrono::microseconds TimeOfDay() {
  // The day's time in UTC: any clock that moves on every microsecond seeds as well.
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch % std::chrono::days{1});
}

}  // namespace

double ReseededDraw(std::chrono::microseconds timeOfDay) {
  std::mt19937_64 generator(static_cast<std::uint64_t>(timeOfDay.count()));
  // The top 53 bits scaled by 2^-53: every double in [0, 1) this way, and never 1 itself.
  return static_cast<double>(generator() >> 11) * 0x1.0p-53;
}

double TimeOfDayDraw() { return ReseededDraw(TimeOfDay()); }

int ChooseOneOf(int k, const RandomDraw& draw) { return static_cast<int>(std::floor(draw() * k)) + 1; }

}  // namespace protection
