// The punt guard: one tick looks at every open IM, or while the shield in the client vouches for
// the IMs it watches only those it holds or does not watch, and for each whose message is a punt
// kills its text, minimises it and denies the sender; then it posts the banner and a retort for each.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clientkit/client_kit.h"
#include "clienttext/punt_patterns.h"
#include "forms/forms.h"
#include "protection/chance.h"
#include "protection/named_windows.h"
#include "protection/shield_watch.h"

namespace protection {

using clientkit::ClassifyPunt;
using clientkit::PuntKind;

// The names denied during this run, in order: List1 shows them, List2 serves the duplicate test.
struct DeniedList {
  forms::ListBox& shown;
  std::vector<std::string>& names;
};

std::string Retort(PuntKind kind, int n);  // n from 1 to 5
// The named windows first, then the IMs the shield does not watch, or every IM while no shield serves.
void GuardTick(clientkit::ClientKit& kit, DeniedList denied, const RandomDraw& draw, NamedWindows& named,
               ShieldWatch& watch);
void GuardTick(clientkit::ClientKit& kit, DeniedList denied, const RandomDraw& draw, NamedWindows& named);
void GuardTick(clientkit::ClientKit& kit, DeniedList denied, const RandomDraw& draw);  // with none named

}  // namespace protection
