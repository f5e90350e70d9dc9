#include "protection/im_switch.h"

#include <string>
#include <string_view>

#include "forms/forms.h"

namespace protection {

namespace {

constexpr std::string_view kSwitchMessage = "This anti kicks ass!";
constexpr char kUpchatFrameClass[] = "aol frame25";
constexpr char kUpchatModalClass[] = "_AOL_MODAL";

// Said once when a wait of the switch ran out, naming the step that did not happen; nothing while
// the program is ending.
void ReportSwitchFailure(const clientkit::ClientKit& kit, const std::string& text) {
  if (kit.Cancelled()) return;
  forms::ShowMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// The service switches the member's IMs on an IM to its command name and answers with a notice.
// Without the send window nothing went out, and any notice that comes is not the service's answer.
void SwitchIms(clientkit::ClientKit& kit, const std::string& command, const std::string& what) {
  if (!kit.RequireSignOn()) return;
  if (!kit.SendInstantMessage(command, kSwitchMessage)) {
    ReportSwitchFailure(kit, "IMs were not switched " + what +
                                 ": the client's Send Instant Message window did not open, so no IM was sent to " +
                                 command + ".");
    return;
  }
  if (!kit.AwaitClientNoticeOk()) {
    ReportSwitchFailure(kit, "IMs may not have been switched " + what + ": the IM to " + command +
                                 " was sent, but the client's notice did not come.");
  }
}

}  // namespace

void ImsOff(clientkit::ClientKit& kit) { SwitchIms(kit, "$im_off", "off"); }

void ImsOn(clientkit::ClientKit& kit) { SwitchIms(kit, "$im_on", "on"); }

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
