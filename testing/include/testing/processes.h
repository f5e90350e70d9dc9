// Other processes as tests start and wait for them: the exes of the build, command lines that
// Windows reads, and a process that never outlives the test that started it.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

using Milliseconds = std::chrono::milliseconds;

// Generous: these bound waits for what must come, never how fast it comes.
inline constexpr Milliseconds kPatience{10000};

// A path as Windows reaches it: under Wine, the Unix path /x/y is Z:\x\y.
std::string WindowsPath(std::string_view path);

// The exes the tests start: those named by the environment variables COBALT_DORU_EXE and
// PRACTICE_CLIENT_EXE when set (a Unix or a Windows path), so that one build's tests can drive
// another build's exes; otherwise the ones built beside the tests. Likewise the program built
// with short waits for the client, from COBALT_DORU_SHORT_WAITS_EXE: the test kit for Windows
// names all three, as its exes are not where they were built.
std::string ProgramExe();
std::string PracticeClientExe();
std::string ShortWaitsProgramExe();

// A command line that starts the exe at that path with those arguments.
std::string CommandLineOf(std::string_view exe, std::string_view arguments = {});

// Polls the condition until it holds or the time is up; true when it held.
bool WaitUntil(const std::function<bool()>& condition, Milliseconds timeout = kPatience);

// The process's top-level windows, in z-order.
std::vector<HWND> TopLevelWindows(DWORD processId);

// A process started by a test; it is ended, if need be by force, when the object goes.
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
  // Which call of the start failed and with what error, for a test's failure message; empty once started.
  const std::string& startFailure() const { return startFailure_; }
  bool Running() const;
  bool WaitForExit(Milliseconds timeout);
  DWORD ExitCode() const;  // STILL_ACTIVE while it runs
  void Terminate();
  void Write(std::string_view bytes);
  void CloseInput();
  HANDLE output() const { return output_; }

 private:
  void NoteFailure(const char* call);

  PROCESS_INFORMATION info_{};
  HANDLE job_ = nullptr;  // takes the process down with the test, however the test ends
  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  std::string startFailure_;
};

}  // namespace testkit
