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

void IgnoreTick(clientkit::ClientKit& kit, forms::ListBox& ignoredNames, TickAgenda& agenda) {
  if (ignoredNames.Count() == 0) return;
  // Letter case does not tell names apart here, but spaces do: the list is not trimmed.
  std::vector<std::string> names;
  for (int i = 0; i < ignoredNames.Count(); ++i) names.push_back(clienttext::LowerCase(ignoredNames.Item(i)));
  // A sweep lists the IMs with their captions: those are not read again.
  std::vector<clientkit::CaptionedIm> swept;
  const auto everyIm = [&] {
    swept = kit.ImWindows();
    std::vector<clientkit::WindowHandle> windows;
    for (const clientkit::CaptionedIm& im : swept) windows.push_back(im.window);
    return windows;
  };
  bool anyIm = false;
  // Each IM with the sender of its own caption, read now: a caption set after the IM opened is
  // heard of only from the shield, or found by the sweep.
  const auto visit = [&](clientkit::WindowHandle window, Reason why) -> Look {
    std::optional<clientkit::CaptionedIm> im;
    if (why == Reason::Swept) {
      im = *std::ranges::find(swept, window, &clientkit::CaptionedIm::window);
    } else {
      im = kit.CaptionedImOf(window);
    }
    if (!im) return {};
    anyIm = true;
    const std::string sender = clienttext::LowerCase(clienttext::SenderFromCaption(im->caption));
    const auto listed = static_cast<std::size_t>(std::ranges::count(names, sender));
    // A name listed twice sends two close requests.
    for (std::size_t i = 0; i < listed; ++i) kit.SendCloseMessage(window);
    if (listed > 0) return {};
    if (!agenda.ShieldSpoke()) return {ImFound::Text};
    const clientkit::WindowHandle control = kit.ChildWithClass(window, clienttext::names::kImTextClass);
    return {control == nullptr ? ImFound::NoText : ImFound::Text, control};
  };
  agenda.Visit(kit, everyIm, visit);
  // The selection walks along the names once a tick, so the member sees the last one selected
  // afterwards; once for each IM, it would redraw the list hundreds of times in a flood.
  if (!anyIm) return;
  for (int i = 0; i < ignoredNames.Count(); ++i) ignoredNames.Select(i);
}

}  // namespace protection
