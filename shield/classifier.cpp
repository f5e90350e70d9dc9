// The portable rule of which window is an IM's text control, on the real window system.
#include "shield/classifier.h"

#include "clienttext/im_reading.h"
#include "shield_internal.h"

namespace shield::internal {
namespace {

struct Win32Windows {
  HWND Parent(HWND window) const noexcept { return GetAncestor(window, GA_PARENT); }
  HWND FirstChild(HWND window) const noexcept { return GetWindow(window, GW_CHILD); }
  HWND Next(HWND window) const noexcept { return GetWindow(window, GW_HWNDNEXT); }
  bool IsTopLevel(HWND window) const noexcept { return GetAncestor(window, GA_PARENT) == GetDesktopWindow(); }
  bool OnThisThread(HWND window) const noexcept {
    return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
  }
  std::size_t ClassName(HWND window, char* buffer, std::size_t room) const noexcept {
    const int length = GetClassNameA(window, buffer, static_cast<int>(room));
    return length <= 0 ? 0 : static_cast<std::size_t>(length);
  }
};

}  // namespace

HWND ImOfTextControl(HWND control) noexcept {
  Win32Windows windows;
  return shield::ImOfTextControl(windows, control);
}

bool IsAreaChild(HWND window) noexcept {
  Win32Windows windows;
  return shield::IsAreaChild(windows, window);
}

HWND FirstChildOfClass(HWND parent, std::string_view name) noexcept {
  Win32Windows windows;
  return clienttext::FirstChildOfClass(windows, parent, name);
}

HWND ImTextControl(HWND im) noexcept {
  Win32Windows windows;
  return clienttext::ImTextControl(windows, im);
}

HWND ImWithCaption(HWND control, HeapText& caption, HWND foundBefore) noexcept {
  const HWND im =
      foundBefore != nullptr && GetAncestor(control, GA_PARENT) == foundBefore ? foundBefore : ImOfTextControl(control);
  return im != nullptr && ReadCaption(im, caption) && clienttext::IsImCaption(caption.view()) ? im : nullptr;
}

}  // namespace shield::internal
