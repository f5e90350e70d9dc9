#include "clienttext/im_reading.h"

#include <algorithm>

#include "clienttext/client_names.h"
#include "clienttext/text_core.h"

namespace clienttext {

bool ClassNameBegins(std::string_view className, std::string_view name) noexcept {
  return BeginsWithIgnoringCase(className, name);
}

bool IsImCaption(std::string_view caption) noexcept {
  return BeginsWithIgnoringCase(caption, names::kImCaption) || BeginsWithIgnoringCase(caption, names::kImCaptionSpaced);
}

std::size_t JudgedLength(long long answered, std::size_t room) noexcept {
  if (answered <= 0 || room == 0) return 0;
  return std::min(static_cast<std::size_t>(answered), room - 1);
}

}  // namespace clienttext
