#include "protection/punt_guard.h"

#include <algorithm>
#include <array>

#include "clienttext/text.h"
#include "protection/chat_lines.h"
#include "protection/settings.h"

namespace protection {

namespace {

constexpr int kRetortCount = 5;
constexpr std::string_view kUntitledSender = "ntitled";  // what the sender rule leaves of "Untitled"

// Letter case and surrounding spaces do not make a denied name new.
std::string DeniedForm(std::string_view name) { return clienttext::Trim(clienttext::LowerCase(name)); }

bool AlreadyDenied(const std::vector<std::string>& names, std::string_view sender) {
  const std::string wanted = DeniedForm(sender);
  return std::ranges::any_of(names, [&](const std::string& name) { return DeniedForm(name) == wanted; });
}

// One IM by the guard's steps; a new denial leaves its banner and retort in lines, for the
// tick to post once every IM is done. The client opens and closes windows as it likes, so the
// window is looked at again first: it may have been handled, closed, or its handle given to
// another window. One without its text control has been handled, or its control is still to be
// made, and that control's creation names it again.
Look GuardIm(clientkit::ClientKit& kit, clientkit::WindowHandle im, DeniedList denied, const RandomDraw& draw,
             std::vector<std::string>& lines) {
  const std::optional<clientkit::CaptionedIm> captioned = kit.CaptionedImOf(im);
  if (!captioned) return {};
  const std::optional<clientkit::ImMessage> read = kit.ImMessageOf(*captioned);
  if (!read) return {ImFound::NoText};
  const std::optional<PuntKind> kind = ClassifyPunt(read->message);
  if (!kind) return {ImFound::Text, read->control};
  // The punt is made harmless before anything else is looked at.
  kit.SendCloseMessage(read->control);
  kit.windows().ShowWindow(im, SW_SHOWMINIMIZED);
  // Handled, it goes below the other windows, the chat room among them: every chat post looks
  // the room up from the top, past every window above it, and a flood leaves hundreds of these.
  kit.windows().SetWindowPos(im, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  const Look killed{ImFound::Punt, read->control};
  const std::string sender = clienttext::SenderFromCaption(kit.WindowCaption(im));
  if (sender.empty() || sender == kUntitledSender) return killed;
  if (AlreadyDenied(denied.names, sender)) return killed;
  denied.names.push_back(sender);
  denied.shown.Append(sender);
  lines.push_back(std::string(GuardBannerLine));
  lines.push_back(std::string(LinePrefix) + sender + Retort(*kind, ChooseOneOf(kRetortCount, draw)));
  return killed;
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

void GuardTick(clientkit::ClientKit& kit, DeniedList denied, const RandomDraw& draw, TickAgenda& agenda) {
  std::vector<std::string> lines;
  const auto guard = [&](clientkit::WindowHandle im, Reason) { return GuardIm(kit, im, denied, draw, lines); };
  // Every punt is killed, minimised and listed before the first post lets other ticks in; the
  // banners and retorts then go out together, in the list's order. What a failing step leaves
  // listed is still announced.
  try {
    agenda.Visit(
        kit, [&] { return kit.ImWindowsWithChildren(); }, guard);
  } catch (...) {
    if (!lines.empty()) kit.PostChatLines(std::move(lines));
    throw;
  }
  if (!lines.empty()) kit.PostChatLines(std::move(lines));
}

}  // namespace protection
