// The operator panel: a window of its own, beside the client's, with which a person plays the
// service and the other members. Each button writes a command line of the script language and
// queues it; the event lines come back into the panel's log.
#pragma once

#include <windows.h>

#include <string>

#include "command_queue.h"
#include "event_log.h"

namespace practice::program {

class OperatorPanel {
 public:
  // Placed at place, a window rectangle on the screen.
  OperatorPanel(CommandQueue& queue, RECT place);
  ~OperatorPanel();
  OperatorPanel(const OperatorPanel&) = delete;
  OperatorPanel& operator=(const OperatorPanel&) = delete;

  // Shows each event line in the log; callable from any thread.
  LineSink Sink();
  // Runs until the panel is closed; returns the exit code.
  int RunMessageLoop();
  // Closes the panel; callable from any thread.
  void Close();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  void OnCommand(int id, int notification);
  void OnEventLine(std::string* line);
  std::string Field(int id) const;
  bool Checked(int id) const;
  std::string ImCommand(std::string_view message) const;
  void Queue(std::string line);

  CommandQueue& queue_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
};

}  // namespace practice::program
