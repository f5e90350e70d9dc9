#include "protection/main_window_handlers.h"

#include <string>

#include "protection/chat_lines.h"
#include "resume_next.h"

namespace protection {

namespace {

constexpr std::string_view kActivateCaption = "Activate";
constexpr std::string_view kDeactivateCaption = "Deactivate";

}  // namespace

void ToggleGuard(clientkit::ClientKit& kit, forms::Button3D& ssCommand1, forms::Timer& timer1) {
  if (!kit.RequireSignOn()) return;
  if (ssCommand1.Caption() == kDeactivateCaption) {
    ssCommand1.SetCaption(kActivateCaption);
    timer1.SetEnabled(false);
    return;
  }
  ssCommand1.SetCaption(kDeactivateCaption);
  // The guard starts whatever fails in the announcement; its timer comes last so that no
  // guard tick runs before both lines are out.
  std::string screenName;
  ResumeNext([&] { screenName = kit.CurrentScreenName(); }, [&] { AnnounceActivation(kit, screenName); },
             [&] { timer1.SetEnabled(true); });
}

void ManualKill(clientkit::ClientKit& kit) {
  if (!kit.RequireSignOn()) return;
  const clientkit::WindowHandle im = kit.FindOpenIm();
  if (im == nullptr) return;
  kit.KillImText(im);
}

void DeniedCountTick(const forms::ListBox& list1, forms::Label& label2) {
  label2.SetCaption(std::to_string(list1.Count()));
}

}  // namespace protection
