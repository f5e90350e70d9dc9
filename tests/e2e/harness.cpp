#include "harness.h"

#include <algorithm>
#include <cctype>

namespace e2e {

namespace {

constexpr Milliseconds kPollInterval{5};
constexpr Milliseconds kExitPatience{5000};
constexpr DWORD kReadChunk = 4096;
constexpr char kMessageBoxClass[] = "#32770";
constexpr char kPopupMenuClass[] = "#32768";
constexpr int kMessageBoxTextId = 0xFFFF;
constexpr int kTimeToLeaveMenuMs = 50;

bool SameLetters(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
  });
}

HANDLE Inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS);
  return copy;
}

void CloseIfOpen(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

// A job that ends its processes when its last handle closes: when the harness ends, even by a crash.
HANDLE KillOnCloseJob() {
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job != nullptr) SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

POINT CentreOnScreen(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  POINT centre{client.right / 2, client.bottom / 2};
  ClientToScreen(window, &centre);
  return centre;
}

std::vector<HWND> VisibleTopLevelOfClass(DWORD processId, std::string_view className) {
  std::vector<HWND> found;
  for (const HWND window : TopLevelWindows(processId)) {
    if (IsWindowVisible(window) && SameLetters(ClassName(window), className)) found.push_back(window);
  }
  return found;
}

// The pointer off the menu, so that no item sits under it and only the keys choose.
void MovePointerOffMenu(HWND menu) {
  RECT place{};
  GetWindowRect(menu, &place);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  SetCursorPos(place.left > screenWidth / 2 ? 0 : screenWidth - 1, place.bottom + 1);
  Sleep(kTimeToLeaveMenuMs);
}

struct ImMenuEntry {
  std::string_view caption;
  std::vector<std::string_view> submenu;
};

// The IM menu's items in their order; its separators do not count for the keys.
const std::vector<ImMenuEntry>& ImMenu() {
  static const std::vector<ImMenuEntry> menu = {
      {"Ignore Bot", {}}, {"Idle Bot", {}}, {"Upchat", {"On", "Off"}}, {"IMs", {"On", "Off"}}};
  return menu;
}

std::optional<std::vector<int>> ImMenuPath(const std::vector<std::string>& captions) {
  if (captions.empty() || captions.size() > 2) return std::nullopt;
  const auto& menu = ImMenu();
  const auto entry = std::ranges::find(menu, captions[0], &ImMenuEntry::caption);
  const bool wantsSubmenuItem = captions.size() == 2;
  if (entry == menu.end() || entry->submenu.empty() == wantsSubmenuItem) return std::nullopt;
  std::vector<int> path{static_cast<int>(entry - menu.begin())};
  if (captions.size() == 2) {
    const auto item = std::ranges::find(entry->submenu, captions[1]);
    if (item == entry->submenu.end()) return std::nullopt;
    path.push_back(static_cast<int>(item - entry->submenu.begin()));
  }
  return path;
}

std::string FromEnvironmentOr(const char* variable, const char* builtExe) {
  const DWORD size = GetEnvironmentVariableA(variable, nullptr, 0);
  if (size == 0) return builtExe;
  std::string value(size, '\0');
  value.resize(GetEnvironmentVariableA(variable, value.data(), size));
  return value.empty() ? builtExe : value;
}

HWND FirstDescendantOfClass(HWND root, std::string_view className) {
  for (const HWND window : Descendants(root)) {
    if (SameLetters(ClassName(window), className)) return window;
  }
  return nullptr;
}

}  // namespace

std::int64_t NowMicros() {
  LARGE_INTEGER counter{}, frequency{};
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return counter.QuadPart / frequency.QuadPart * 1000000 +
         counter.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart;
}

std::string ProgramExe() { return FromEnvironmentOr("COBALT_DORU_EXE", E2E_PROGRAM_EXE); }

std::string PracticeClientExe() { return FromEnvironmentOr("PRACTICE_CLIENT_EXE", E2E_PRACTICE_CLIENT_EXE); }

