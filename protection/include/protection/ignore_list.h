// The ignore list of the IM Ignore window: closes every IM from a listed name while its watch runs.
#pragma once

#include "clientkit/client_kit.h"
#include "forms/forms.h"
#include "protection/named_windows.h"

namespace protection {

void AddIgnoreName(int characterCode, forms::TextBox& nameBox, forms::ListBox& ignoredNames);
void ToggleIgnore(forms::ListBox& ignoredNames, forms::Button3D& watchSwitch, forms::Timer& watchTimer);
void ClearIgnoreList(forms::ListBox& ignoredNames);
// The named windows first, then the sweep of every IM.
void IgnoreTick(clientkit::ClientKit& kit, forms::ListBox& ignoredNames, NamedWindows& named);
void IgnoreTick(clientkit::ClientKit& kit, forms::ListBox& ignoredNames);  // with none named

}  // namespace protection
