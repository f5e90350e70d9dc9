// What the tests of the forms and the program's windows share: letting window events run while
// waiting for an outcome. What they do from another thread while the UI thread is held in
// something modal (a message box, a pop-up menu) is the test kit's.
#pragma once

#include <windows.h>

#include <chrono>

#include "forms/forms.h"

namespace testkit {

using namespace std::chrono_literals;

// Lets window events run until the condition holds or a generous time has passed.
template <typename Condition>
bool PumpUntil(Condition condition, std::chrono::milliseconds limit = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    forms::DoEvents();
  }
  return true;
}

inline void PumpFor(std::chrono::milliseconds span) {
  PumpUntil([] { return false; }, span);
}

}  // namespace testkit
