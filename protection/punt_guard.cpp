#include "punt_guard.h"

#include <algorithm>
#include <array>

#include "chat_lines.h"
#include "settings.h"
#include "text.h"

namespace protection {

namespace {

constexpr int kRetortCount = 5;
constexpr std::string_view kUntitledSender = "ntitled";  // what the sender rule leaves of "Untitled"

// Letter case and surrounding spaces do not make a denied name new.
std::string DeniedForm(std::string_view name) { return clientkit::Trim(clientkit::LowerCase(name)); }

bool AlreadyDenied(const std::vector<std::string>& list2, std::string_view sender) {
  const std::string wanted = DeniedForm(sender);
  return std::ranges::any_of(list2, [&](const std::string& name) { return DeniedForm(name) == wanted; });
}

// One IM of the tick's list, by the guard's steps. The posts of the IMs before it let other
// ticks run, and the client opens and closes windows as it likes, so the window is looked at
// again first: it may have been handled, closed, or its handle given to another window.
void GuardIm(clientkit::ClientKit& kit, clientkit::WindowHandle im, DeniedList denied, const RandomDraw& draw) {
  const std::optional<std::string> message = kit.HeldImMessage(im);
  if (!message) return;
  const std::optional<PuntKind> kind = ClassifyPunt(*message);
  if (!kind) return;
  // The punt is made harmless before anything else is looked at.
  kit.KillImText(im);
  kit.windows().ShowWindow(im, SW_SHOWMINIMIZED);
  // Handled, it goes below the other windows, the chat room among them: every chat post looks
  // the room up from the top, past every window above it, and a flood leaves hundreds of these.
  kit.windows().SetWindowPos(im, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  const std::string sender = clientkit::SenderFromCaption(kit.WindowCaption(im));
  if (sender.empty() || sender == kUntitledSender) return;
  if (AlreadyDenied(denied.list2, sender)) return;
  // Both lists are complete before the first post lets other ticks in.
  denied.list2.push_back(sender);
  denied.list1.Append(sender);
  // The banner and the retort go out together: a guard tick run inside the banner's post
  // would otherwise put its own pair between them, and the retorts out of the list's order.
  const std::string retort = std::string(LinePrefix) + sender + Retort(*kind, ChooseOneOf(kRetortCount, draw));
  kit.PostChatLines({GuardBannerLine, retort});
}

}  // namespace

std::string Retort(PuntKind kind, int n) {
  // The signature retorts quote the punter's site back at the sender.
  const auto quotingTheSite = [](std::string_view rest) {
    return ", " + std::string(SiteSignatureShown) + std::string(rest);
  };
  struct Replies {
    std::string signaturePunt;
    std::string errorPunt;
  };
  const std::array<Replies, kRetortCount> replies{{
      {quotingTheSite("?  Is that ur WWW."), ", Error Punt?  Whats that."},
      {quotingTheSite("; Nice site!"), ", You're Im was blank!"},
      {quotingTheSite(", Thanx for the link."), ", My Grandmother made that Error Punt."},
      {", Your punter is lame.", ", Your punter is lame."},
      {", So thats a 2.5 punt!  Thats weak.", ", So thats an error punt!  Thats weak."},
  }};
  const Replies& reply = replies.at(static_cast<std::size_t>(n - 1));
  return kind == PuntKind::SignaturePunt ? reply.signaturePunt : reply.errorPunt;
}

void GuardTick(clientkit::ClientKit& kit, DeniedList denied, const RandomDraw& draw) {
  // Every IM, not the topmost alone: one that is no punt, or one already handled, would
  // otherwise hide the punts behind it. Whether each still holds its text is for its turn.
  for (const clientkit::WindowHandle im : kit.ImWindowsWithChildren()) GuardIm(kit, im, denied, draw);
}

}  // namespace protection
