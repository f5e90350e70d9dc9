// Looking at windows, this process's or another's, and acting on them as a person's keyboard
// would. Texts are Windows-1252 byte strings.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "testing/processes.h"

namespace testkit {

std::string WindowText(HWND window);  // a caption, or a control's text
std::string ClassName(HWND window);
bool IsOfClass(HWND window, std::string_view className);  // class names compare without regard to case
bool IsShown(HWND window);                                // visible, with its parents

// Waits until the window found is there and visible; 0 if it never was.
HWND AwaitWindow(const std::function<HWND()>& find, Milliseconds timeout = kPatience);

// A key down and up, posted as the keyboard would send them.
void PostKey(HWND window, WPARAM key);

LOGFONTA FontOf(HWND control);
// A control's place in its parent's client area, in pixels.
RECT PlacementIn(HWND control, HWND parent);
// Whether a window stands in the middle of the screen, as a form centred on it is made.
bool CentredOnScreen(HWND window);

}  // namespace testkit
