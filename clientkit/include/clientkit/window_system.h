// The window manager as the kit sees it: the platform's functions and messages, nothing more.
// Every kit operation reaches the client only through this interface, so a decorator can
// count or trace the calls, or make a window vanish between two of them.
#pragma once

#include <windows.h>

namespace clientkit {

using WindowHandle = HWND;

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  virtual HWND FindWindowA(LPCSTR className, LPCSTR title) = 0;
  virtual HWND GetWindow(HWND window, UINT relation) = 0;
  virtual HWND GetParent(HWND window) = 0;
  virtual DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) = 0;
  virtual int GetWindowTextLengthA(HWND window) = 0;
  virtual int GetWindowTextA(HWND window, LPSTR buffer, int maxCount) = 0;
  virtual int GetClassNameA(HWND window, LPSTR buffer, int maxCount) = 0;
  virtual LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // Sent without waiting for the answer. A thread takes what is sent to it in the order sent, so
  // a later call that waits for its answer is answered only once these have been carried out.
  virtual BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual BOOL IsWindowUnicode(HWND window) = 0;
  virtual BOOL ShowWindow(HWND window, int command) = 0;
  virtual BOOL ShowWindowAsync(HWND window, int command) = 0;
  virtual HWND SetFocus(HWND window) = 0;
  virtual BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) = 0;
  virtual HMENU GetMenu(HWND window) = 0;
  virtual int GetMenuItemCount(HMENU menu) = 0;
  virtual HMENU GetSubMenu(HMENU menu, int position) = 0;
  virtual UINT GetMenuItemID(HMENU menu, int position) = 0;
  virtual int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int maxCount, UINT flags) = 0;
  virtual int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) = 0;

  // Lets the thread's pending window events run once: dispatches what is queued, then returns.
  virtual void PumpPendingMessages() = 0;
};

// Forwards every call to another window system; decorators override what they watch. Each call
// on a window or a menu passes through AfterWindowCall once it has returned, so a decorator that
// watches every such call overrides that one function. The box and the pump are the program's
// own and do not pass through it.
class ForwardingWindowSystem : public WindowSystem {
 public:
  explicit ForwardingWindowSystem(WindowSystem& inner) : inner_(inner) {}

  HWND FindWindowA(LPCSTR className, LPCSTR title) override { return Watched(inner_.FindWindowA(className, title)); }
  HWND GetWindow(HWND window, UINT relation) override { return Watched(inner_.GetWindow(window, relation)); }
  HWND GetParent(HWND window) override { return Watched(inner_.GetParent(window)); }
  DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) override {
    return Watched(inner_.GetWindowThreadProcessId(window, processId));
  }
  int GetWindowTextLengthA(HWND window) override { return Watched(inner_.GetWindowTextLengthA(window)); }
  int GetWindowTextA(HWND window, LPSTR buffer, int maxCount) override {
    return Watched(inner_.GetWindowTextA(window, buffer, maxCount));
  }
  int GetClassNameA(HWND window, LPSTR buffer, int maxCount) override {
    return Watched(inner_.GetClassNameA(window, buffer, maxCount));
  }
  LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return Watched(inner_.SendMessageA(window, message, wParam, lParam));
  }
  LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return Watched(inner_.SendMessageW(window, message, wParam, lParam));
  }
  BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return Watched(inner_.SendNotifyMessageA(window, message, wParam, lParam));
  }
  BOOL IsWindowUnicode(HWND window) override { return Watched(inner_.IsWindowUnicode(window)); }
  BOOL ShowWindow(HWND window, int command) override { return Watched(inner_.ShowWindow(window, command)); }
  BOOL ShowWindowAsync(HWND window, int command) override { return Watched(inner_.ShowWindowAsync(window, command)); }
  HWND SetFocus(HWND window) override { return Watched(inner_.SetFocus(window)); }
  BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) override {
    return Watched(inner_.SetWindowPos(window, insertAfter, x, y, cx, cy, flags));
  }
  HMENU GetMenu(HWND window) override { return Watched(inner_.GetMenu(window)); }
  int GetMenuItemCount(HMENU menu) override { return Watched(inner_.GetMenuItemCount(menu)); }
  HMENU GetSubMenu(HMENU menu, int position) override { return Watched(inner_.GetSubMenu(menu, position)); }
  UINT GetMenuItemID(HMENU menu, int position) override { return Watched(inner_.GetMenuItemID(menu, position)); }
  int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int maxCount, UINT flags) override {
    return Watched(inner_.GetMenuStringA(menu, item, buffer, maxCount, flags));
  }
  int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) override {
    return inner_.MessageBoxA(owner, text, caption, type);
  }
  void PumpPendingMessages() override { inner_.PumpPendingMessages(); }

 protected:
  virtual void AfterWindowCall() {}

 private:
  template <typename Result>
  Result Watched(Result result) {
    AfterWindowCall();
    return result;
  }

  WindowSystem& inner_;
};

}  // namespace clientkit
