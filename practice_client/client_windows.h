// What the client's files share of its windows: the class names it registers, its private
// messages, the procedures its classes start from, and small window helpers.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace practice::detail {

struct ClientWindow;

inline constexpr char kCallsClass[] = "PracticeClientCalls";
inline constexpr char kFrameClass[] = "AOL Frame25";
inline constexpr char kChildClass[] = "AOL Child";
inline constexpr char kEditClass[] = "_AOL_Edit";
inline constexpr char kViewClass[] = "_AOL_View";
inline constexpr char kListboxClass[] = "_AOL_Listbox";
inline constexpr char kTextClass[] = "RICHCNTL";
inline constexpr char kIconClass[] = "_AOL_Icon";
inline constexpr char kButtonClass[] = "_AOL_Button";
inline constexpr char kStaticClass[] = "_AOL_Static";
inline constexpr char kStateProperty[] = "PracticeClientState";  // the client's state, on its MDI area

inline constexpr UINT kRunCall = WM_APP;                // lParam: the std::function<void()> to run
inline constexpr UINT kRaiseSwitchNotice = WM_APP + 1;  // wParam: 1 when IMs went on
inline constexpr UINT kFillText = WM_APP + 2;           // an IM text's own: lParam, the std::string_view to hold
inline constexpr UINT kFirstMdiChildId = 50000;         // far above the menu's commands

// The procedures are noexcept: on 32-bit Windows an exception cannot unwind through the window
// manager's frames, so one that reached them would end the client there on either bitness.
LRESULT CALLBACK ClientWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
LRESULT CALLBACK MdiAreaProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
LRESULT CALLBACK OwnTextProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

// The window being created on this thread: its procedure binds it at its first message.
extern thread_local ClientWindow* windowBeingCreated;

inline HINSTANCE Module() { return GetModuleHandleA(nullptr); }

inline std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

inline std::string TextOf(HWND hwnd) {
  std::string text(static_cast<std::size_t>(std::max(GetWindowTextLengthA(hwnd), 0)), '\0');
  if (!text.empty()) text.resize(static_cast<std::size_t>(GetWindowTextA(hwnd, text.data(), int(text.size()) + 1)));
  return text;
}

inline RECT Place(int x, int y, int width, int height) { return RECT{x, y, x + width, y + height}; }

inline RECT ClientArea(HWND hwnd) {
  RECT area{};
  GetClientRect(hwnd, &area);
  return area;
}

}  // namespace practice::detail
