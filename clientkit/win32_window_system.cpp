#include "clientkit/win32_window_system.h"

#include "message_pump/message_pump.h"

namespace clientkit {

HWND Win32WindowSystem::FindWindowA(LPCSTR className, LPCSTR title) { return ::FindWindowA(className, title); }
HWND Win32WindowSystem::GetWindow(HWND window, UINT relation) { return ::GetWindow(window, relation); }
HWND Win32WindowSystem::GetParent(HWND window) { return ::GetParent(window); }
DWORD Win32WindowSystem::GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  return ::GetWindowThreadProcessId(window, processId);
}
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

LRESULT Win32WindowSystem::SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(window, message, wParam, lParam);
}

BOOL Win32WindowSystem::SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendNotifyMessageA(window, message, wParam, lParam);
}

BOOL Win32WindowSystem::IsWindowUnicode(HWND window) { return ::IsWindowUnicode(window); }
BOOL Win32WindowSystem::ShowWindow(HWND window, int command) { return ::ShowWindow(window, command); }
BOOL Win32WindowSystem::ShowWindowAsync(HWND window, int command) { return ::ShowWindowAsync(window, command); }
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

void Win32WindowSystem::PumpPendingMessages() { message_pump::PumpThreadMessages(); }

}  // namespace clientkit
