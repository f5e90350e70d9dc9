// The window system the program's kit talks through: the window manager itself, with the kit's
// message boxes and pumps going through the forms layer, so that the sign-on box is modal to the
// whole program like every other box, and the keyboard moves between controls inside a pump too.
#pragma once

#include "clientkit/window_system.h"
#include "forms/forms.h"

namespace shell {

class ProgramWindowSystem final : public clientkit::ForwardingWindowSystem {
 public:
  using ForwardingWindowSystem::ForwardingWindowSystem;

  int MessageBoxA(HWND /*owner*/, LPCSTR text, LPCSTR caption, UINT type) override {
    return forms::ShowMessageBox(text, type, caption);
  }
  void PumpPendingMessages() override { forms::DoEvents(); }
};

}  // namespace shell