std::string WindowsPath(std::string_view path) {
  if (!path.starts_with('/')) return std::string(path);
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
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

// --- Process ---

Process::Process(const std::string& commandLine, Pipes pipes) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE childInput = nullptr, childOutput = nullptr;
  if (pipes.input) {
    CreatePipe(&childInput, &input_, &inheritable, 0);
    SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
  }
  if (pipes.output) {
    CreatePipe(&output_, &childOutput, &inheritable, 0);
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
  std::string mutableLine = commandLine;
  if (CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, redirected, CREATE_SUSPENDED, nullptr, nullptr,
                     &startup, &info_)) {
    job_ = KillOnCloseJob();
    if (job_ != nullptr) AssignProcessToJobObject(job_, info_.hProcess);
    ResumeThread(info_.hThread);
  }
  // The child holds its own copies; ours would keep its pipes from ever ending.
  CloseIfOpen(childInput);
  CloseIfOpen(childOutput);
  CloseIfOpen(childError);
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

bool Process::WaitForExit(Milliseconds timeout) {
  return info_.hProcess == nullptr ||
         WaitForSingleObject(info_.hProcess, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

DWORD Process::ExitCode() const {
  DWORD code = STILL_ACTIVE;
  if (info_.hProcess != nullptr) GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

void Process::Terminate() {
  if (!Running()) return;
  TerminateProcess(info_.hProcess, 1);
  WaitForExit(kExitPatience);
}

void Process::Write(std::string_view bytes) {
  DWORD written = 0;
  if (input_ != nullptr) WriteFile(input_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void Process::CloseInput() { CloseIfOpen(input_); }

// --- ScriptedClient ---

ScriptedClient::ScriptedClient()
    : process_(CommandLineOf(PracticeClientExe(), "--script -"), {.input = true, .output = true}),
      reader_([this] { ReadEvents(); }) {
  const std::optional<EventLine> ready = WaitForEvent([](const EventLine& e) { return e.kind == "ready"; });
  if (ready) frame_ = reinterpret_cast<HWND>(ready->window);
}

ScriptedClient::~ScriptedClient() {
  Quit();
  reader_.join();
}

void ScriptedClient::Send(std::string_view commandLine) { process_.Write(std::string(commandLine) + '\n'); }

void ScriptedClient::Sync() {
  const std::string mark = "sync " + std::to_string(++syncs_);
  Send("echo " + mark);
  WaitForEvent([&](const EventLine& e) { return e.kind == "echo" && e.detail == mark; });
}

void ScriptedClient::Do(std::string_view commandLine) {
  Send(commandLine);
  Sync();
}

void ScriptedClient::Quit() {
  if (!process_.Running()) return;
  Send("quit");
  process_.CloseInput();
  if (!process_.WaitForExit(kExitPatience)) process_.Terminate();
}

std::vector<EventLine> ScriptedClient::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<EventLine> ScriptedClient::EventsOfKind(std::string_view kind) const {
  std::vector<EventLine> found;
  for (EventLine& event : Events()) {
    if (event.kind == kind) found.push_back(std::move(event));
  }
  return found;
}

std::vector<std::string> ScriptedClient::ChatLines() const {
  std::vector<std::string> lines;
  for (EventLine& event : EventsOfKind("chat-line")) lines.push_back(std::move(event.detail));
  return lines;
}

bool ScriptedClient::WaitForEvents(std::string_view kind, std::size_t count, Milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, timeout, [&] {
    return static_cast<std::size_t>(std::ranges::count(events_, kind, &EventLine::kind)) >= count;
  });
}

std::optional<EventLine> ScriptedClient::WaitForEvent(const std::function<bool(const EventLine&)>& test,
                                                      Milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  std::optional<EventLine> found;
  arrived_.wait_for(lock, timeout, [&] {
    const auto event = std::ranges::find_if(events_, test);
    if (event != events_.end()) found = *event;
    return found.has_value() || ended_;
  });
  return found;
}

void ScriptedClient::ReadEvents() {
  std::string pending;
  char chunk[kReadChunk];
  DWORD got = 0;
  while (ReadFile(process_.output(), chunk, kReadChunk, &got, nullptr) && got > 0) {
    pending.append(chunk, got);
    std::size_t start = 0;
    std::vector<EventLine> lines;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      if (auto event = practice::script::ParseEventLine(std::string_view(pending).substr(start, end - start))) {
        lines.push_back(std::move(*event));
      }
    }
    pending.erase(0, start);
    std::lock_guard lock(mutex_);
    events_.insert(events_.end(), lines.begin(), lines.end());
    arrived_.notify_all();
  }
  std::lock_guard lock(mutex_);
  ended_ = true;
  arrived_.notify_all();
}

// --- Windows of another process ---

std::string Caption(HWND window) {
  std::string text(GetWindowTextLengthA(window), '\0');
  text.resize(GetWindowTextA(window, text.data(), static_cast<int>(text.size()) + 1));
  return text;
}

std::string ClassName(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

namespace {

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

std::vector<HWND> TopLevelWindows(DWORD processId) {
  WindowSearch search{processId, {}};
  EnumWindows(CollectProcessWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindTopLevel(DWORD processId, std::string_view className, std::optional<std::string_view> caption) {
  for (const HWND window : TopLevelWindows(processId)) {
    if (!IsWindowVisible(window)) continue;
    if (!className.empty() && !SameLetters(ClassName(window), className)) continue;
    if (caption && Caption(window) != *caption) continue;
    return window;
  }
  return nullptr;
}

HWND WaitForTopLevel(DWORD processId, std::string_view className, std::optional<std::string_view> caption,
                     Milliseconds timeout) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindTopLevel(processId, className, caption)) != nullptr; }, timeout);
  return found;
}

std::vector<HWND> Descendants(HWND root) {
  std::vector<HWND> found;
  for (HWND child = GetWindow(root, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    found.push_back(child);
    const std::vector<HWND> below = Descendants(child);
    found.insert(found.end(), below.begin(), below.end());
  }
  return found;
}

HWND FindDescendant(HWND root, std::string_view caption) {
  for (const HWND window : Descendants(root)) {
    if (Caption(window) == caption) return window;
  }
  return nullptr;
}

// Across processes the list box answers in UTF-16 whatever was asked, so ask in UTF-16.
std::vector<std::string> ListBoxItems(HWND list) {
  std::vector<std::string> items;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, i, 0);
    if (length == LB_ERR) break;  // the list shrank while it was read
    std::wstring wide(length + 1, L'\0');
    const LRESULT got = SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(wide.data()));
    if (got == LB_ERR) break;
    wide.resize(got);
    std::string bytes(wide.size() * 2, '\0');
    bytes.resize(WideCharToMultiByte(1252, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                                     static_cast<int>(bytes.size()), nullptr, nullptr));
    items.push_back(std::move(bytes));
  }
  return items;
}

bool IsShown(HWND window) { return window != nullptr && IsWindowVisible(window); }

void Click(HWND window) {
  const POINT centre = CentreOnScreen(window);
  SetCursorPos(centre.x, centre.y);
  POINT inClient = centre;
  ScreenToClient(window, &inClient);
  const LPARAM where = MAKELPARAM(inClient.x, inClient.y);
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
  PostMessageA(window, WM_LBUTTONUP, 0, where);
}

void Type(HWND edit, std::string_view text) {
  for (const char c : text) PostMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
}

void PostKey(HWND window, WPARAM key) {
  const UINT scan = MapVirtualKeyA(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
  PostMessageA(window, WM_KEYDOWN, key, 1 | (scan << 16));
  PostMessageA(window, WM_KEYUP, key, 1 | (scan << 16) | (3u << 30));
}

void PressEnter(HWND window) { PostKey(window, VK_RETURN); }

std::optional<MessageBoxSeen> AnswerMessageBox(DWORD processId, Milliseconds timeout) {
  HWND box = nullptr, ok = nullptr;
  const bool ready = WaitUntil(
      [&] {
        for (const HWND candidate : VisibleTopLevelOfClass(processId, kMessageBoxClass)) {
          ok = GetDlgItem(candidate, IDOK);
          if (IsShown(ok) && GetDlgItem(candidate, kMessageBoxTextId) != nullptr) {
            box = candidate;
            return true;
          }
        }
        return false;
      },
      timeout);
  if (!ready) return std::nullopt;
  MessageBoxSeen seen{Caption(box), Caption(GetDlgItem(box, kMessageBoxTextId))};
  Click(ok);
  WaitUntil([&] { return !IsShown(box); });
  return seen;
}

bool ChooseFromPopupMenu(DWORD processId, const std::vector<int>& path, Milliseconds timeout) {
  for (std::size_t level = 0; level < path.size(); ++level) {
    std::vector<HWND> menus;
    const bool shown = WaitUntil(
        [&] { return (menus = VisibleTopLevelOfClass(processId, kPopupMenuClass)).size() == level + 1; }, timeout);
    if (!shown) return false;
    const HWND menu = menus.front();  // the newest menu is on top
    if (level == 0) MovePointerOffMenu(menu);
    // A menu opened by the mouse has nothing selected; a submenu opened by the keys has its first item.
    const int downs = level == 0 ? path[level] + 1 : path[level];
    for (int i = 0; i < downs; ++i) PostKey(menu, VK_DOWN);
    PostKey(menu, level + 1 < path.size() ? VK_RIGHT : VK_RETURN);
  }
  return WaitUntil([&] { return VisibleTopLevelOfClass(processId, kPopupMenuClass).empty(); }, timeout);
}

// --- CobaltDoru ---

CobaltDoru::CobaltDoru(const std::string& exe) : process_(CommandLineOf(exe), {}) {}

CobaltDoru::~CobaltDoru() { process_.Terminate(); }

HWND CobaltDoru::WaitForSplash() const { return WaitForTopLevel(processId(), "", kSplashCaption); }

std::optional<MessageBoxSeen> CobaltDoru::PassSplash() {
  const HWND splash = WaitForSplash();
  HWND picture = nullptr;
  // A click that lands before the picture is there goes nowhere.
  if (!WaitUntil([&] { return IsShown(picture = GetWindow(splash, GW_CHILD)); })) return std::nullopt;
  Click(picture);
  std::optional<MessageBoxSeen> notice = AnswerMessageBox(processId());
  WaitUntil([&] { return MainWindow() != nullptr; });
  return notice;
}

HWND CobaltDoru::MainWindow() const { return FindTopLevel(processId(), "", kMainCaption); }

HWND CobaltDoru::Control(HWND window, std::string_view caption) const { return FindDescendant(window, caption); }

void CobaltDoru::ClickButton(std::string_view caption) { Click(Control(MainWindow(), caption)); }

std::string CobaltDoru::GuardButtonCaption() const {
  for (const char* caption : {"Activate", "Deactivate"}) {
    if (Control(MainWindow(), caption) != nullptr) return caption;
  }
  return {};
}

HWND CobaltDoru::MainWindowPart(std::string_view besideCaption, std::string_view className) const {
  const HWND label = Control(MainWindow(), besideCaption);
  if (label == nullptr) return nullptr;
  for (HWND sibling = GetWindow(GetParent(label), GW_CHILD); sibling != nullptr;
       sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    if (sibling != label && (className.empty() || SameLetters(ClassName(sibling), className))) return sibling;
  }
  return nullptr;
}

std::vector<std::string> CobaltDoru::DeniedNames() const {
  return ListBoxItems(MainWindowPart("People Denied Today", "ListBox"));
}

std::string CobaltDoru::DeniedCount() const { return Caption(MainWindowPart("Denied:", "")); }

bool CobaltDoru::ChooseImMenuItem(const std::vector<std::string>& captions) {
  const std::optional<std::vector<int>> path = ImMenuPath(captions);
  if (!path) return false;
  ClickButton("Other");
  return ChooseFromPopupMenu(processId(), *path);
}

HWND CobaltDoru::IgnoreWindow() const { return FindTopLevel(processId(), "", kIgnoreCaption); }

// The next name waits for this one: the character of a posted Enter key joins the queue behind
// whatever was posted after the key.
bool CobaltDoru::AddIgnoreName(std::string_view name) {
  const HWND box = FirstDescendantOfClass(IgnoreWindow(), "Edit");
  const std::size_t before = IgnoreNames().size();
  Type(box, name);
  PressEnter(box);
  return WaitUntil([&] { return IgnoreNames().size() > before; });
}

std::vector<std::string> CobaltDoru::IgnoreNames() const {
  return ListBoxItems(FirstDescendantOfClass(IgnoreWindow(), "ListBox"));
}

}  // namespace e2e
