// The guard's calls to the window system, each timed on the client's clock as it passes below the
// kit, for a benchmark to count or log by kind ("GetWindow", "SendMessage WM_CLOSE", ...).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "clientkit/window_system.h"
#include "practice_client/practice_client.h"

namespace bench {

class TimedCalls : public clientkit::ForwardingWindowSystem {
 protected:
  // Each call once it has returned: its kind, and when it began and ended.
  virtual void Took(const std::string& kind, std::int64_t begun, std::int64_t ended) = 0;

 private:
  template <typename Call>
  auto Timed(const std::string& kind, Call call) {
    const std::int64_t begun = practice::PracticeClient::NowMicros();
    auto result = call();
    Took(kind, begun, practice::PracticeClient::NowMicros());
    return result;
  }

  static std::string MessageName(UINT message) {
    switch (message) {
      case WM_CLOSE:
        return "SendMessage WM_CLOSE";
      case WM_GETTEXT:
        return "SendMessage WM_GETTEXT";
      case WM_GETTEXTLENGTH:
        return "SendMessage WM_GETTEXTLENGTH";
      case WM_SETTEXT:
        return "SendMessage WM_SETTEXT";
      case WM_CHAR:
        return "SendMessage WM_CHAR";
      case WM_NULL:
        return "SendMessage WM_NULL";
      default:
        return "SendMessage " + std::to_string(message);
    }
  }

 public:
  using ForwardingWindowSystem::ForwardingWindowSystem;

  HWND GetWindow(HWND window, UINT relation) override {
    return Timed("GetWindow", [&] { return ForwardingWindowSystem::GetWindow(window, relation); });
  }
  HWND GetParent(HWND window) override {
    return Timed("GetParent", [&] { return ForwardingWindowSystem::GetParent(window); });
  }
  int GetWindowTextA(HWND window, LPSTR buffer, int maxCount) override {
    return Timed("GetWindowTextA", [&] { return ForwardingWindowSystem::GetWindowTextA(window, buffer, maxCount); });
  }
  int GetWindowTextLengthA(HWND window) override {
    return Timed("GetWindowTextLengthA", [&] { return ForwardingWindowSystem::GetWindowTextLengthA(window); });
  }
  int GetClassNameA(HWND window, LPSTR buffer, int maxCount) override {
    return Timed("GetClassNameA", [&] { return ForwardingWindowSystem::GetClassNameA(window, buffer, maxCount); });
  }
  BOOL IsWindowUnicode(HWND window) override {
    return Timed("IsWindowUnicode", [&] { return ForwardingWindowSystem::IsWindowUnicode(window); });
  }
  BOOL ShowWindow(HWND window, int command) override {
    return Timed("ShowWindow", [&] { return ForwardingWindowSystem::ShowWindow(window, command); });
  }
  BOOL ShowWindowAsync(HWND window, int command) override {
    return Timed("ShowWindowAsync", [&] { return ForwardingWindowSystem::ShowWindowAsync(window, command); });
  }
  BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) override {
    return Timed("SetWindowPos",
                 [&] { return ForwardingWindowSystem::SetWindowPos(window, insertAfter, x, y, cx, cy, flags); });
  }
  LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return Timed(MessageName(message),
                 [&] { return ForwardingWindowSystem::SendMessageA(window, message, wParam, lParam); });
  }
  BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return Timed("SendNotifyMessage " + MessageName(message).substr(std::string_view("SendMessage ").size()),
                 [&] { return ForwardingWindowSystem::SendNotifyMessageA(window, message, wParam, lParam); });
  }
  LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return Timed(MessageName(message) + "(W)",
                 [&] { return ForwardingWindowSystem::SendMessageW(window, message, wParam, lParam); });
  }
};

}  // namespace bench
