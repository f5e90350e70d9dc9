// Drives the whole product from outside, as a person and the service would: the practice
// client runs as a process of its own in script mode (commands down a pipe, event lines back
// up another), the program runs as it ships, and its windows are found by caption and worked
// with posted clicks, characters and keys. Every process a harness object starts ends with
// that object. Texts are Windows-1252 byte strings.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "script_text.h"

namespace e2e {

using practice::script::EventLine;
using Milliseconds = std::chrono::milliseconds;

// Generous: these bound waits for what must come, never how fast it comes.
inline constexpr Milliseconds kPatience{10000};

// The clock of the practice client's event times (the performance counter, in microseconds).
std::int64_t NowMicros();

// A path as Windows reaches it: under Wine, the Unix path /x/y is Z:\x\y.
std::string WindowsPath(std::string_view path);

// The exes the harness starts: those named by the environment variables COBALT_DORU_EXE and
// PRACTICE_CLIENT_EXE when set (a Unix or a Windows path), so that one build's tests can drive
// another build's exes; otherwise the ones built beside the tests.
std::string ProgramExe();
std::string PracticeClientExe();

// A command line that starts the exe at that path with those arguments.
std::string CommandLineOf(std::string_view exe, std::string_view arguments = {});

// Polls the condition until it holds or the time is up; true when it held.
bool WaitUntil(const std::function<bool()>& condition, Milliseconds timeout = kPatience);

// A process started by the harness; it is ended, if need be by force, when the object goes.
class Process {
 public:
  struct Pipes {
    bool input = false;   // its standard input comes from Write
    bool output = false;  // its standard output can be read from output()
  };
  Process(const std::string& commandLine, Pipes pipes);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  DWORD id() const { return info_.dwProcessId; }
  bool Running() const;
  bool WaitForExit(Milliseconds timeout);
  DWORD ExitCode() const;  // STILL_ACTIVE while it runs
  void Terminate();
  void Write(std::string_view bytes);
  void CloseInput();
  HANDLE output() const { return output_; }

 private:
  PROCESS_INFORMATION info_{};
  HANDLE job_ = nullptr;  // takes the process down with the harness, however the harness ends
  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
};

// practice_client.exe --script: command lines go down its standard input, and its event lines,
// read as they come, are kept for the test to wait for and look at.
class ScriptedClient {
 public:
  ScriptedClient();   // started, and its windows up ("ready" seen)
  ~ScriptedClient();  // asked to quit, ended by force if it does not
  ScriptedClient(const ScriptedClient&) = delete;
  ScriptedClient& operator=(const ScriptedClient&) = delete;

  DWORD processId() const { return process_.id(); }
  HWND frame() const { return frame_; }

  // Sends one command line (the script language; the harness adds the line end).
  void Send(std::string_view commandLine);
  // Waits until every command sent so far has run.
  void Sync();
  // Sends a command and waits until it has run.
  void Do(std::string_view commandLine);
  void Quit();

  std::vector<EventLine> Events() const;
  std::vector<EventLine> EventsOfKind(std::string_view kind) const;
  std::vector<std::string> ChatLines() const;  // the details of the chat-line events, in order
  // Waits until count events of the kind have come, counted from the client's start.
  bool WaitForEvents(std::string_view kind, std::size_t count, Milliseconds timeout = kPatience) const;
  // Waits for the first event that passes the test.
  std::optional<EventLine> WaitForEvent(const std::function<bool(const EventLine&)>& test,
                                        Milliseconds timeout = kPatience) const;

 private:
  void ReadEvents();

  Process process_;
  HWND frame_ = nullptr;
  int syncs_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<EventLine> events_;
  bool ended_ = false;
  std::thread reader_;
};

// --- The windows of another process ---

std::string Caption(HWND window);
std::string ClassName(HWND window);
std::vector<HWND> TopLevelWindows(DWORD processId);
// The process's first visible top-level window of that class (any class when empty) whose
// caption is exactly the caption given (any caption when none).
HWND FindTopLevel(DWORD processId, std::string_view className, std::optional<std::string_view> caption = {});
HWND WaitForTopLevel(DWORD processId, std::string_view className, std::optional<std::string_view> caption = {},
                     Milliseconds timeout = kPatience);
// Every window below root, depth first, in z-order.
std::vector<HWND> Descendants(HWND root);
// The first window below root whose caption is exactly the caption given.
HWND FindDescendant(HWND root, std::string_view caption);
// The items of another process's standard list box.
std::vector<std::string> ListBoxItems(HWND list);
bool IsShown(HWND window);  // visible, with its parents

// A left click at the window's centre, posted as the mouse would send it.
void Click(HWND window);
// Characters typed into an edit control, one WM_CHAR each.
void Type(HWND edit, std::string_view text);
// A key down and up, posted as the keyboard would send them.
void PostKey(HWND window, WPARAM key);
// The Enter key, down and up; the window's message loop makes its character 13, as for a person's key.
void PressEnter(HWND window);

struct MessageBoxSeen {
  std::string title;
  std::string text;
};
// Waits for a message box of the process, with its text and OK button in place, reads it and presses OK.
std::optional<MessageBoxSeen> AnswerMessageBox(DWORD processId, Milliseconds timeout = kPatience);

// Walks the process's open pop-up menu with the keyboard and chooses an item. path[0] is the
// item's place in the menu, path[1] in its submenu and so on, counting items only (separators
// are skipped by the keys, so they do not count). False if a menu never showed.
bool ChooseFromPopupMenu(DWORD processId, const std::vector<int>& path, Milliseconds timeout = kPatience);

// --- The program, cobalt_doru.exe ---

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
  std::optional<MessageBoxSeen> PassSplash();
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

}  // namespace e2e
