// The program's end of the shield: the DLL beside the exe, the in-context hook it sets in one
// client's process while the guard is active, and the shared section that tells the shield the
// guard's state and where to post its wake-up. Without the DLL, or for a client it cannot
// hook, it does nothing and the guard works from outside alone.
#pragma once

#include <windows.h>

#include "shield_section.h"

namespace shield {

// What the program's wake window posts on when the shield wakes it.
struct WakeUp {
  HWND window = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
};

class ShieldLink {
 public:
  explicit ShieldLink(WakeUp wakeUp);
  ~ShieldLink();  // unhooks: the client's holds end
  ShieldLink(const ShieldLink&) = delete;
  ShieldLink& operator=(const ShieldLink&) = delete;

  // While guarding, hooks the client whose frame this is (again when it is another client's);
  // otherwise, or with no frame, unhooks. Cheap when nothing changed.
  void Follow(bool guarding, HWND clientFrame);
  // A tick of the guard runs: the shield may post its next wake-up (one is enough till then).
  void GuardTicked();

 private:
  void OpenSection(DWORD clientProcessId);
  void CloseSection();
  void Hook(DWORD clientProcessId);
  void Unhook();

  WakeUp wakeUp_;
  HMODULE module_ = nullptr;
  HWND wakeWindow_ = nullptr;  // of the shield's wake class: all the shield may post to
  WINEVENTPROC procedure_ = nullptr;
  HWND frame_ = nullptr;  // the frame last followed, hooked or not
  HWINEVENTHOOK hook_ = nullptr;
  DWORD sectionClient_ = 0;  // the client process whose section is open
  HANDLE section_ = nullptr;
  SharedState* state_ = nullptr;
};

}  // namespace shield
