// Checks the pattern test against a plain recursive reference on short inputs, and that it
// never reads outside its inputs on any input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "clienttext/text.h"

namespace {

bool InList(std::string_view list, unsigned char c) {
  bool negated = !list.empty() && list[0] == '!';
  if (negated) list.remove_prefix(1);
  bool in = false;
  for (std::size_t i = 0; i < list.size();) {
    if (i + 2 < list.size() && list[i + 1] == '-') {
      in |= static_cast<unsigned char>(list[i]) <= c && c <= static_cast<unsigned char>(list[i + 2]);
      i += 3;
    } else {
      in |= static_cast<unsigned char>(list[i]) == c;
      ++i;
    }
  }
  return in != negated;
}

// The obvious exponential matcher, right by construction, for short inputs only.
bool Reference(std::string_view t, std::string_view p) {
  if (p.empty()) return t.empty();
  if (p[0] == '*') {
    // A run of stars matches what one star matches; taking it whole keeps the search small.
    const std::string_view afterStars = p.substr(std::min(p.find_first_not_of('*'), p.size()));
    for (std::size_t k = 0; k <= t.size(); ++k)
      if (Reference(t.substr(k), afterStars)) return true;
    return false;
  }
  if (t.empty()) return false;
  unsigned char c = static_cast<unsigned char>(t[0]);
  std::size_t width = 1;
  bool ok;
  if (p[0] == '?') {
    ok = true;
  } else if (p[0] == '#') {
    ok = c >= '0' && c <= '9';
  } else if (p[0] == '[' && p.find(']', 1) != std::string_view::npos) {
    std::size_t close = p.find(']', 1);
    ok = InList(p.substr(1, close - 1), c);
    width = close + 1;
  } else {
    ok = static_cast<unsigned char>(p[0]) == c;
  }
  return ok && Reference(t.substr(1), p.substr(width));
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Input: pattern, a NUL, text. Without a NUL the whole input is both, which must match
  // itself whenever it holds no wildcard character.
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t split = input.find('\0');
  if (split == std::string_view::npos) {
    if (input.find_first_of("*?#[") == std::string_view::npos) Check(clienttext::WildcardMatch(input, input));
    return 0;
  }
  std::string_view pattern = input.substr(0, split);
  std::string_view text = input.substr(split + 1);
  bool fast = clienttext::WildcardMatch(text, pattern);
  if (pattern.size() <= 12 && text.size() <= 16) Check(fast == Reference(text, pattern));
  // The lookups append a star to a caption pattern: what passes the pattern passes that too.
  if (fast) Check(clienttext::WildcardMatch(text, std::string(pattern) + "*"));
  return 0;
}
