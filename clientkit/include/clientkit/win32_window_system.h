// The window manager itself: user32's ANSI functions, and the wide messages for Unicode windows.
#pragma once

#include "clientkit/window_system.h"

namespace clientkit {

class Win32WindowSystem final : public WindowSystem {
 public:
  HWND FindWindowA(LPCSTR className, LPCSTR title) override;
  HWND GetWindow(HWND window, UINT relation) override;
  HWND GetParent(HWND window) override;
  DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) override;
  int GetWindowTextLengthA(HWND window) override;
  int GetWindowTextA(HWND window, LPSTR buffer, int maxCount) override;
  int GetClassNameA(HWND window, LPSTR buffer, int maxCount) override;
  LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL IsWindowUnicode(HWND window) override;
  BOOL ShowWindow(HWND window, int command) override;
  BOOL ShowWindowAsync(HWND window, int command) override;
  HWND SetFocus(HWND window) override;
  BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) override;
  HMENU GetMenu(HWND window) override;
  int GetMenuItemCount(HMENU menu) override;
  HMENU GetSubMenu(HMENU menu, int position) override;
  UINT GetMenuItemID(HMENU menu, int position) override;
  int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int maxCount, UINT flags) override;
  int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) override;
  void PumpPendingMessages() override;
};

}  // namespace clientkit
