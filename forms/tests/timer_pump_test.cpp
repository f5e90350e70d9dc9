// The message pump ends though what it runs keeps bringing more of the same: a forms timer that
// comes due again while its tick runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

#include "forms/forms.h"
#include "message_pump/message_pump.h"

namespace {

constexpr int kTooManyRuns = 20;  // a pump that gets this far would never have ended by itself

TEST(TimerPump, EndsWhenATimerComesDueAgainWhileItsTickRuns) {
  forms::Form form{{.caption = "Pump test"}};
  int ticks = 0;
  std::optional<forms::Timer> timer;
  timer.emplace(form, 1, true, [&] {
    Sleep(30);  // three times the platform's shortest interval
    if (++ticks == kTooManyRuns) timer->SetEnabled(false);
  });
  Sleep(50);
  message_pump::PumpThreadMessages();
  EXPECT_EQ(ticks, 1);
  timer->SetEnabled(false);
}

}  // namespace
