// The ignore list of the IM Ignore window: closes every IM from a listed name while its watch runs.
#pragma once

#include "clientkit/client_kit.h"
#include "forms/forms.h"
#include "protection/tick_agenda.h"

namespace protection {

void AddIgnoreName(int characterCode, forms::TextBox& nameBox, forms::ListBox& ignoredNames);
void ToggleIgnore(forms::ListBox& ignoredNames, forms::Button3D& watchSwitch, forms::Timer& watchTimer);
void ClearIgnoreList(forms::ListBox& ignoredNames);
// The agenda's visits: while the shield serves, the IMs it says are new or renamed, those it does
// not watch and the net's step; otherwise the windows named and then every IM.
void IgnoreTick(clientkit::ClientKit& kit, forms::ListBox& ignoredNames, TickAgenda& agenda);

}  // namespace protection
