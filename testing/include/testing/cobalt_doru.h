// The program, cobalt_doru.exe, as it ships, driven through its own windows from outside.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/box_answerer.h"
#include "testing/processes.h"

namespace testkit {

class CobaltDoru {
 public:
  static constexpr char kMainCaption[] = "Cobalt Doru by ZeNiK";
  static constexpr char kSplashCaption[] = "Form4";
  static constexpr char kIgnoreCaption[] = "IM Ignore";

  // Started from the exe at that path; nothing waited for.
  explicit CobaltDoru(const std::string& exe = ProgramExe());
  ~CobaltDoru();  // closed, ended by force if it does not go
  CobaltDoru(const CobaltDoru&) = delete;
  CobaltDoru& operator=(const CobaltDoru&) = delete;

  DWORD processId() const { return process_.id(); }

  HWND WaitForSplash() const;
  // Clicks the splash picture, answers the notice and waits for the main window; gives the notice.
  std::optional<Box> PassSplash();
  HWND MainWindow() const;  // 0 while it is not shown

  // A control of a window of the program by its caption.
  HWND Control(HWND window, std::string_view caption) const;
  void ClickButton(std::string_view caption);  // on the main window
  std::string GuardButtonCaption() const;      // "Activate" or "Deactivate"
  std::vector<std::string> DeniedNames() const;
  std::string DeniedCount() const;

  // Opens the IM menu with "Other" and chooses an item by its captions, e.g. {"Upchat", "On"}.
  bool ChooseImMenuItem(const std::vector<std::string>& captions);

  // The IM Ignore window and its parts.
  HWND IgnoreWindow() const;
  // Types the name into the text box and presses Enter; true once the list has taken it.
  bool AddIgnoreName(std::string_view name);
  std::vector<std::string> IgnoreNames() const;

 private:
  HWND MainWindowPart(std::string_view besideCaption, std::string_view className) const;

  Process process_;
};

}  // namespace testkit
