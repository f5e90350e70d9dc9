// The one loop that lets a thread's window events run while its code waits: shared by the
// client kit, whose waits must not freeze the program, and the forms layer's DoEvents.
#pragma once

#include <windows.h>

namespace message_pump {

// Takes a message before it is dispatched, as a window's keyboard interface does; true when it has
// handled the message, which then goes no further.
using MessageFilter = bool (*)(MSG& message);

// Dispatches the thread's pending window events, then returns: a message that comes again
// (a timer due again) is left for later, and a quit for the main loop.
void PumpThreadMessages(MessageFilter filter = nullptr);

}  // namespace message_pump
