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

void AddIgnoreName(int characterCode, forms::TextBox& text1, forms::ListBox& list1) {
  if (characterCode != kEnterKey) return;
  list1.Append(text1.Text());
  text1.SetText("");
}

void ToggleIgnore(forms::ListBox& list1, forms::Button3D& ssCommand1, forms::Timer& timer1) {
  if (list1.Count() == 0) {
    forms::ShowMessageBox("Add some names to ignore first!", MB_OK);
    return;
  }
  if (ssCommand1.Caption() == kStopCaption) {
    ssCommand1.SetCaption(kStartCaption);
    timer1.SetEnabled(false);
  } else {
    ssCommand1.SetCaption(kStopCaption);
    timer1.SetEnabled(true);
  }
}

void ClearIgnoreList(forms::ListBox& list1) { list1.Clear(); }

void IgnoreTick(clientkit::ClientKit& kit, forms::ListBox& list1, NamedWindows& named) {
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
  for (int i = 0; i < list1.Count(); ++i) {
    list1.Select(i);
    const std::string name = clientkit::LowerCase(list1.Item(i));
    for (const Im& im : ims) {
      if (im.sender == name) kit.SendCloseMessage(im.window);
    }
  }
}

void IgnoreTick(clientkit::ClientKit& kit, forms::ListBox& list1) {
  NamedWindows none;
  IgnoreTick(kit, list1, none);
}

}  // namespace protection
