// The windows of another process, found by class and caption and worked with posted clicks,
// characters and keys, as a person would. Texts are Windows-1252 byte strings.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/processes.h"

namespace testkit {

// The process's first visible top-level window of that class (any class when empty) whose
// caption is exactly the caption given (any caption when none).
HWND FindTopLevel(DWORD processId, std::string_view className, std::optional<std::string_view> caption = {});
HWND WaitForTopLevel(DWORD processId, std::string_view className, std::optional<std::string_view> caption = {},
                     Milliseconds timeout = kPatience);
// Every window below root, depth first, in z-order.
std::vector<HWND> Descendants(HWND root);
// The first window below root whose caption is exactly the caption given.
HWND FindDescendant(HWND root, std::string_view caption);
// The first window below root of that class.
HWND FirstDescendantOfClass(HWND root, std::string_view className);
// The items of another process's standard list box.
std::vector<std::string> ListBoxItems(HWND list);

// A left click at the window's centre, posted as the mouse would send it.
void Click(HWND window);
// Characters typed into an edit control, one WM_CHAR each.
void Type(HWND edit, std::string_view text);
// The Enter key, down and up; the window's message loop makes its character 13, as for a person's key.
void PressEnter(HWND window);

}  // namespace testkit
