// The ignore list of the IM Ignore window: closes every IM from a listed name while its watch runs.
#pragma once

#include "clientkit/client_kit.h"
#include "forms/forms.h"
#include "protection/named_windows.h"

namespace protection {

void AddIgnoreName(int characterCode, forms::TextBox& text1, forms::ListBox& list1);
void ToggleIgnore(forms::ListBox& list1, forms::Button3D& ssCommand1, forms::Timer& timer1);
void ClearIgnoreList(forms::ListBox& list1);
// The named windows first, then the sweep of every IM.
void IgnoreTick(clientkit::ClientKit& kit, forms::ListBox& list1, NamedWindows& named);
void IgnoreTick(clientkit::ClientKit& kit, forms::ListBox& list1);  // with none named

}  // namespace protection
