// Which window is an IM's text control, and whether its text is a punt: as the guard finds and
// judges them from outside the client. Portable, so that it is tested natively: the window system
// is a parameter with these members, each on a window that may be gone (then 0, or false):
//   Handle Parent(Handle); Handle FirstChild(Handle); Handle Next(Handle);
//   bool IsTopLevel(Handle); bool OnThisThread(Handle);
//   std::size_t ClassName(Handle, char* buffer, std::size_t room);  // its length, without a NUL
#pragma once

#include <cstddef>
#include <string_view>

#include "clienttext/client_names.h"
#include "clienttext/im_windows.h"
#include "clienttext/punt_patterns.h"
#include "clienttext/text.h"

namespace shield {

// Whether the window is one of the client's MDI area's, as the guard finds them: a window of this
// thread in the first "MDIClient" of a top-level "AOL Frame25". An IM is one, and so is a window
// that a rename may make one.
template <typename Windows, typename Handle>
bool IsAreaChild(Windows& windows, Handle window) noexcept {
  using clienttext::ClassBegins;
  using clienttext::FirstChildOfClass;
  using clienttext::names::kFrameClass;
  using clienttext::names::kMdiClass;
  if (window == nullptr || !windows.OnThisThread(window)) return false;
  const Handle area = windows.Parent(window);
  const Handle frame = area == nullptr ? nullptr : windows.Parent(area);
  return frame != nullptr && windows.IsTopLevel(frame) && ClassBegins(windows, frame, kFrameClass, true) &&
         FirstChildOfClass(windows, frame, std::string_view(kMdiClass)) == area;
}

// The window that would be an IM whose text this control is, as the guard finds them: the first
// "RICHCNTL" child of a window of the client's MDI area. None otherwise. Its caption is not looked
// at here: it may be set later.
template <typename Windows, typename Handle>
Handle ImOfTextControl(Windows& windows, Handle control) noexcept {
  using clienttext::ClassBegins;
  using clienttext::names::kImTextClass;
  if (control == nullptr || !ClassBegins(windows, control, kImTextClass)) return nullptr;
  const Handle im = windows.Parent(control);
  if (!IsAreaChild(windows, im)) return nullptr;
  return clienttext::ImTextControl(windows, im) == control ? im : nullptr;
}

// The message is the control's text without the sender's name and two more characters.
inline bool IsPunt(std::string_view controlText, std::string_view caption) noexcept {
  const std::size_t senderLength = clienttext::SenderInCaption(caption).size();
  return clienttext::ClassifyPunt(clienttext::MessageInControlText(controlText, senderLength)).has_value();
}

}  // namespace shield
