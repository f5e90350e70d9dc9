#include "testing/foreign_windows.h"

#include "testing/window_tools.h"

namespace testkit {

namespace {

POINT CentreOnScreen(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  POINT centre{client.right / 2, client.bottom / 2};
  ClientToScreen(window, &centre);
  return centre;
}

}  // namespace

HWND FindTopLevel(DWORD processId, std::string_view className, std::optional<std::string_view> caption) {
  for (const HWND window : TopLevelWindows(processId)) {
    if (!IsWindowVisible(window)) continue;
    if (!className.empty() && !IsOfClass(window, className)) continue;
    if (caption && WindowText(window) != *caption) continue;
    return window;
  }
  return nullptr;
}

HWND WaitForTopLevel(DWORD processId, std::string_view className, std::optional<std::string_view> caption,
                     Milliseconds timeout) {
  return AwaitWindow([&] { return FindTopLevel(processId, className, caption); }, timeout);
}

std::vector<HWND> Descendants(HWND root) {
  std::vector<HWND> found;
  for (HWND child = GetWindow(root, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    found.push_back(child);
    const std::vector<HWND> below = Descendants(child);
    found.insert(found.end(), below.begin(), below.end());
  }
  return found;
}

HWND FindDescendant(HWND root, std::string_view caption) {
  for (const HWND window : Descendants(root)) {
    if (WindowText(window) == caption) return window;
  }
  return nullptr;
}

HWND FirstDescendantOfClass(HWND root, std::string_view className) {
  for (const HWND window : Descendants(root)) {
    if (IsOfClass(window, className)) return window;
  }
  return nullptr;
}

// Across processes the list box answers in UTF-16 whatever was asked, so ask in UTF-16.
std::vector<std::string> ListBoxItems(HWND list) {
  std::vector<std::string> items;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, i, 0);
    if (length == LB_ERR) break;  // the list shrank while it was read
    std::wstring wide(length + 1, L'\0');
    const LRESULT got = SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(wide.data()));
    if (got == LB_ERR) break;
    wide.resize(got);
    std::string bytes(wide.size() * 2, '\0');
    bytes.resize(WideCharToMultiByte(1252, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                                     static_cast<int>(bytes.size()), nullptr, nullptr));
    items.push_back(std::move(bytes));
  }
  return items;
}

void Click(HWND window) {
  const POINT centre = CentreOnScreen(window);
  SetCursorPos(centre.x, centre.y);
  POINT inClient = centre;
  ScreenToClient(window, &inClient);
  const LPARAM where = MAKELPARAM(inClient.x, inClient.y);
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
  PostMessageA(window, WM_LBUTTONUP, 0, where);
}

void Type(HWND edit, std::string_view text) {
  for (const char c : text) PostMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
}

void PressEnter(HWND window) { PostKey(window, VK_RETURN); }

}  // namespace testkit
