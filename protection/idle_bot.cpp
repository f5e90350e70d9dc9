#include "protection/idle_bot.h"

namespace protection {

void IdleTick(clientkit::ClientKit& kit) {
  namespace names = clientkit::names;
  const clientkit::WindowHandle prompt = kit.windows().FindWindowA(names::kPaletteClass, names::kIdlePromptTitle);
  kit.PressWithSpaceKey(kit.ChildWithCaption(prompt, names::kOkCaption));
  kit.DismissClientModal();
}

void ToggleIdleBot(clientkit::ClientKit& kit, forms::Menu::ItemRef idlebot, forms::Timer& timer3) {
  if (!kit.RequireSignOn()) return;
  if (idlebot.Checked()) {
    idlebot.SetChecked(false);
    timer3.SetEnabled(false);
  } else {
    timer3.SetEnabled(true);
    idlebot.SetChecked(true);
  }
}

}  // namespace protection
