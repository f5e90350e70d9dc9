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
// A tick's first few punts are minimised in their own visits, before their senders are read: an
// ordinary punt, or a few at once, is done with by the first post. Beyond these a flood is under
// way, and the client takes several times as long to minimise an IM among hundreds as to kill one,
// so the rest are left to the agenda and the kills come first; and while minimises left so are
// still to do, the flood goes on, and the tick leaves all of its own to the agenda too.
constexpr std::size_t kMinimisedInVisit = 4;

// Letter case and surrounding spaces do not make a denied name new.
std::string DeniedForm(std::string_view name) { return clienttext::Trim(clienttext::LowerCase(name)); }

bool AlreadyDenied(const std::vector<std::string>& names, std::string_view sender) {
  const std::string wanted = DeniedForm(sender);
  return std::ranges::any_of(names, [&](const std::string& name) { return DeniedForm(name) == wanted; });
}

// What a tick's kills leave for it to do once they are all done: the IMs killed, to put below the
// other windows, and the banners and retorts of the new denials, to post; and how many of its
// punts it minimises in their own visits.
struct AfterKills {
  std::size_t minimisedInVisit = kMinimisedInVisit;
  std::vector<clientkit::WindowHandle> killed;
  std::vector<std::string> lines;
};

// One IM by the guard's steps. The client opens and closes windows as it likes, so the window is
// looked at again first: it may have been handled, closed, or its handle given to another window.
// One without its text control has been handled, or its control is still to be made, and that
// control's creation names it again. A step that fails leaves the rest of the tick undone.
Look GuardIm(clientkit::ClientKit& kit, clientkit::WindowHandle im, DeniedList denied, const RandomDraw& draw,
             AfterKills& after) {
  const std::optional<clientkit::CaptionedIm> captioned = kit.CaptionedImOf(im);
  if (!captioned) return {};
  const std::optional<clientkit::ImMessage> read = kit.ImMessageOf(*captioned);
  if (!read) return {ImFound::NoText};
  const std::optional<PuntKind> kind = ClassifyPunt(read->message);
  if (!kind) return {ImFound::Text, read->control};
  // The punt is made harmless before anything else is done. The steps after the read are sent
  // without waiting: the client carries them out before it answers the next IM's read.
  kit.SendCloseWithoutWaiting(read->control);
  const bool minimisedNow = after.killed.size() < after.minimisedInVisit;
  after.killed.push_back(im);
  std::string caption = captioned->caption;
  if (minimisedNow) {
    kit.MinimiseWithoutWaiting(im);
    caption = kit.WindowCaption(im);
  }
  const Look killed{minimisedNow ? ImFound::Punt : ImFound::Killed, read->control};
  const std::string sender = clienttext::SenderFromCaption(caption);
  if (sender.empty() || sender == kUntitledSender) return killed;
  if (AlreadyDenied(denied.names, sender)) return killed;
  denied.names.push_back(sender);
  denied.shown.Append(sender);
  after.lines.push_back(std::string(GuardBannerLine));
  after.lines.push_back(std::string(LinePrefix) + sender + Retort(*kind, ChooseOneOf(kRetortCount, draw)));
  return killed;
}

// Handled, an IM goes below the other windows, the chat room among them: every chat post looks
// the room up from the top, past every window above it, and a flood leaves hundreds of these.
void MoveBelow(clientkit::ClientKit& kit, const std::vector<clientkit::WindowHandle>& killed) {
  for (const clientkit::WindowHandle im : killed) kit.MoveBelowWithoutWaiting(im);
}

// The room's lookup waits for the client to have carried out what the tick sent without waiting,
// so the posts find the room above the IMs killed; and a tick by itself waits for it at its end,
// so that what it did is done when it returns. A tick run inside a post's pump leaves that to
// the post's next line.
void PostLines(clientkit::ClientKit& kit, AfterKills& after) {
  if (!after.lines.empty()) kit.PostChatLines(std::move(after.lines));
  if (!kit.PostingChatLines()) kit.AwaitClient();
}

// A killed punt's IM, minimised if it is still one.
Look Minimise(clientkit::ClientKit& kit, clientkit::WindowHandle im) {
  if (kit.CaptionedImOf(im)) kit.MinimiseWithoutWaiting(im);
  return {};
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
  AfterKills after;
  if (agenda.MinimisesWaiting()) after.minimisedInVisit = 0;
  const auto guard = [&](clientkit::WindowHandle im, Reason why) {
    return why == Reason::Killed ? Minimise(kit, im) : GuardIm(kit, im, denied, draw, after);
  };
  // Every punt is killed and listed, and the first few minimised, before the first post lets other
  // ticks in; the banners and retorts then go out together, in the list's order. What a failing
  // step leaves killed still goes below, and what it leaves listed is still announced.
  try {
    agenda.Visit(
        kit, [&] { return kit.ImWindowsWithChildren(); }, guard);
  } catch (...) {
    try {
      MoveBelow(kit, after.killed);
    } catch (...) {
      // The lines go out all the same.
    }
    PostLines(kit, after);
    throw;
  }
  MoveBelow(kit, after.killed);
  PostLines(kit, after);
}

}  // namespace protection
