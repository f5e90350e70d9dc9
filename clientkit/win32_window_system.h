// The window manager itself: user32's ANSI functions.
#pragma once

#include "window_system.h"

namespace clientkit {

// Takes a message before it is dispatched, as a window's keyboard interface does; true when it has
// handled the message, which then goes no further.
using MessageFilter = bool (*)(MSG& message);

// Dispatches the thread's pending window events, then returns: a message that comes again
// (a timer due again) is left for later, and a quit for the main loop.
void PumpThreadMessages(MessageFilter filter = nullptr);

class Win32WindowSystem final : public WindowSystem {
 public:
  HWND FindWindowA(LPCSTR className, LPCSTR title) override;
  HWND GetWindow(HWND window, UINT relation) override;
  int GetWindowTextLengthA(HWND window) override;
  int GetWindowTextA(HWND window, LPSTR buffer, int maxCount) override;
  int GetClassNameA(HWND window, LPSTR buffer, int maxCount) override;
  LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL ShowWindow(HWND window, int command) override;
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
