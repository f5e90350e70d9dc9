// What the tests of the program's windows share: letting events run while waiting for an outcome,
// and acting from another thread on what is modal on the UI thread (message boxes, pop-up menus),
// as a person would.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "forms/forms.h"

namespace forms::testing {

using namespace std::chrono_literals;

// Lets window events run until the condition holds or a generous time has passed.
template <typename Condition>
bool PumpUntil(Condition condition, std::chrono::milliseconds limit = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    DoEvents();
  }
  return true;
}

inline void PumpFor(std::chrono::milliseconds span) {
  PumpUntil([] { return false; }, span);
}

// Waits, on a thread other than the UI thread, until the window found is there and visible.
template <typename Find>
HWND AwaitWindow(Find find, std::chrono::milliseconds limit = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (HWND window = find(); window != nullptr && IsWindowVisible(window)) return window;
    if (std::chrono::steady_clock::now() > end) return nullptr;
    std::this_thread::sleep_for(5ms);
  }
}

inline std::string WindowTextOf(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

struct AnsweredBox {
  std::string title;
  std::string text;
};

// Answers the next message box from another thread: reads its title and text, runs atTheMoment
// while the box is up, then presses OK.
inline std::future<AnsweredBox> AnswerNextMessageBox(std::function<void()> atTheMoment = {}) {
  return std::async(std::launch::async, [atTheMoment] {
    AnsweredBox answered;
    HWND box = AwaitWindow([] { return FindWindowA("#32770", nullptr); });
    if (box == nullptr) return answered;
    // The box can be found before its text and button exist.
    AwaitWindow([box] { return GetDlgItem(box, IDOK); });
    AwaitWindow([box] { return GetDlgItem(box, 0xFFFF); });
    answered.title = WindowTextOf(box);
    answered.text = WindowTextOf(GetDlgItem(box, 0xFFFF));
    if (atTheMoment) atTheMoment();
    PostMessageA(box, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    return answered;
  });
}

// The visible pop-up menu window other than the one given.
inline HWND VisibleMenuWindow(HWND except = nullptr) {
  for (HWND window = FindWindowExA(nullptr, nullptr, "#32768", nullptr); window != nullptr;
       window = FindWindowExA(nullptr, window, "#32768", nullptr)) {
    if (window != except && IsWindowVisible(window)) return window;
  }
  return nullptr;
}

// Walks the next pop-up menu with keys from another thread, as a person's keyboard would; gives
// where the menu window opened. The pointer is moved off the menu first, or the item under it
// would follow the pointer instead of the keys.
inline std::future<RECT> PressKeysInMenu(std::vector<WPARAM> keys) {
  return std::async(std::launch::async, [keys] {
    RECT opened{};
    HWND menu = AwaitWindow([] { return VisibleMenuWindow(); });
    if (menu == nullptr) return opened;
    GetWindowRect(menu, &opened);
    SetCursorPos(opened.left > GetSystemMetrics(SM_CXSCREEN) / 2 ? 0 : GetSystemMetrics(SM_CXSCREEN) - 1,
                 opened.bottom + 1);
    std::this_thread::sleep_for(100ms);
    for (WPARAM key : keys) {
      PostMessageA(menu, WM_KEYDOWN, key, 0);
      if (key == VK_RIGHT) {
        // The submenu opens in a window of its own, which takes the next keys.
        if (HWND submenu = AwaitWindow([menu] { return VisibleMenuWindow(menu); })) menu = submenu;
      }
      std::this_thread::sleep_for(20ms);
    }
    return opened;
  });
}

inline LOGFONTA FontOf(HWND control) {
  LOGFONTA font{};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font;
}

// A control's place in its parent's client area, in pixels.
inline RECT PlacementIn(HWND control, HWND parent) {
  RECT placed{};
  GetWindowRect(control, &placed);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&placed), 2);
  return placed;
}

}  // namespace forms::testing
