// Counts the calls that reach the window manager, for tests and benchmarks of what an
// operation costs.
#pragma once

#include <cstddef>

#include "clientkit/window_system.h"

namespace clientkit {

class CountingWindowSystem final : public ForwardingWindowSystem {
 public:
  using ForwardingWindowSystem::ForwardingWindowSystem;

  std::size_t calls() const { return calls_; }
  void Reset() { calls_ = 0; }

  HWND FindWindowA(LPCSTR className, LPCSTR title) override {
    ++calls_;
    return ForwardingWindowSystem::FindWindowA(className, title);
  }
  HWND GetWindow(HWND window, UINT relation) override {
    ++calls_;
    return ForwardingWindowSystem::GetWindow(window, relation);
  }
  HWND GetParent(HWND window) override {
    ++calls_;
    return ForwardingWindowSystem::GetParent(window);
  }
  DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) override {
    ++calls_;
    return ForwardingWindowSystem::GetWindowThreadProcessId(window, processId);
  }
  int GetWindowTextLengthA(HWND window) override {
    ++calls_;
    return ForwardingWindowSystem::GetWindowTextLengthA(window);
  }
  int GetWindowTextA(HWND window, LPSTR buffer, int maxCount) override {
    ++calls_;
    return ForwardingWindowSystem::GetWindowTextA(window, buffer, maxCount);
  }
  int GetClassNameA(HWND window, LPSTR buffer, int maxCount) override {
    ++calls_;
    return ForwardingWindowSystem::GetClassNameA(window, buffer, maxCount);
  }
  LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    ++calls_;
    return ForwardingWindowSystem::SendMessageA(window, message, wParam, lParam);
  }
  LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    ++calls_;
    return ForwardingWindowSystem::SendMessageW(window, message, wParam, lParam);
  }
  BOOL IsWindowUnicode(HWND window) override {
    ++calls_;
    return ForwardingWindowSystem::IsWindowUnicode(window);
  }
  BOOL ShowWindow(HWND window, int command) override {
    ++calls_;
    return ForwardingWindowSystem::ShowWindow(window, command);
  }
  HWND SetFocus(HWND window) override {
    ++calls_;
    return ForwardingWindowSystem::SetFocus(window);
  }
  BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) override {
    ++calls_;
    return ForwardingWindowSystem::SetWindowPos(window, insertAfter, x, y, cx, cy, flags);
  }
  HMENU GetMenu(HWND window) override {
    ++calls_;
    return ForwardingWindowSystem::GetMenu(window);
  }
  int GetMenuItemCount(HMENU menu) override {
    ++calls_;
    return ForwardingWindowSystem::GetMenuItemCount(menu);
  }
  HMENU GetSubMenu(HMENU menu, int position) override {
    ++calls_;
    return ForwardingWindowSystem::GetSubMenu(menu, position);
  }
  UINT GetMenuItemID(HMENU menu, int position) override {
    ++calls_;
    return ForwardingWindowSystem::GetMenuItemID(menu, position);
  }
  int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int maxCount, UINT flags) override {
    ++calls_;
    return ForwardingWindowSystem::GetMenuStringA(menu, item, buffer, maxCount, flags);
  }

 private:
  std::size_t calls_ = 0;
};

}  // namespace clientkit
