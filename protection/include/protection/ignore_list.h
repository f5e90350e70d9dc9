// The ignore list of the IM Ignore window: closes every IM from a listed name while its watch runs.
#pragma once

#include <string>
#include <vector>

#include "clientkit/client_kit.h"
#include "forms/forms.h"
#include "protection/tick_agenda.h"

namespace protection {

void AddIgnoreName(int characterCode, forms::TextBox& nameBox, forms::ListBox& ignoredNames);
void ToggleIgnore(forms::ListBox& ignoredNames, forms::Button3D& watchSwitch, forms::Timer& watchTimer);
void ClearIgnoreList(forms::ListBox& ignoredNames);
// What the ignore watch keeps from one tick to the next.
struct IgnoreWatch {
  TickAgenda agenda{TickAgenda::First::Claimed};
  std::vector<std::string> namesSwept;       // the list as the last tick had it, in lower case
  clientkit::WindowHandle imSeen = nullptr;  // an IM open at the last tick, if any was
};

// The agenda's visits: while the shield serves, the IMs it says are new or renamed, the windows
// named, those asked to close and not gone, those it does not watch and the net's step; once a
// name is added, and while no shield serves, every IM.
void IgnoreTick(clientkit::ClientKit& kit, forms::ListBox& ignoredNames, IgnoreWatch& watch);

}  // namespace protection
