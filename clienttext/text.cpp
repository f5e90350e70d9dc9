#include "clienttext/text.h"

namespace clienttext {

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string Trim(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string SenderFromCaption(std::string_view caption) { return std::string(SenderInCaption(caption)); }

std::string MessageAfterSender(std::string_view controlText, std::size_t senderLength) {
  return std::string(MessageInControlText(controlText, senderLength));
}

std::string ScreenNameFromWelcome(std::string_view captionBuffer) {
  std::size_t bang = captionBuffer.find('!');
  constexpr std::size_t kNameStart = 9;  // position 10, counted from 1
  if (bang == std::string_view::npos || bang < kNameStart) return {};
  return std::string(captionBuffer.substr(kNameStart, bang - kNameStart));
}

bool ContainsIgnoringCase(std::string_view text, std::string_view wanted) {
  return UpperCase(text).find(UpperCase(wanted)) != std::string::npos;
}

}  // namespace clienttext
