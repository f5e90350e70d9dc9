/*
 * Starts a child process, with pipes to its input and output if asked, and ties its life to the
 * object that owns it. The constructor makes the pipes, starts the child suspended, puts it in a
 * job and only then lets it run; the destructor ends it before it closes the handles. A start that
 * fails does not throw: the first failing call is kept as text in startFailure_. The free
 * functions build the paths and command lines for a start, poll for a condition and list a
 * process's windows.
 */
#include "testing/processes.h"

#include <algorithm>
#include <thread>

#include "testing/test_settings.h"

namespace testkit {

namespace {

constexpr Milliseconds kPollInterval{5};
constexpr Milliseconds kExitPatience{5000};
// Wine 8 fails about one start in three thousand with ERROR_INTERNAL_ERROR: the new process died
// before it began, so none of its code ran. Only such a start is tried again.
constexpr int kStartAttempts = 3;

HANDLE Inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS);
  return copy;
}

// Setting the handle to null makes a second call do nothing, as when the destructor follows
// CloseInput.
void CloseIfOpen(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

// A job that ends its processes when its last handle closes: when the test ends, even by a crash.
HANDLE KillOnCloseJob() {
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job != nullptr) SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

std::string FromEnvironmentOr(const char* variable, std::string_view builtExe) {
  // Without a buffer the call returns the size with the ending null, and with one the length
  // without it: for a.exe 6, then 5, so the resize drops the null. A variable that is set but
  // empty gives 1, then 0, and falls back to builtExe.
  const DWORD size = GetEnvironmentVariableA(variable, nullptr, 0);
  if (size == 0) return std::string(builtExe);
  std::string value(size, '\0');
  value.resize(GetEnvironmentVariableA(variable, value.data(), size));
  return value.empty() ? std::string(builtExe) : value;
}

struct WindowSearch {
  DWORD processId;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectProcessWindow(HWND window, LPARAM context) noexcept {
  auto& search = *reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search.processId) search.found.push_back(window);
  return TRUE;
}

}  // namespace

std::string ProgramExe() { return FromEnvironmentOr("COBALT_DORU_EXE", kProgramExe); }

std::string PracticeClientExe() { return FromEnvironmentOr("PRACTICE_CLIENT_EXE", kPracticeClientExe); }

std::string ShortWaitsProgramExe() { return FromEnvironmentOr("COBALT_DORU_SHORT_WAITS_EXE", kShortWaitsProgramExe); }

std::string WindowsPath(std::string_view path) {
  if (!path.starts_with('/')) return std::string(path);
  // Under Wine drive Z: stands for the root by default, so /tmp/a.exe becomes Z:\tmp\a.exe.
  std::string windows = "Z:" + std::string(path);
  std::ranges::replace(windows, '/', '\\');
  return windows;
}

std::string CommandLineOf(std::string_view exe, std::string_view arguments) {
  std::string line = "\"";
  line += WindowsPath(exe);
  line += '"';
  if (!arguments.empty()) {
    line += ' ';
    line += arguments;
  }
  return line;
}

bool WaitUntil(const std::function<bool()>& condition, Milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the clock, so it runs at least once even with a timeout of
  // zero.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

// EnumWindows goes from the top of the z-order down, and the list keeps that order; VisibleMenu
// relies on it to find the newest menu first.
std::vector<HWND> TopLevelWindows(DWORD processId) {
  WindowSearch search{processId, {}};
  EnumWindows(CollectProcessWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

Process::Process(const std::string& commandLine, Pipes pipes) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE childInput = nullptr, childOutput = nullptr;
  if (pipes.input) {
    if (!CreatePipe(&childInput, &input_, &inheritable, 0)) NoteFailure("CreatePipe for its input");
    // CreatePipe makes both ends inheritable here. Were ours inherited too, the child would hold a
    // write end of its own input and not see it end after CloseInput.
    SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
  }
  if (pipes.output) {
    if (!CreatePipe(&output_, &childOutput, &inheritable, 0)) NoteFailure("CreatePipe for its output");
    SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
  }
  HANDLE childError = Inheritable(GetStdHandle(STD_ERROR_HANDLE));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  const bool redirected = pipes.input || pipes.output;
  if (redirected) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = childError;
  }
  bool started = false;
  for (int attempt = 0; attempt < kStartAttempts && !started; ++attempt) {
    std::string mutableLine = commandLine;
    // Suspended, the child runs no code before it is put in the job, so processes it starts join
    // the job as well by default.
    started = CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, redirected, CREATE_SUSPENDED, nullptr,
                             nullptr, &startup, &info_) != FALSE;
    if (!started && GetLastError() != ERROR_INTERNAL_ERROR) break;
  }
  if (started) {
    job_ = KillOnCloseJob();
    if (job_ != nullptr) AssignProcessToJobObject(job_, info_.hProcess);
    ResumeThread(info_.hThread);
  } else {
    NoteFailure("CreateProcess");
  }
  // The child holds its own copies; ours would keep its pipes from ever ending.
  CloseIfOpen(childInput);
  CloseIfOpen(childOutput);
  CloseIfOpen(childError);
}

void Process::NoteFailure(const char* call) {
  // Read first, as building the text may change the thread's last error.
  const DWORD error = GetLastError();
  if (startFailure_.empty()) startFailure_ = std::string(call) + " failed with error " + std::to_string(error);
}

Process::~Process() {
  Terminate();
  CloseIfOpen(input_);
  CloseIfOpen(output_);
  CloseIfOpen(info_.hThread);
  CloseIfOpen(info_.hProcess);
  CloseIfOpen(job_);
}

bool Process::Running() const {
  return info_.hProcess != nullptr && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

// True as well when no process was started, as there is nothing to wait for.
bool Process::WaitForExit(Milliseconds timeout) {
  return info_.hProcess == nullptr ||
         WaitForSingleObject(info_.hProcess, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

// STILL_ACTIVE, which is 259, stands for both a running child and one that was never started.
DWORD Process::ExitCode() const {
  DWORD code = STILL_ACTIVE;
  if (info_.hProcess != nullptr) GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

void Process::Terminate() {
  if (!Running()) return;
  TerminateProcess(info_.hProcess, 1);
  // TerminateProcess may return before the process is gone, so its end is awaited.
  WaitForExit(kExitPatience);
}

void Process::Write(std::string_view bytes) {
  DWORD written = 0;
  if (input_ != nullptr) WriteFile(input_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void Process::CloseInput() { CloseIfOpen(input_); }

}  // namespace testkit
