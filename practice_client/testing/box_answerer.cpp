#include "box_answerer.h"

#include <algorithm>

#include "practice_client.h"

namespace practice {
namespace {

constexpr int kTextId = 0xFFFF;  // a message box's text: the one static with this identifier
constexpr auto kPressAgainAfter = std::chrono::milliseconds(500);

std::string TextOf(HWND window) {
  std::string text(static_cast<std::size_t>(std::max(GetWindowTextLengthA(window), 0)), '\0');
  if (!text.empty()) text.resize(static_cast<std::size_t>(GetWindowTextA(window, text.data(), int(text.size()) + 1)));
  return text;
}

std::string ClassOf(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

bool IsButton(HWND child) { return lstrcmpiA(ClassOf(child).c_str(), "Button") == 0 && IsWindowVisible(child); }

std::vector<HWND> Buttons(HWND box) {
  std::vector<HWND> buttons;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (IsButton(child)) buttons.push_back(child);
  return buttons;
}

// The icon static is the one visible static showing an icon; which icon, by the system's shared handles.
UINT IconOf(HWND box, bool& hasIcon) {
  hasIcon = false;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (lstrcmpiA(ClassOf(child).c_str(), "Static") != 0 || !IsWindowVisible(child)) continue;
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) continue;
    auto icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    if (!icon) continue;
    hasIcon = true;
    const std::pair<LPCSTR, UINT> known[] = {{IDI_ASTERISK, MB_ICONINFORMATION},
                                             {IDI_EXCLAMATION, MB_ICONWARNING},
                                             {IDI_HAND, MB_ICONERROR},
                                             {IDI_QUESTION, MB_ICONQUESTION}};
    for (const auto& [name, kind] : known)
      if (LoadIconA(nullptr, name) == icon) return kind;
    return 0;
  }
  return 0;
}

struct Candidates {
  DWORD process;
  std::vector<HWND> windows;
};

BOOL CALLBACK CollectDialog(HWND window, LPARAM lParam) noexcept {
  auto& candidates = *reinterpret_cast<Candidates*>(lParam);
  DWORD process = 0;
  const DWORD thread = GetWindowThreadProcessId(window, &process);
  if (process == candidates.process && !PracticeClient::IsClientThread(thread) && ClassOf(window) == "#32770")
    candidates.windows.push_back(window);
  return TRUE;
}

}  // namespace

BoxAnswerer::BoxAnswerer() : BoxAnswerer(Options{}) {}

BoxAnswerer::BoxAnswerer(Options options) : options_(std::move(options)), watcher_([this] { Watch(); }) {}

BoxAnswerer::~BoxAnswerer() {
  stop_ = true;
  watcher_.join();
}

std::vector<Box> BoxAnswerer::Seen() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

bool BoxAnswerer::WaitForBoxes(std::size_t count, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (seen_.size() >= count) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Sleep(1);
  }
}

void BoxAnswerer::Clear() {
  std::lock_guard lock(mutex_);
  seen_.clear();
}

void BoxAnswerer::Watch() {
  while (!stop_) {
    Candidates candidates{GetCurrentProcessId(), {}};
    EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&candidates));
    std::erase_if(pressed_, [](const auto& entry) { return !IsWindow(entry.first); });
    for (HWND window : candidates.windows) Answer(window);
    Sleep(1);
  }
}

// A box is found before its text and buttons exist; it is read once it shows with them.
void BoxAnswerer::Answer(HWND window) {
  if (!IsWindowVisible(window) || !GetDlgItem(window, kTextId)) return;
  const std::vector<HWND> buttons = Buttons(window);
  if (buttons.empty()) return;
  const std::string title = TextOf(window);
  if (options_.title && title != *options_.title) return;

  const auto now = std::chrono::steady_clock::now();
  auto pressed = pressed_.find(window);
  if (pressed == pressed_.end()) {
    Box box;
    box.window = window;
    box.threadId = GetWindowThreadProcessId(window, nullptr);
    box.title = title;
    box.text = TextOf(GetDlgItem(window, kTextId));
    box.icon = IconOf(window, box.hasIcon);
    for (HWND button : buttons) box.buttons.push_back(TextOf(button));
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(std::move(box));
    }
    pressed = pressed_.emplace(window, now - kPressAgainAfter).first;
  }
  // A press that did not close the box (it came too early) is made again a little later.
  if (!options_.press || now - pressed->second < kPressAgainAfter) return;
  pressed->second = now;
  HWND button = GetDlgItem(window, options_.answer);
  if (!button || !IsButton(button)) button = buttons.front();
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                      reinterpret_cast<LPARAM>(button), SMTO_ABORTIFHUNG, 2000, &ignored);
}

}  // namespace practice
