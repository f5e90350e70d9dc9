#include "clienttext/text_core.h"

#include <algorithm>

namespace clienttext {
namespace {

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// A bracket list starting at pattern[at] == '['. Sets end to one past its closing bracket
// and tells whether c is accepted; returns false in found when the list has no closing bracket.
struct BracketList {
  bool found = false;
  std::size_t end = 0;
  bool accepts = false;
};

BracketList ReadBracketList(std::string_view pattern, std::size_t at, unsigned char c) {
  BracketList list;
  std::size_t close = pattern.find(']', at + 1);
  if (close == std::string_view::npos) return list;
  list.found = true;
  list.end = close + 1;
  std::size_t i = at + 1;
  bool negated = i < close && pattern[i] == '!';
  if (negated) ++i;
  bool in = false;
  while (i < close) {
    unsigned char low = Byte(pattern[i]);
    if (i + 2 < close && pattern[i + 1] == '-') {
      unsigned char high = Byte(pattern[i + 2]);
      if (low <= c && c <= high) in = true;
      i += 3;
    } else {
      if (c == low) in = true;
      ++i;
    }
  }
  list.accepts = in != negated;
  return list;
}

// Matches one pattern element at pattern[p] against c; sets next to the element's end.
bool ElementAccepts(std::string_view pattern, std::size_t p, unsigned char c, std::size_t& next) {
  char element = pattern[p];
  next = p + 1;
  switch (element) {
    case '?':
      return true;
    case '#':
      return c >= '0' && c <= '9';
    case '[': {
      BracketList list = ReadBracketList(pattern, p, c);
      if (!list.found) return c == '[';
      next = list.end;
      return list.accepts;
    }
    default:
      return c == Byte(element);
  }
}

}  // namespace

bool WildcardMatch(std::string_view text, std::string_view pattern) noexcept {
  // One saved restart point: the last star seen and the text position it is tried from.
  // A later star supersedes an earlier one, so no recursion is needed.
  std::size_t t = 0;
  std::size_t p = 0;
  std::size_t starP = std::string_view::npos;
  std::size_t starT = 0;
  while (t < text.size()) {
    if (p < pattern.size()) {
      if (pattern[p] == '*') {
        starP = p++;
        starT = t;
        continue;
      }
      std::size_t next = 0;
      if (ElementAccepts(pattern, p, Byte(text[t]), next)) {
        p = next;
        ++t;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    p = starP + 1;
    t = ++starT;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string_view SenderInCaption(std::string_view caption) noexcept {
  std::size_t colon = caption.find(':');
  // 1-based position p of the colon (0 when missing); the sender starts at position p + 2.
  std::size_t start = colon == std::string_view::npos ? 1 : colon + 2;
  if (start >= caption.size()) return {};
  caption.remove_prefix(start);
  return caption;
}

std::string_view MessageInControlText(std::string_view controlText, std::size_t senderLength) noexcept {
  std::size_t skip = senderLength + 2;
  if (controlText.size() <= skip) return {};
  controlText.remove_prefix(skip);
  return controlText;
}

bool BeginsWithIgnoringCase(std::string_view text, std::string_view prefix) noexcept {
  const auto folded = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [&](char a, char b) { return folded(a) == folded(b); });
}

}  // namespace clienttext
