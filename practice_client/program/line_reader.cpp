/*
 * Cuts raw input into lines on a detached thread and pushes them to the command queue.
 */
#include "line_reader.h"

#include <string>
#include <thread>

namespace practice::program {

namespace {

constexpr DWORD kChunkSize = 4096;

// Keeps the unfinished tail for the next chunk: "ab\ncd" queues ab and leaves cd in pending. A
// carriage return before the \n stays in the line.
void QueueWholeLines(std::string& pending, CommandQueue& queue) {
  std::size_t start = 0;
  for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
    queue.Push(pending.substr(start, end - start));
  }
  pending.erase(0, start);
}

void ReadLines(HANDLE input, CommandQueue& queue) {
  std::string pending;
  char chunk[kChunkSize];
  DWORD got = 0;
  // Raw reads: a text-mode stream would end the input at a byte 0x1A.
  while (ReadFile(input, chunk, kChunkSize, &got, nullptr) && got > 0) {
    pending.append(chunk, got);
    QueueWholeLines(pending, queue);
  }
  // The last line may lack its line end.
  if (!pending.empty()) queue.Push(pending);
  queue.Finish();
}

}  // namespace

void StartReadingLines(HANDLE input, std::shared_ptr<CommandQueue> queue) {
  std::thread([input, queue] { ReadLines(input, *queue); }).detach();
}

}  // namespace practice::program
