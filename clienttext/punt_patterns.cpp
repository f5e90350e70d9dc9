#include "clienttext/punt_patterns.h"

#include <algorithm>
#include <array>

#include "clienttext/site_signature.h"
#include "clienttext/text_core.h"

namespace clienttext {
namespace {

// "*", the signature, "*": built when the program is, so that classifying allocates nothing.
constexpr auto kSignaturePunt = [] {
  std::array<char, SiteSignature.size() + 2> pattern{};
  pattern.front() = '*';
  std::ranges::copy(SiteSignature, pattern.begin() + 1);
  pattern.back() = '*';
  return pattern;
}();

struct PuntPattern {
  std::string_view pattern;
  PuntKind kind;
};

// The first match decides, so the signature wins over the spaces its IMs also hold.
constexpr std::array<PuntPattern, 4> kPuntPatterns{{
    {{kSignaturePunt.data(), kSignaturePunt.size()}, PuntKind::SignaturePunt},
    {"*Chr(13)*", PuntKind::ErrorPunt},
    {"*Chr(32)*", PuntKind::ErrorPunt},
    {"* *", PuntKind::ErrorPunt},
}};

}  // namespace

std::optional<PuntKind> ClassifyPunt(std::string_view message) noexcept {
  for (const PuntPattern& punt : kPuntPatterns) {
    if (WildcardMatch(message, punt.pattern)) return punt.kind;
  }
  return std::nullopt;
}

}  // namespace clienttext
