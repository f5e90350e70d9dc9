// How the guard, from outside the client, and the shield, inside it, read an IM: one rule for both,
// so that they judge the same windows and the same characters. Allocates nothing and throws
// nothing, so that code inside the client's process may use it.
#pragma once

#include <cstddef>
#include <string_view>

namespace clienttext {

// A class name is read into this many characters, its NUL included: at most 249 of it count.
inline constexpr std::size_t kClassNameBuffer = 250;

// Whether a window's class name, as read, begins with the name given, letters compared without
// regard to case. The names looked for are plain (no wildcard), so "begins with" is the whole test.
bool ClassNameBegins(std::string_view className, std::string_view name) noexcept;

// Whether a caption is an IM's: it begins with either form, letters compared without regard to case.
bool IsImCaption(std::string_view caption) noexcept;

// The characters of a control's text that are judged, after WM_GETTEXT into a buffer of room
// characters (its NUL included) that the control answered with `answered`: as many as it says it
// copied, within the room. A NUL inside counts as a character like any other: a rich-text control
// keeps it, and shows what follows it.
std::size_t JudgedLength(long long answered, std::size_t room) noexcept;

}  // namespace clienttext
