// The idle bot: presses OK on the idle-timer prompt and dismisses stray client modals.
#pragma once

#include "clientkit/client_kit.h"
#include "forms/forms.h"

namespace protection {

void IdleTick(clientkit::ClientKit& kit);
void ToggleIdleBot(clientkit::ClientKit& kit, forms::Menu::ItemRef idleBotItem, forms::Timer& idleTimer);

}  // namespace protection
