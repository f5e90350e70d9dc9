// The punt guard: one tick visits what its agenda gives it (every open IM, or while the shield in
// the client vouches for the IMs it watches only those it holds or does not watch), and for each
// whose message is a punt kills its text, minimises it and denies the sender; then it posts the
// banner and a retort for each.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clientkit/client_kit.h"
#include "clienttext/punt_patterns.h"
#include "forms/forms.h"
#include "protection/chance.h"
#include "protection/tick_agenda.h"

namespace protection {

using clienttext::ClassifyPunt;
using clienttext::PuntKind;

// The names denied during this run, in order: List1 shows them, List2 serves the duplicate test.
struct DeniedList {
  forms::ListBox& shown;
  std::vector<std::string>& names;
};

std::string Retort(PuntKind kind, int n);  // n from 1 to 5
// The agenda's visits, the shield's word and the windows made heard by it already.
void GuardTick(clientkit::ClientKit& kit, DeniedList denied, const RandomDraw& draw, TickAgenda& agenda);

}  // namespace protection
