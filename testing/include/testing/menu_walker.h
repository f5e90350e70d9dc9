// Walks a pop-up menu with the keyboard, as a person would. A menu opened by TrackPopupMenu is
// modal on the thread that opened it, so a test of its own process walks it from another thread.
#pragma once

#include <windows.h>

#include <future>
#include <optional>
#include <vector>

#include "testing/processes.h"

namespace testkit {

// The process's newest visible pop-up menu window other than those given; 0 if none.
HWND VisibleMenu(DWORD processId, const std::vector<HWND>& except = {});

// Presses the keys in the process's next pop-up menu, one at a time; after VK_RIGHT the submenu
// that opens takes the next keys. The pointer is moved off the menu first, or the item under it
// would follow the pointer instead of the keys. Gives where the menu opened once every menu has
// closed again; nothing if a menu never showed or stayed open.
std::optional<RECT> PressKeysInMenu(DWORD processId, std::vector<WPARAM> keys, Milliseconds timeout = kPatience);

// The same in this process, from a thread of its own, for the menu the calling thread opens next.
std::future<std::optional<RECT>> PressKeysInNextMenu(std::vector<WPARAM> keys);

}  // namespace testkit
