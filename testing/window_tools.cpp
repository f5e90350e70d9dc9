#include "testing/window_tools.h"

#include <algorithm>
#include <cctype>

namespace testkit {

std::string WindowText(HWND window) {
  std::string text(static_cast<std::size_t>(std::max(GetWindowTextLengthA(window), 0)), '\0');
  text.resize(static_cast<std::size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()) + 1)));
  return text;
}

std::string ClassName(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

bool IsOfClass(HWND window, std::string_view className) {
  return std::ranges::equal(ClassName(window), className, [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
  });
}

bool IsShown(HWND window) { return window != nullptr && IsWindowVisible(window); }

HWND AwaitWindow(const std::function<HWND()>& find, Milliseconds timeout) {
  HWND found = nullptr;
  WaitUntil([&] { return IsShown(found = find()); }, timeout);
  return IsShown(found) ? found : nullptr;
}

void PostKey(HWND window, WPARAM key) {
  const UINT scan = MapVirtualKeyA(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
  PostMessageA(window, WM_KEYDOWN, key, 1 | (scan << 16));
  PostMessageA(window, WM_KEYUP, key, 1 | (scan << 16) | (3u << 30));
}

LOGFONTA FontOf(HWND control) {
  LOGFONTA font{};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font;
}

RECT PlacementIn(HWND control, HWND parent) {
  RECT placed{};
  GetWindowRect(control, &placed);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&placed), 2);
  return placed;
}

bool CentredOnScreen(HWND window) {
  RECT placed{};
  GetWindowRect(window, &placed);
  const int width = placed.right - placed.left;
  const int height = placed.bottom - placed.top;
  return placed.left == (GetSystemMetrics(SM_CXSCREEN) - width) / 2 &&
         placed.top == (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
}

}  // namespace testkit
