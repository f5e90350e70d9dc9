#include "protection/idle_bot.h"

namespace protection {

void IdleTick(clientkit::ClientKit& kit) {
  namespace names = clienttext::names;
  const clientkit::WindowHandle prompt = kit.windows().FindWindowA(names::kPaletteClass, names::kIdlePromptTitle);
  kit.PressWithSpaceKey(kit.ChildWithCaption(prompt, names::kOkCaption));
  kit.DismissClientModal();
}

void ToggleIdleBot(clientkit::ClientKit& kit, forms::Menu::ItemRef idleBotItem, forms::Timer& idleTimer) {
  if (!kit.RequireSignOn()) return;
  if (idleBotItem.Checked()) {
    idleBotItem.SetChecked(false);
    idleTimer.SetEnabled(false);
  } else {
    idleTimer.SetEnabled(true);
    idleBotItem.SetChecked(true);
  }
}

}  // namespace protection
