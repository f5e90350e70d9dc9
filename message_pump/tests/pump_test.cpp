// The message pump ends though what it runs keeps bringing more of the same: a message whose
// handler posts it again waits for the next pump.
#include <gtest/gtest.h>
#include <windows.h>

#include "message_pump/message_pump.h"

namespace {

constexpr int kTooManyRuns = 20;  // a pump that gets this far would never have ended by itself

// A message window whose handler posts its message again each time, as a tick that asks for
// a follow-up tick does.
class SelfPosting {
 public:
  static constexpr UINT kMessage = WM_APP + 7;

  SelfPosting() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kClass;
    RegisterClassA(&windowClass);
    window_ = CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
    runs = 0;
  }
  ~SelfPosting() {
    DestroyWindow(window_);
    UnregisterClassA(kClass, GetModuleHandleA(nullptr));
  }
  HWND window() const { return window_; }

  static inline int runs = 0;

 private:
  static constexpr char kClass[] = "PumpTestSelfPosting";
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message != kMessage) return DefWindowProcA(window, message, wParam, lParam);
    if (++runs < kTooManyRuns) PostMessageA(window, kMessage, 0, 0);
    return 0;
  }
  HWND window_ = nullptr;
};

TEST(Pump, LeavesAMessageThatComesAgainQueuedForLater) {
  SelfPosting poster;
  PostMessageA(poster.window(), SelfPosting::kMessage, 0, 0);
  message_pump::PumpThreadMessages();
  EXPECT_EQ(SelfPosting::runs, 1);
  MSG left;
  EXPECT_TRUE(PeekMessageA(&left, poster.window(), SelfPosting::kMessage, SelfPosting::kMessage, PM_REMOVE))
      << "the message that came again is kept, not dropped";
}

}  // namespace
