// Walks a pop-up menu with the keyboard, as a person would. A menu opened by TrackPopupMenu is
// modal on the thread that opened it, so a test of its own process watches the walk from another
// thread.
#pragma once

#include <windows.h>

#include <future>
#include <optional>
#include <vector>

#include "testing/processes.h"

namespace testkit {

// The process's newest visible pop-up menu window; 0 if none.
HWND VisibleMenu(DWORD processId);

// Presses the keys in the process's next pop-up menu, in order, all of them together once it shows
// and its process has waited for input; after VK_RIGHT the submenu that opens takes the next keys.
// Gives where the menu opened once every menu has closed again; nothing if no menu showed, or if
// one stayed open: that one is said in the test's output and closed, so that the test goes on.
std::optional<RECT> PressKeysInMenu(DWORD processId, const std::vector<WPARAM>& keys, Milliseconds timeout = kPatience);

// The same for the next pop-up menu that the calling thread opens: its loop posts the keys itself,
// at the first message it takes, and the walk is watched from a thread of its own.
std::future<std::optional<RECT>> PressKeysInNextMenu(std::vector<WPARAM> keys);

}  // namespace testkit
