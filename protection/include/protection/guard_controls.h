// The guard's controls: its switch, the manual kill and the count of the denied.
#pragma once

#include "clientkit/client_kit.h"
#include "forms/forms.h"

namespace protection {

void ToggleGuard(clientkit::ClientKit& kit, forms::Button3D& guardSwitch, forms::Timer& guardTimer);
void ManualKill(clientkit::ClientKit& kit);
void DeniedCountTick(const forms::ListBox& deniedNames, forms::Label& deniedCount);

}  // namespace protection
