#include "win32_window_system.h"

#include <algorithm>
#include <vector>

namespace clientkit {

HWND Win32WindowSystem::FindWindowA(LPCSTR className, LPCSTR title) { return ::FindWindowA(className, title); }
HWND Win32WindowSystem::GetWindow(HWND window, UINT relation) { return ::GetWindow(window, relation); }
int Win32WindowSystem::GetWindowTextLengthA(HWND window) { return ::GetWindowTextLengthA(window); }
int Win32WindowSystem::GetWindowTextA(HWND window, LPSTR buffer, int maxCount) {
  return ::GetWindowTextA(window, buffer, maxCount);
}
int Win32WindowSystem::GetClassNameA(HWND window, LPSTR buffer, int maxCount) {
  return ::GetClassNameA(window, buffer, maxCount);
}
LRESULT Win32WindowSystem::SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageA(window, message, wParam, lParam);
}
BOOL Win32WindowSystem::ShowWindow(HWND window, int command) { return ::ShowWindow(window, command); }
HWND Win32WindowSystem::SetFocus(HWND window) { return ::SetFocus(window); }
BOOL Win32WindowSystem::SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  return ::SetWindowPos(window, insertAfter, x, y, cx, cy, flags);
}
HMENU Win32WindowSystem::GetMenu(HWND window) { return ::GetMenu(window); }
int Win32WindowSystem::GetMenuItemCount(HMENU menu) { return ::GetMenuItemCount(menu); }
HMENU Win32WindowSystem::GetSubMenu(HMENU menu, int position) { return ::GetSubMenu(menu, position); }
UINT Win32WindowSystem::GetMenuItemID(HMENU menu, int position) { return ::GetMenuItemID(menu, position); }
int Win32WindowSystem::GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int maxCount, UINT flags) {
  return ::GetMenuStringA(menu, item, buffer, maxCount, flags);
}
int Win32WindowSystem::MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return ::MessageBoxA(owner, text, caption, type);
}

namespace {

// A message the pump has dispatched once already: the same window, message and first parameter.
struct Dispatched {
  HWND window;
  UINT message;
  WPARAM wParam;
  bool operator==(const Dispatched&) const = default;
};

}  // namespace

void PumpThreadMessages(MessageFilter filter) {
  // The pump ends when a message comes again that it has dispatched already, and leaves it
  // queued. A timer whose tick runs longer than its interval is due again when the tick ends,
  // and a tick that posts itself a follow-up finds it queued: without the bound the pump would
  // go on for as long as the load lasts, and so would whatever waits for it to end (a chat line
  // in the edit field).
  std::vector<Dispatched> dispatched;
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    const Dispatched next{message.hwnd, message.message, message.wParam};
    if (std::ranges::find(dispatched, next) != dispatched.end()) return;
    dispatched.push_back(next);
    if (!::PeekMessageA(&message, message.hwnd, message.message, message.message, PM_REMOVE)) return;
    if (message.message == WM_QUIT) {
      // Leave the quit for the main loop, which ends the program.
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    if (filter != nullptr && filter(message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
}

void Win32WindowSystem::PumpPendingMessages() { PumpThreadMessages(); }

}  // namespace clientkit
