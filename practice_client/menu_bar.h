// The client's menu bar: the program runs its commands by the items' texts.
#pragma once

#include <windows.h>

namespace practice::detail {

inline constexpr UINT kSendImCommand = 1503;  // "&Send an Instant Message", which opens the Send IM window

HMENU BuildMenuBar();

}  // namespace practice::detail
