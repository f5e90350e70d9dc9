// Runs the script language's commands against the practice client, one line at a time, on
// the thread that calls it. Both ways of playing the service use it: a script from a file or
// a pipe, and the operator panel, whose buttons write command lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "command_queue.h"
#include "event_log.h"
#include "practice_client/practice_client.h"
#include "practice_script/script_text.h"

namespace practice::program {

// The ready-made IM texts, by the names the `example` command takes.
struct ExampleIm {
  std::string_view name;
  std::string_view label;  // on the operator panel's button
  std::string text;
};
const std::vector<ExampleIm>& ExampleIms();

class ScriptRunner {
 public:
  // Pauses (sleep, bursts) end early when the queue is stopped.
  ScriptRunner(PracticeClient& client, EventLog& log, CommandQueue& queue);

  // Runs one line; a line that cannot run is reported as an "error" event line. False after quit.
  bool Run(std::string_view line);
  // Runs the queue's lines until quit or until it gives no more.
  void RunAll();

 private:
  void RunCommand(script::CommandLine& line);
  void SignOn(script::CommandLine& line);
  void SignOnCaption(script::CommandLine& line);
  void SignOff(script::CommandLine& line);
  void FrameTitle(script::CommandLine& line);
  void Room(script::CommandLine& line);
  void Im(script::CommandLine& line);
  void ImSpaced(script::CommandLine& line);
  void ImRaw(script::CommandLine& line);
  void ImNoText(script::CommandLine& line);
  void Close(script::CommandLine& line);
  void SetText(script::CommandLine& line);
  void Fill(script::CommandLine& line);
  void Write(script::CommandLine& line);
  void OwnProcedure(script::CommandLine& line);
  void Burst(script::CommandLine& line);
  void BurstSpaced(script::CommandLine& line);
  void Example(script::CommandLine& line);
  void IdlePrompt(script::CommandLine& line);
  void Modal(script::CommandLine& line);
  void FileTransfer(script::CommandLine& line);
  void Favorites(script::CommandLine& line);
  void Notice(script::CommandLine& line);
  void SendImWindow(script::CommandLine& line);
  void AnswerSwitch(script::CommandLine& line);
  void TextClose(script::CommandLine& line);
  void TimeTextWaits(script::CommandLine& line);
  void ThreadTimesSoFar(script::CommandLine& line);
  void Sleep(script::CommandLine& line);
  void WaitEvent(script::CommandLine& line);
  void Echo(script::CommandLine& line);
  void CountSent(script::CommandLine& line);
  void Together(script::CommandLine& line);
  void Quit(script::CommandLine& line);

  void DeliverBurst(script::CommandLine& line, ImCaptionForm form);
  void NoteOpened(HWND window);

  using Handler = void (ScriptRunner::*)(script::CommandLine&);
  struct Verb {
    std::string_view name;
    Handler handler;
  };
  static const Verb kVerbs[];

  PracticeClient& client_;
  EventLog& log_;
  CommandQueue& queue_;
  long lineNumber_ = 0;
  bool quit_ = false;
};

}  // namespace practice::program
