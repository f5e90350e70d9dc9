#include "im_switch.h"

#include <string_view>

namespace protection {

namespace {

constexpr std::string_view kSwitchMessage = "This anti kicks ass!";
constexpr char kUpchatFrameClass[] = "aol frame25";
constexpr char kUpchatModalClass[] = "_AOL_MODAL";

// The service switches the member's IMs on an IM to its command name and answers with a notice.
void SwitchIms(clientkit::ClientKit& kit, std::string_view command) {
  if (!kit.RequireSignOn()) return;
  kit.SendInstantMessage(command, kSwitchMessage);
  kit.AwaitClientNoticeOk();
}

}  // namespace

void ImsOff(clientkit::ClientKit& kit) { SwitchIms(kit, "$im_off"); }

void ImsOn(clientkit::ClientKit& kit) { SwitchIms(kit, "$im_on"); }

void UpchatOn(clientkit::ClientKit& kit) {
  if (!kit.RequireSignOn()) return;
  clientkit::WindowSystem& windows = kit.windows();
  const clientkit::WindowHandle frame = windows.FindWindowA(kUpchatFrameClass, nullptr);
  const clientkit::WindowHandle modal = windows.FindWindowA(kUpchatModalClass, nullptr);
  windows.ShowWindow(modal, SW_SHOWMINIMIZED);
  windows.ShowWindow(modal, SW_HIDE);
  windows.SetFocus(frame);
}

void UpchatOff(clientkit::ClientKit& kit) {
  if (!kit.RequireSignOn()) return;
  clientkit::WindowSystem& windows = kit.windows();
  const clientkit::WindowHandle modal = windows.FindWindowA(kUpchatModalClass, nullptr);
  windows.ShowWindow(modal, SW_SHOWNORMAL);
  windows.ShowWindow(modal, SW_SHOW);
}

}  // namespace protection
