#include "protection/ignore_list.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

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

void IgnoreTick(clientkit::ClientKit& kit, forms::ListBox& ignoredNames, NamedWindows& named) {
  // The IMs the client's events named first, then every IM, whatever stands above it, each with
  // the sender of its own caption: a caption set after the IM opened is heard of by no event.
  struct Im {
    clientkit::WindowHandle window;
    std::string sender;
  };
  std::vector<Im> ims;
  const auto take = [&](const clientkit::CaptionedIm& im) {
    // Letter case does not tell names apart here, but spaces do: the list is not trimmed.
    ims.push_back({im.window, clientkit::LowerCase(clientkit::SenderFromCaption(im.caption))});
  };
  const std::vector<clientkit::WindowHandle> seen = VisitNamedIms(kit, named, [&](clientkit::WindowHandle window) {
    const std::optional<clientkit::CaptionedIm> im = kit.CaptionedImOf(window);
    if (im) take(*im);
    return im.has_value();
  });
  for (const clientkit::CaptionedIm& im : kit.ImWindows()) {
    if (std::ranges::find(seen, im.window) == seen.end()) take(im);
  }
  if (ims.empty()) return;
  // The selection walks along the names once a tick, so the member sees the last one selected
  // afterwards; once for each IM, it would redraw the list hundreds of times in a flood.
  for (int i = 0; i < ignoredNames.Count(); ++i) {
    ignoredNames.Select(i);
    const std::string name = clientkit::LowerCase(ignoredNames.Item(i));
    for (const Im& im : ims) {
      if (im.sender == name) kit.SendCloseMessage(im.window);
    }
  }
}

void IgnoreTick(clientkit::ClientKit& kit, forms::ListBox& ignoredNames) {
  NamedWindows none;
  IgnoreTick(kit, ignoredNames, none);
}

}  // namespace protection
