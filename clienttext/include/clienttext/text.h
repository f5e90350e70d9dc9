// Portable text operations: the pattern test, case folding and the cutting rules that read
// names and messages out of the client's captions. Those that return a text of their own are
// here; those that read a text in place, the shield's, are in text_core.h, which this includes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "clienttext/text_core.h"

namespace clienttext {

// Change the letters a-z (or A-Z) only; every other byte, NUL included, stays.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// Removes space characters, and only those, from both ends.
std::string Trim(std::string_view text);

// SenderInCaption and MessageInControlText, as texts of their own.
std::string SenderFromCaption(std::string_view caption);
std::string MessageAfterSender(std::string_view controlText, std::size_t senderLength);
// The screen name in the welcome caption buffer: the characters from position 10 up to the
// first "!", empty when the "!" is missing or stands before position 10.
std::string ScreenNameFromWelcome(std::string_view captionBuffer);
// True when text contains wanted, letters compared without regard to case; the empty text
// is contained in every text.
bool ContainsIgnoringCase(std::string_view text, std::string_view wanted);

}  // namespace clienttext
