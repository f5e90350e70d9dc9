// Which child window is an IM's text control, and the walk that finds a child by its class: one
// rule for the guard, which finds them from outside the client, and for the shield, inside it.
// Portable and allocating nothing, so that the shield's DLL and the native tests use it too. The
// window system is a parameter with these members, each on a window that may be gone (then 0):
//   Handle FirstChild(Handle); Handle Next(Handle);
//   std::size_t ClassName(Handle, char* buffer, std::size_t room);  // its length, without a NUL
#pragma once

#include <cstddef>
#include <string_view>

#include "clienttext/client_names.h"
#include "clienttext/im_reading.h"

namespace clienttext {

// Whether the window's class name begins with the name given (or, whole, is it), as read into the
// class-name room.
template <typename Windows, typename Handle>
bool ClassBegins(Windows& windows, Handle window, std::string_view name, bool whole = false) noexcept {
  char buffer[kClassNameBuffer];
  const std::size_t length = windows.ClassName(window, buffer, sizeof buffer);
  const std::string_view className(buffer, length < sizeof buffer ? length : 0);
  return (!whole || className.size() == name.size()) && ClassNameBegins(className, name);
}

// The first child whose class begins with the name given, in window order; none of no parent.
template <typename Windows, typename Handle>
Handle FirstChildOfClass(Windows& windows, Handle parent, std::string_view name) noexcept {
  if (parent == nullptr) return nullptr;
  Handle child = windows.FirstChild(parent);
  while (child != nullptr && !ClassBegins(windows, child, name)) child = windows.Next(child);
  return child;
}

// An IM's text control: its first child whose class begins with "RICHCNTL".
template <typename Windows, typename Handle>
Handle ImTextControl(Windows& windows, Handle im) noexcept {
  return FirstChildOfClass(windows, im, std::string_view(names::kImTextClass));
}

}  // namespace clienttext
