// The cutting rules that read a sender out of an IM caption, a message out of the IM's text
// and a screen name out of the welcome caption, on any bytes at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text.h"

namespace {

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Input: caption, a NUL, control text.
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t split = input.find('\0');
  std::string_view caption = input.substr(0, split);
  std::string_view text = split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);

  const std::string sender = clientkit::SenderFromCaption(caption);
  Check(EndsWith(caption, sender));
  const std::size_t colon = caption.find(':');
  const std::size_t start = colon == std::string_view::npos ? 1 : colon + 2;
  Check(sender.size() == (start < caption.size() ? caption.size() - start : 0));

  const std::string message = clientkit::MessageAfterSender(text, sender.size());
  Check(EndsWith(text, message));
  Check(message.size() == (text.size() > sender.size() + 2 ? text.size() - sender.size() - 2 : 0));

  const std::string name = clientkit::ScreenNameFromWelcome(caption);
  Check(name.find('!') == std::string::npos);
  Check(name.empty() || caption.substr(9, name.size() + 1) == name + "!");
  return 0;
}
