/*
 * Plays the program's side of the shield link in a second process, a copy of the running test
 * executable, and drives it from the client's process. The child gets the frame's and the report
 * window's handles on its command line, makes a message-only window and a link, and then serves
 * its message loop. Commands go to it as posted messages, and ReportProc takes its kDone and
 * kWoken replies. These raise counters only while the client's thread dispatches messages, so a
 * test has to pump them.
 */
#include "testing/program_side.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "shield/shield_link.h"
#include "testing/processes.h"

using namespace std::chrono_literals;

namespace testkit {

int wakeUps = 0;

namespace {

constexpr char kReportClass[] = "ShieldTestReport";
constexpr char kProgramClass[] = "ShieldTestProgram";
constexpr char kProgramSwitch[] = "--program";
constexpr UINT kCommand = WM_APP + 9;  // wParam: a Command
constexpr UINT kDone = WM_APP + 10;    // lParam: the program's window
constexpr UINT kWoken = WM_APP + 11;

// --- In the program's process ---

struct ProgramState {
  HWND frame = nullptr;
  DWORD client = 0;  // the frame's process
  HWND report = nullptr;
  HWND window = nullptr;
  WPARAM restarts = 0;
  bool ticking = true;
  std::unique_ptr<shield::ShieldLink> link;

  // Each start's wake-up differs from the last, as a new program's would.
  void Start() {
    // The old link is destroyed before the new one is made; the assignment alone would have both
    // alive at once, as its right side is built first.
    link.reset();
    // The number is copied into the wake-up: 0 for the first start, 1 after one kRestart.
    link = std::make_unique<shield::ShieldLink>(
        [window = window, restart = restarts++] { PostMessageA(window, kProgramWake, restart, 0); });
    link->Follow(true, client);
  }
};
ProgramState program;

LRESULT CALLBACK ProgramProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kProgramWake) {
    // Sent whether or not it ticks, so the test can count wake-ups that go unanswered.
    PostMessageA(program.report, kWoken, 0, 0);
    if (program.ticking) program.link->GuardTicked();  // as the guard's tick does
    return 0;
  }
  if (message == kCommand) {
    if (wParam == kRestart) program.Start();
    if (wParam == kStopTicking || wParam == kTickAgain) program.ticking = wParam == kTickAgain;
    if (wParam == kTickAgain) program.link->GuardTicked();  // the wake-up it took while it did not tick
    if (wParam == kActivate || wParam == kDeactivate) program.link->Follow(wParam == kActivate, program.client);
    // Posted last, so the command has been carried out once the client counts this reply.
    PostMessageA(program.report, kDone, 0, reinterpret_cast<LPARAM>(window));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// A window handle is valid in other processes of the desktop, so it can travel as a decimal
// number.
HWND HandleIn(const char* text) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::stoull(text))); }

// --- In the client's process ---

int done = 0;
HWND programWindow = nullptr;

LRESULT CALLBACK ReportProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWoken) ++wakeUps;
  if (message == kDone) {
    ++done;
    programWindow = reinterpret_cast<HWND>(lParam);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Pumps the thread's messages until the program has answered as many commands as wanted.
bool AwaitDone(int wanted) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (done < wanted && std::chrono::steady_clock::now() < end) Pump(1ms);
  return done >= wanted;
}

}  // namespace

bool IsProgramSide(int argc, char** argv) { return argc == 4 && std::string_view(argv[1]) == kProgramSwitch; }

int RunProgramSide(char** argv) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = ProgramProc;
  windowClass.lpszClassName = kProgramClass;
  RegisterClassA(&windowClass);
  program.frame = HandleIn(argv[2]);
  GetWindowThreadProcessId(program.frame, &program.client);
  program.report = HandleIn(argv[3]);
  program.window = CreateWindowExA(0, kProgramClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  // The link's callback copies program.window, so the window has to exist by now.
  program.Start();
  PostMessageA(program.report, kDone, 0, reinterpret_cast<LPARAM>(program.window));
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}

void Pump(std::chrono::milliseconds spell) {
  const auto end = std::chrono::steady_clock::now() + spell;
  while (std::chrono::steady_clock::now() < end) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    std::this_thread::sleep_for(1ms);
  }
}

std::unique_ptr<shield::SharedState> SectionNow() {
  const shield::SectionName name(GetCurrentProcessId());
  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, name.text);
  if (mapping == nullptr) return nullptr;
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(shield::SharedState));
  // The view keeps the section alive without the handle.
  CloseHandle(mapping);
  if (view == nullptr) return nullptr;
  auto copy = std::make_unique<shield::SharedState>();
  std::memcpy(static_cast<void*>(copy.get()), view, sizeof(shield::SharedState));
  UnmapViewOfFile(view);
  return copy;
}

// The result points into state and lasts only as long as it. A control left in a slot whose claim
// is 0 does not count.
const shield::WatchedControl* SlotOf(const shield::SharedState& state, HWND control) {
  for (const shield::WatchedControl& slot : state.watched) {
    if (slot.claim != 0 && slot.control == reinterpret_cast<UINT_PTR>(control)) return &slot;
  }
  return nullptr;
}

HWND ReportWindow() {
  // Made once, by the first caller's thread. Windows delivers a window's messages to the thread
  // that made it, so AwaitDone has to run on that same thread.
  static HWND report = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ReportProc;
    windowClass.lpszClassName = kReportClass;
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, kReportClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  }();
  return report;
}

namespace {

std::string ProgramSideCommand(HWND frame) {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string arguments = kProgramSwitch;
  for (const HWND window : {frame, ReportWindow()}) {
    arguments += ' ';
    arguments += std::to_string(reinterpret_cast<UINT_PTR>(window));
  }
  return CommandLineOf(exe, arguments);
}

}  // namespace

// Its report comes through this thread's messages, which run only in AwaitDone.
Program::Program(HWND frame) : process_(ProgramSideCommand(frame), {}) {
  // The child may have posted its reply by now, but done moves only as this thread pumps, so the
  // reply is still to be counted.
  const int before = done;
  if (process_.startFailure().empty() && AwaitDone(before + 1)) window_ = programWindow;
}

bool Program::Do(Command command) {
  const int before = done;
  PostMessageA(window_, kCommand, command, 0);
  return AwaitDone(before + 1);
}

// The child is ended from outside, so its ShieldLink gets no destructor call.
void Program::Kill() { process_.Terminate(); }

}  // namespace testkit
