// The program's windows under test: the program loaded over the real window manager, and what
// the tests of its windows do as a person would.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "clientkit/client_kit.h"
#include "clientkit/win32_window_system.h"
#include "shell/program.h"
#include "shell/program_window_system.h"
#include "testing/menu_walker.h"
#include "testing/pump_until.h"

namespace shell {

inline bool Topmost(HWND window) { return (GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

class ShellTest : public testing::Test {
 protected:
  // Clicks "Other" and walks the menu that opens with keys from another thread, as a person would;
  // returns once the click's handler, and so the chosen item's, has run.
  void ChooseFromImMenu(std::vector<WPARAM> keys) {
    auto walker = testkit::PressKeysInNextMenu(std::move(keys));
    SendMessageA(program.form1().ssCommand3.handle(), BM_CLICK, 0, 0);
    walker.get();
  }

  static std::vector<WPARAM> IgnoreBot() { return {VK_DOWN, VK_RETURN}; }
  static std::vector<WPARAM> IdleBot() { return {VK_DOWN, VK_DOWN, VK_RETURN}; }

  std::atomic<bool> cancel{false};
  clientkit::Win32WindowSystem windowManager;
  ProgramWindowSystem windowSystem{windowManager};
  clientkit::ClientKit kit{windowSystem, {.timeout = std::chrono::seconds(5), .cancel = &cancel}};
  Program program{kit, cancel};
};

}  // namespace shell
