// The random choices: a draw r in [0, 1) from a generator reseeded from the time of day
// before each draw, and the choice n = floor(r * k) + 1 of k.
#pragma once

#include <chrono>
#include <functional>

namespace protection {

using RandomDraw = std::function<double()>;

// Reseeds from the time of day (to the microsecond, so draws within one second differ) and draws once.
double TimeOfDayDraw();
// The draw TimeOfDayDraw makes at that time of day: the same time gives the same draw.
double ReseededDraw(std::chrono::microseconds timeOfDay);
int ChooseOneOf(int k, const RandomDraw& draw);

}  // namespace protection
