#include "testing/menu_walker.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT kFirst = 1;
constexpr UINT kSecond = 2;

constexpr POINT kMenuCorner{200, 200};

// On the first key the menu takes, the pointer moves onto the menu's edge, where no item is: as the
// system's own move may when the menu appears under the pointer. A move there takes the selection
// off the menu's items.
bool movedTheMouse = false;

LRESULT CALLBACK MoveTheMouseOnTheFirstKey(int code, WPARAM wParam, LPARAM lParam) noexcept {
  const auto* message = reinterpret_cast<const MSG*>(lParam);
  if (code == MSGF_MENU && message->message == WM_KEYDOWN && !movedTheMouse) {
    movedTheMouse = true;
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dx = MulDiv(kMenuCorner.x + 1, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    move.mi.dy = MulDiv(kMenuCorner.y + 1, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &move, sizeof move);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A mouse move that comes while the keys are being taken must not come between them, or Enter
// would choose nothing.
TEST(MenuWalkerTest, AMouseMoveWhileTheKeysAreTakenDoesNotChangeWhatTheyChoose) {
  const HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  const HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, kFirst, "First");
  AppendMenuA(menu, MF_STRING, kSecond, "Second");
  SetCursorPos(kMenuCorner.x, kMenuCorner.y);  // where the menu opens, as the program's do
  const HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, MoveTheMouseOnTheFirstKey, nullptr, GetCurrentThreadId());
  movedTheMouse = false;
  auto walk = testkit::PressKeysInNextMenu({VK_DOWN, VK_RETURN});
  SetForegroundWindow(owner);
  const UINT chosen =
      static_cast<UINT>(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY, kMenuCorner.x,
                                       kMenuCorner.y, 0, owner, nullptr));
  const bool walked = walk.get().has_value();
  UnhookWindowsHookEx(hook);
  DestroyMenu(menu);
  DestroyWindow(owner);
  EXPECT_TRUE(walked);
  EXPECT_TRUE(movedTheMouse);
  EXPECT_EQ(chosen, kFirst);
}

}  // namespace
