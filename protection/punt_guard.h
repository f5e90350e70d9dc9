// The punt guard: one tick looks at every open IM, and for each whose message is a punt kills
// its text, minimises it and denies the sender; then it posts the banner and a retort for each.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chance.h"
#include "client_kit.h"
#include "forms/forms.h"
#include "named_windows.h"
#include "punt_patterns.h"

namespace protection {

using clientkit::ClassifyPunt;
using clientkit::PuntKind;

// The names denied during this run, in order: List1 shows them, List2 serves the duplicate test.
struct DeniedList {
  forms::ListBox& list1;
  std::vector<std::string>& list2;
};

std::string Retort(PuntKind kind, int n);  // n from 1 to 5
// The named windows first, then the sweep of every IM.
void GuardTick(clientkit::ClientKit& kit, DeniedList denied, const RandomDraw& draw, NamedWindows& named);
void GuardTick(clientkit::ClientKit& kit, DeniedList denied, const RandomDraw& draw);  // with none named

}  // namespace protection
