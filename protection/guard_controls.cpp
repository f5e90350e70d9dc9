#include "protection/guard_controls.h"

#include <string>

#include "protection/chat_lines.h"
#include "resume_next.h"

namespace protection {

namespace {

constexpr std::string_view kActivateCaption = "Activate";
constexpr std::string_view kDeactivateCaption = "Deactivate";

}  // namespace

void ToggleGuard(clientkit::ClientKit& kit, forms::Button3D& guardSwitch, forms::Timer& guardTimer) {
  if (!kit.RequireSignOn()) return;
  if (guardSwitch.Caption() == kDeactivateCaption) {
    guardSwitch.SetCaption(kActivateCaption);
    guardTimer.SetEnabled(false);
    return;
  }
  guardSwitch.SetCaption(kDeactivateCaption);
  // The guard starts whatever fails in the announcement; its timer comes last so that no
  // guard tick runs before both lines are out.
  std::string screenName;
  ResumeNext([&] { screenName = kit.CurrentScreenName(); }, [&] { AnnounceActivation(kit, screenName); },
             [&] { guardTimer.SetEnabled(true); });
}

void ManualKill(clientkit::ClientKit& kit) {
  if (!kit.RequireSignOn()) return;
  const clientkit::WindowHandle im = kit.FindOpenIm();
  if (im == nullptr) return;
  kit.KillImText(im);
}

void DeniedCountTick(const forms::ListBox& deniedNames, forms::Label& deniedCount) {
  deniedCount.SetCaption(std::to_string(deniedNames.Count()));
}

}  // namespace protection
