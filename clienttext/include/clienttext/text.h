// Portable text operations: the pattern test, case folding and the cutting rules that read
// names and messages out of the client's captions. Texts are Windows-1252 byte strings:
// one byte is one character, which is how positions and lengths are counted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace clienttext {

// Whole-text pattern test: "*" any run, "?" one character, "#" one digit, "[list]" and
// "[!list]" one character in or not in the list (single characters and low-high ranges).
// Letter case matters. Worst case is proportional to text length times pattern length.
// Malformed lists: an opening bracket with no closing bracket after it stands for itself;
// a high-low range ("[z-a]") holds no character; "[]" matches nothing and "[!]" any one
// character; "!" is a negation only right after the opening bracket; a "-" first or last
// in a list stands for itself; the first "]" after the opening bracket closes the list.
bool WildcardMatch(std::string_view text, std::string_view pattern);

// Change the letters a-z (or A-Z) only; every other byte, NUL included, stays.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// Removes space characters, and only those, from both ends.
std::string Trim(std::string_view text);

// The sender in an IM caption: everything from the second character after the first ":"
// (or from the second character when there is no colon); empty when nothing is left.
std::string SenderFromCaption(std::string_view caption);
// The message in an IM's text control: the text without its first senderLength + 2
// characters (the sender's name, a colon and a blank), unchecked.
std::string MessageAfterSender(std::string_view controlText, std::size_t senderLength);
// The same two cuts as views into the text given, for code that must not allocate.
std::string_view SenderInCaption(std::string_view caption);
std::string_view MessageInControlText(std::string_view controlText, std::size_t senderLength);
// The screen name in the welcome caption buffer: the characters from position 10 up to the
// first "!", empty when the "!" is missing or stands before position 10.
std::string ScreenNameFromWelcome(std::string_view captionBuffer);
// True when text contains wanted, letters compared without regard to case; the empty text
// is contained in every text.
bool ContainsIgnoringCase(std::string_view text, std::string_view wanted);
// True when text begins with prefix, letters compared without regard to case. Allocates nothing.
bool BeginsWithIgnoringCase(std::string_view text, std::string_view prefix);

}  // namespace clienttext
