#include "testing/expected_texts.h"

#include <algorithm>

namespace testkit {

std::vector<std::string> Retorts(PuntKind kind) {
  const std::string shown(kSiteSignatureShown);
  if (kind == PuntKind::Signature) {
    return {", " + shown + "?  Is that ur WWW.", ", " + shown + "; Nice site!", ", " + shown + ", Thanx for the link.",
            ", Your punter is lame.", ", So thats a 2.5 punt!  Thats weak."};
  }
  return {", Error Punt?  Whats that.", ", You're Im was blank!", ", My Grandmother made that Error Punt.",
          ", Your punter is lame.", ", So thats an error punt!  Thats weak."};
}

bool IsRetortTo(std::string_view line, std::string_view sender, PuntKind kind) {
  const std::string start = kPrefix + std::string(sender);
  if (!line.starts_with(start)) return false;
  const std::string_view reply = line.substr(start.size());
  return std::ranges::any_of(Retorts(kind), [&](const std::string& known) { return reply == known; });
}

std::string ImCaption(std::string_view sender, practice::ImCaptionForm form) {
  return (form == practice::ImCaptionForm::Arrow ? ">Instant Message From: " : "  Instant Message From: ") +
         std::string(sender);
}

}  // namespace testkit
