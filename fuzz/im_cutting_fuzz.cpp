// The cutting rules that read a sender out of an IM caption, a message out of the IM's text
// and a screen name out of the welcome caption, and the folding that compares the senders so
// read with the program's name lists, on any bytes at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "clienttext/text.h"

namespace {

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckSender(std::string_view caption, const std::string& sender) {
  Check(EndsWith(caption, sender));
  const std::size_t colon = caption.find(':');
  const std::size_t start = colon == std::string_view::npos ? 1 : colon + 2;
  Check(sender.size() == (start < caption.size() ? caption.size() - start : 0));
}

void CheckMessage(std::string_view text, std::size_t senderLength, const std::string& message) {
  Check(EndsWith(text, message));
  Check(message.size() == (text.size() > senderLength + 2 ? text.size() - senderLength - 2 : 0));
}

void CheckScreenName(std::string_view caption) {
  const std::string name = clienttext::ScreenNameFromWelcome(caption);
  const std::size_t bang = caption.find('!');
  const bool named = bang != std::string_view::npos && bang >= 9;
  Check(name == (named ? caption.substr(9, bang - 9) : std::string_view{}));
}

// The denied list compares names lower-cased and trimmed; the ignore list lower-cased only.
// Either form must be stable, so that a name compared twice compares the same.
void CheckFolding(const std::string& sender) {
  const std::string lower = clienttext::LowerCase(sender);
  Check(lower.size() == sender.size());
  Check(clienttext::LowerCase(clienttext::UpperCase(sender)) == lower);
  const std::string denied = clienttext::Trim(lower);
  Check(clienttext::Trim(denied) == denied);
  Check(denied.empty() || (denied.front() != ' ' && denied.back() != ' '));
  Check(lower.find(denied) != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Input: caption, a NUL, control text.
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t split = input.find('\0');
  std::string_view caption = input.substr(0, split);
  std::string_view text = split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);

  const std::string sender = clienttext::SenderFromCaption(caption);
  CheckSender(caption, sender);
  CheckMessage(text, sender.size(), clienttext::MessageAfterSender(text, sender.size()));
  CheckScreenName(caption);
  CheckFolding(sender);
  return 0;
}
