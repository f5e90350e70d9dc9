#include "protection/ignore_list.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "clienttext/client_names.h"
#include "clienttext/text.h"

namespace protection {

namespace {

constexpr int kEnterKey = 13;
constexpr std::string_view kStartCaption = "Start";
constexpr std::string_view kStopCaption = "Stop";

}  // namespace

void AddIgnoreName(int characterCode, forms::TextBox& nameBox, forms::ListBox& ignoredNames) {
  if (characterCode != kEnterKey) return;
  ignoredNames.Append(nameBox.Text());
  nameBox.SetText("");
}

void ToggleIgnore(forms::ListBox& ignoredNames, forms::Button3D& watchSwitch, forms::Timer& watchTimer) {
  if (ignoredNames.Count() == 0) {
    forms::ShowMessageBox("Add some names to ignore first!", MB_OK);
    return;
  }
  if (watchSwitch.Caption() == kStopCaption) {
    watchSwitch.SetCaption(kStartCaption);
    watchTimer.SetEnabled(false);
  } else {
    watchSwitch.SetCaption(kStopCaption);
    watchTimer.SetEnabled(true);
  }
}

void ClearIgnoreList(forms::ListBox& ignoredNames) { ignoredNames.Clear(); }

void IgnoreTick(clientkit::ClientKit& kit, forms::ListBox& ignoredNames, IgnoreWatch& watch) {
  // Letter case does not tell names apart here, but spaces do: the list is not trimmed.
  std::vector<std::string> names;
  for (int i = 0; i < ignoredNames.Count(); ++i) names.push_back(clienttext::LowerCase(ignoredNames.Item(i)));
  // A new name may be an IM's open already, which nothing else would send a tick to.
  if (std::ranges::any_of(names,
                          [&](const std::string& name) { return std::ranges::count(watch.namesSwept, name) == 0; }))
    watch.agenda.SweepNext();
  watch.namesSwept = names;
  if (names.empty()) return;
  // A sweep lists the IMs with their captions: those are not read again.
  std::vector<clientkit::CaptionedIm> swept;
  bool sweeps = false;
  const auto everyIm = [&] {
    sweeps = true;
    swept = kit.ImWindows();
    std::vector<clientkit::WindowHandle> windows;
    for (const clientkit::CaptionedIm& im : swept) windows.push_back(im.window);
    return windows;
  };
  bool anyIm = false;
  // Each IM with the sender of its own caption, read now: a caption set after the IM opened is
  // heard of from the shield or the rename's event, or found by the sweep.
  const auto visit = [&](clientkit::WindowHandle window, Reason why) -> Look {
    std::optional<clientkit::CaptionedIm> im;
    if (why == Reason::Swept) {
      im = *std::ranges::find(swept, window, &clientkit::CaptionedIm::window);
    } else {
      im = kit.CaptionedImOf(window);
    }
    if (!im) return {};
    anyIm = true;
    watch.imSeen = window;
    const std::string sender = clienttext::LowerCase(clienttext::SenderFromCaption(im->caption));
    const auto listed = static_cast<std::size_t>(std::ranges::count(names, sender));
    // A name listed twice sends two close requests.
    for (std::size_t i = 0; i < listed; ++i) kit.SendCloseMessage(window);
    // One that stays is asked again at the next tick.
    if (listed > 0) return {ImFound::Asked};
    if (!watch.agenda.ShieldSpoke()) return {ImFound::Text};
    const clientkit::WindowHandle control = kit.ChildWithClass(window, clienttext::names::kImTextClass);
    return {control == nullptr ? ImFound::NoText : ImFound::Text, control};
  };
  const bool netSteps = watch.agenda.NetDue();
  watch.agenda.Visit(kit, everyIm, visit);
  // Whether an IM is open when none was visited: a sweep knows; otherwise the IM seen last, or
  // another, is looked for as often as the net steps, and is taken to stay open between.
  if (!anyIm && sweeps) watch.imSeen = nullptr;
  if (!anyIm && !sweeps && netSteps && watch.imSeen != nullptr && !kit.CaptionedImOf(watch.imSeen))
    watch.imSeen = kit.FindOpenIm();
  // The selection walks along the names once a tick at which an IM is open, so the member sees the
  // last one selected afterwards; once for each IM, it would redraw the list hundreds of times in a
  // flood.
  if (!anyIm && watch.imSeen == nullptr) return;
  for (int i = 0; i < ignoredNames.Count(); ++i) ignoredNames.Select(i);
}

}  // namespace protection
