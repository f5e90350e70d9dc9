// The text operations that read a text in place: they allocate nothing and throw nothing, so that
// code inside the client's process may call them, and the library that holds them links no C++
// runtime. Texts are Windows-1252 byte strings: one byte is one character, which is how positions
// and lengths are counted. text.h adds the operations that return a text of their own.
#pragma once

#include <cstddef>
#include <string_view>

namespace clienttext {

// Whole-text pattern test: "*" any run, "?" one character, "#" one digit, "[list]" and
// "[!list]" one character in or not in the list (single characters and low-high ranges).
// Letter case matters. Worst case is proportional to text length times pattern length.
// Malformed lists: an opening bracket with no closing bracket after it stands for itself;
// a high-low range ("[z-a]") holds no character; "[]" matches nothing and "[!]" any one
// character; "!" is a negation only right after the opening bracket; a "-" first or last
// in a list stands for itself; the first "]" after the opening bracket closes the list.
bool WildcardMatch(std::string_view text, std::string_view pattern) noexcept;

// The sender in an IM caption: everything from the second character after the first ":"
// (or from the second character when there is no colon); empty when nothing is left.
std::string_view SenderInCaption(std::string_view caption) noexcept;
// The message in an IM's text control: the text without its first senderLength + 2
// characters (the sender's name, a colon and a blank), unchecked.
std::string_view MessageInControlText(std::string_view controlText, std::size_t senderLength) noexcept;
// True when text begins with prefix, letters compared without regard to case.
bool BeginsWithIgnoringCase(std::string_view text, std::string_view prefix) noexcept;

}  // namespace clienttext
