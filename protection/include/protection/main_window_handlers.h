// The main window's own handlers: the guard's switch, the manual kill and the denied count.
#pragma once

#include "clientkit/client_kit.h"
#include "forms/forms.h"

namespace protection {

void ToggleGuard(clientkit::ClientKit& kit, forms::Button3D& ssCommand1, forms::Timer& timer1);
void ManualKill(clientkit::ClientKit& kit);
void DeniedCountTick(const forms::ListBox& list1, forms::Label& label2);

}  // namespace protection
