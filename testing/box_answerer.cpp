#include "testing/box_answerer.h"

#include <algorithm>

#include "practice_client/practice_client.h"
#include "testing/window_tools.h"

namespace testkit {
namespace {

constexpr int kTextId = 0xFFFF;  // a message box's text: the one static with this identifier
constexpr auto kPressAgainAfter = std::chrono::milliseconds(500);

bool IsButton(HWND child) { return IsOfClass(child, "Button") && IsWindowVisible(child); }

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
    if (!IsOfClass(child, "Static") || !IsWindowVisible(child)) continue;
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

bool IsAnswerable(HWND window) {
  return IsOfClass(window, "#32770") &&
         !practice::PracticeClient::IsClientThread(GetWindowThreadProcessId(window, nullptr));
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
    const DWORD process = options_.processId != 0 ? options_.processId : GetCurrentProcessId();
    std::erase_if(pressed_, [](const auto& entry) { return !IsWindow(entry.first); });
    for (HWND window : TopLevelWindows(process)) {
      if (IsAnswerable(window)) Answer(window);
    }
    Sleep(1);
  }
}

// A box is found before its text and buttons exist; it is read once it shows with them.
void BoxAnswerer::Answer(HWND window) {
  if (!IsWindowVisible(window) || !GetDlgItem(window, kTextId)) return;
  const std::vector<HWND> buttons = Buttons(window);
  if (buttons.empty()) return;
  const std::string title = WindowText(window);
  if (options_.title && title != *options_.title) return;

  const auto now = std::chrono::steady_clock::now();
  auto pressed = pressed_.find(window);
  if (pressed == pressed_.end()) {
    Box box;
    box.window = window;
    box.threadId = GetWindowThreadProcessId(window, nullptr);
    box.title = title;
    box.text = WindowText(GetDlgItem(window, kTextId));
    box.icon = IconOf(window, box.hasIcon);
    for (HWND button : buttons) box.buttons.push_back(WindowText(button));
    if (options_.whileShown) options_.whileShown(box);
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

std::optional<Box> AnswerNextBox(BoxAnswerer::Options options, Milliseconds timeout) {
  const BoxAnswerer answerer(std::move(options));
  if (!answerer.WaitForBoxes(1, timeout)) return std::nullopt;
  Box box = answerer.Seen().front();
  WaitUntil([&] { return !IsShown(box.window); }, timeout);
  return box;
}

std::future<std::optional<Box>> AnswerNextBoxLater(BoxAnswerer::Options options) {
  return std::async(std::launch::async, [options = std::move(options)] { return AnswerNextBox(options); });
}

}  // namespace testkit
