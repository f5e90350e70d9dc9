#include "message_pump/message_pump.h"

#include <algorithm>
#include <vector>

namespace message_pump {

namespace {

// A message the pump has dispatched once already: the same window, message and first parameter.
struct Dispatched {
  HWND window;
  UINT message;
  WPARAM wParam;
  bool operator==(const Dispatched&) const = default;
};

}  // namespace

void PumpThreadMessages(MessageFilter filter) {
  // The pump ends when a message comes again that it has dispatched already, and leaves it
  // queued. A timer whose tick runs longer than its interval is due again when the tick ends,
  // and a tick that posts itself a follow-up finds it queued: without the bound the pump would
  // go on for as long as the load lasts, and so would whatever waits for it to end (a chat line
  // in the edit field).
  std::vector<Dispatched> dispatched;
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    const Dispatched next{message.hwnd, message.message, message.wParam};
    if (std::ranges::find(dispatched, next) != dispatched.end()) return;
    dispatched.push_back(next);
    if (!::PeekMessageA(&message, message.hwnd, message.message, message.message, PM_REMOVE)) return;
    if (message.message == WM_QUIT) {
      // Leave the quit for the main loop, which ends the program.
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    if (filter != nullptr && filter(message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
}

}  // namespace message_pump
