// Reads command lines from a file or a pipe on a thread of its own, so that a writer who is
// slow, or never finishes, holds up nothing but the commands still to come.
#pragma once

#include <windows.h>

#include <memory>

#include "command_queue.h"

namespace practice::program {

// Queues every line of the input (without its line end) and finishes the queue at its end.
// The thread shares the queue, as it is left to end with the process when the input never ends.
void StartReadingLines(HANDLE input, std::shared_ptr<CommandQueue> queue);

}  // namespace practice::program
