#include "testing/menu_walker.h"

#include <cstdio>
#include <memory>
#include <string>

#include "testing/window_tools.h"

namespace testkit {

namespace {

constexpr char kPopupMenuClass[] = "#32768";
constexpr UINT kGetMenuHandle = 0x01E1;  // MN_GETHMENU: a menu window's menu

std::string Named(HWND window) {
  if (window == nullptr) return "none";
  // Read without a message: the window's thread may be the one waiting for this walk.
  wchar_t caption[64] = {};
  InternalGetWindowText(window, caption, 64);
  std::string text;
  for (const wchar_t* c = caption; *c != 0; ++c) text += static_cast<char>(*c < 0x80 ? *c : '?');
  return "\"" + text + "\" of class " + ClassName(window);
}

// The items the menu shows selected, by position; readable only in the menu's own process.
std::string SelectedItems(HWND menu) {
  DWORD_PTR handle = 0;
  if (!SendMessageTimeoutA(menu, kGetMenuHandle, 0, 0, SMTO_ABORTIFHUNG, 1000, &handle) || handle == 0)
    return "unknown";
  std::string selected;
  const auto items = reinterpret_cast<HMENU>(handle);
  for (int i = 0; i < GetMenuItemCount(items); ++i) {
    if ((GetMenuState(items, static_cast<UINT>(i), MF_BYPOSITION) & MF_HILITE) != 0)
      selected.append(selected.empty() ? "" : ",").append(std::to_string(i));
  }
  return selected.empty() ? "none" : selected;
}

// Says, in the test's output, where a menu that stayed open stood.
void ReportOpenMenu(HWND menu) {
  POINT pointer{};
  GetCursorPos(&pointer);
  RECT place{};
  GetWindowRect(menu, &place);
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  GetGUIThreadInfo(GetWindowThreadProcessId(menu, nullptr), &thread);
  std::fprintf(stderr,
               "a pop-up menu stayed open after its keys: %s, at %ld,%ld-%ld,%ld, item(s) %s selected; pointer at "
               "%ld,%ld; in front: %s; its thread's flags 0x%lx, capture %s\n",
               IsWindowVisible(menu) ? "shown" : "not shown", place.left, place.top, place.right, place.bottom,
               SelectedItems(menu).c_str(), pointer.x, pointer.y, Named(GetForegroundWindow()).c_str(), thread.flags,
               Named(thread.hwndCapture).c_str());
  std::fflush(stderr);
}

}  // namespace

// The newest menu is on top, so first in z-order.
HWND VisibleMenu(DWORD processId) {
  for (const HWND window : TopLevelWindows(processId)) {
    if (IsWindowVisible(window) && IsOfClass(window, kPopupMenuClass)) return window;
  }
  return nullptr;
}

namespace {

// The process's newest menu window, shown or not: a menu's loop has been seen running, in a
// loaded run, while its window was not visible.
HWND AnyMenu(DWORD processId) {
  for (const HWND window : TopLevelWindows(processId)) {
    if (IsOfClass(window, kPopupMenuClass)) return window;
  }
  return nullptr;
}

}  // namespace

namespace {

// Closes what is still open of the process's menu, after saying where it stood, so that the test
// goes on to say what it missed instead of waiting for ever.
void CloseOpenMenu(DWORD processId, Milliseconds timeout) {
  ReportOpenMenu(AnyMenu(processId));
  for (HWND open = AnyMenu(processId); open != nullptr; open = AnyMenu(processId)) {
    PostMessageA(open, WM_CANCELMODE, 0, 0);
    if (!WaitUntil([&] { return !IsWindow(open); }, timeout)) break;
  }
}

// The walk of a thread's next menu, on that thread: at the first message its loop takes, the
// keys are posted, and where the menu stands is said, as the keys may close it before another
// thread can look.
struct NextMenu {
  HHOOK hook = nullptr;
  std::vector<WPARAM> keys;
  std::promise<RECT> opened;
};
thread_local std::shared_ptr<NextMenu> nextMenu;

LRESULT CALLBACK PressKeysAsTheLoopStarts(int code, WPARAM wParam, LPARAM lParam) noexcept {
  if (code == MSGF_MENU && nextMenu != nullptr) {
    const std::shared_ptr<NextMenu> walk = std::move(nextMenu);
    UnhookWindowsHookEx(walk->hook);
    const HWND menu = AnyMenu(GetCurrentProcessId());
    if (!IsWindowVisible(menu)) std::fprintf(stderr, "the pop-up menu's loop runs while its window is not shown\n");
    for (const WPARAM key : walk->keys) PostKey(menu, key);
    RECT place{};
    GetWindowRect(menu, &place);
    walk->opened.set_value(place);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

namespace {

// The menu opening under the pointer gives its loop a mouse move, which would take the selection
// off if taken between two keys. Once the loop has waited with nothing pending, that move is
// taken, and keys posted together come before any input that comes after them.
void AwaitInputIdle(DWORD processId, Milliseconds timeout) {
  const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) return;
  WaitForInputIdle(process, static_cast<DWORD>(timeout.count()));
  CloseHandle(process);
}

}  // namespace

// The menu's loop takes posted keys before any input, so keys posted together run back to back: a
// mouse move that comes meanwhile (the emulator makes one as the menu appears under the pointer)
// waits until they are done, and cannot take the selection off the item between two of them. The
// pointer is left where it is, on the menu's corner where no item is, as the menu opens at it:
// moved, it would only add a mouse move, as the emulator does not move the pointer while the menu
// holds the mouse.
std::optional<RECT> PressKeysInMenu(DWORD processId, const std::vector<WPARAM>& keys, Milliseconds timeout) {
  const HWND menu = AwaitWindow([&] { return VisibleMenu(processId); }, timeout);
  if (menu == nullptr) return std::nullopt;
  RECT opened{};
  GetWindowRect(menu, &opened);
  AwaitInputIdle(processId, timeout);
  for (const WPARAM key : keys) PostKey(menu, key);
  if (WaitUntil([&] { return VisibleMenu(processId) == nullptr; }, timeout)) return opened;
  CloseOpenMenu(processId, timeout);
  return std::nullopt;
}

// Posted by the menu's own thread from within its loop, the keys are all there before the loop
// takes the next message: nothing that holds up another thread can come between two of them,
// and no other loop of the thread can take them.
std::future<std::optional<RECT>> PressKeysInNextMenu(std::vector<WPARAM> keys) {
  if (nextMenu != nullptr) UnhookWindowsHookEx(nextMenu->hook);  // a menu that never opened
  nextMenu = std::make_shared<NextMenu>();
  nextMenu->keys = std::move(keys);
  std::future<RECT> opened = nextMenu->opened.get_future();
  nextMenu->hook = SetWindowsHookExA(WH_MSGFILTER, PressKeysAsTheLoopStarts, nullptr, GetCurrentThreadId());
  const DWORD opening = GetCurrentThreadId();
  return std::async(std::launch::async, [opened = std::move(opened), opening]() mutable -> std::optional<RECT> {
    const DWORD processId = GetCurrentProcessId();
    // A message for the loop to take, should nothing else come to it.
    bool nudged = false;
    const bool loopRan = WaitUntil([&] {
      if (opened.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready) return true;
      if (const HWND menu = nudged ? nullptr : AnyMenu(processId)) nudged = PostMessageA(menu, WM_NULL, 0, 0);
      return false;
    });
    if (loopRan && WaitUntil([&] { return AnyMenu(processId) == nullptr; })) return opened.get();
    if (AnyMenu(processId) != nullptr) {
      CloseOpenMenu(processId, kPatience);
    } else if (!loopRan) {
      // A menu that opens later still gets its keys: its loop takes this and so posts them.
      std::fprintf(stderr, "no pop-up menu opened within %lld ms\n", static_cast<long long>(kPatience.count()));
      PostThreadMessageA(opening, WM_NULL, 0, 0);
    }
    return std::nullopt;
  });
}

}  // namespace testkit
