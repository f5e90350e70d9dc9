#include "testing/menu_walker.h"

#include <algorithm>
#include <thread>

#include "testing/window_tools.h"

namespace testkit {

namespace {

constexpr char kPopupMenuClass[] = "#32768";
constexpr Milliseconds kTimeToLeaveMenu{100};
constexpr Milliseconds kBetweenKeys{20};

void MovePointerOffMenu(HWND menu) {
  RECT place{};
  GetWindowRect(menu, &place);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  SetCursorPos(place.left > screenWidth / 2 ? 0 : screenWidth - 1, place.bottom + 1);
  std::this_thread::sleep_for(kTimeToLeaveMenu);
}

}  // namespace

// The newest menu is on top, so first in z-order.
HWND VisibleMenu(DWORD processId, const std::vector<HWND>& except) {
  for (const HWND window : TopLevelWindows(processId)) {
    if (IsWindowVisible(window) && IsOfClass(window, kPopupMenuClass) &&
        std::ranges::find(except, window) == except.end())
      return window;
  }
  return nullptr;
}

std::optional<RECT> PressKeysInMenu(DWORD processId, std::vector<WPARAM> keys, Milliseconds timeout) {
  std::vector<HWND> walked;
  HWND menu = AwaitWindow([&] { return VisibleMenu(processId); }, timeout);
  if (menu == nullptr) return std::nullopt;
  RECT opened{};
  GetWindowRect(menu, &opened);
  MovePointerOffMenu(menu);
  bool everySubmenuShowed = true;
  for (const WPARAM key : keys) {
    PostKey(menu, key);
    if (key == VK_RIGHT) {
      // Without its submenu the keys go on in this menu, so that it still closes.
      walked.push_back(menu);
      if (const HWND submenu = AwaitWindow([&] { return VisibleMenu(processId, walked); }, timeout))
        menu = submenu;
      else
        everySubmenuShowed = false;
    }
    std::this_thread::sleep_for(kBetweenKeys);
  }
  const bool closed = WaitUntil([&] { return VisibleMenu(processId) == nullptr; }, timeout);
  if (!everySubmenuShowed || !closed) return std::nullopt;
  return opened;
}

std::future<std::optional<RECT>> PressKeysInNextMenu(std::vector<WPARAM> keys) {
  return std::async(std::launch::async,
                    [keys = std::move(keys)] { return PressKeysInMenu(GetCurrentProcessId(), keys); });
}

}  // namespace testkit
