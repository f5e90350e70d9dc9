// The runtime around the windows: the handler boundary, deferred destruction, the message loop and
// pump, message boxes, and the units, fonts and colours every control shares.
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "forms_internal.h"
#include "message_pump/message_pump.h"

namespace forms {
namespace {

constexpr char kServiceClass[] = "FormsService";

int handlersRunning = 0;
std::vector<std::shared_ptr<void>> awaitingDestruction;
std::string applicationTitle;

void DestroyAwaitingObjects() {
  if (handlersRunning != 0) return;  // the last handler to return asks again
  // Taken out first: a destructor may defer another object.
  std::vector<std::shared_ptr<void>> objects = std::exchange(awaitingDestruction, {});
  objects.clear();
}

LRESULT CALLBACK ServiceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == internal::kDestroyAwaitingMessage) {
    DestroyAwaitingObjects();
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

BOOL CALLBACK DisableUnlessKept(HWND window, LPARAM keptAndDisabled) noexcept {
  auto& [kept, disabled] = *reinterpret_cast<std::pair<HWND, std::vector<HWND>>*>(keptAndDisabled);
  if (window != kept && IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    disabled.push_back(window);
  }
  return TRUE;
}

// Disables every enabled top-level window of this thread but one; gives those it disabled.
std::vector<HWND> DisableThreadWindowsBut(HWND kept) {
  std::pair<HWND, std::vector<HWND>> keptAndDisabled{kept, {}};
  EnumThreadWindows(GetCurrentThreadId(), DisableUnlessKept, reinterpret_cast<LPARAM>(&keptAndDisabled));
  return std::move(keptAndDisabled.second);
}

void RequestDestruction() { PostMessageA(internal::ServiceWindow(), internal::kDestroyAwaitingMessage, 0, 0); }

int ScreenDpi(int index) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, index);
  ReleaseDC(nullptr, screen);
  return dpi;
}

int DpiX() {
  static const int dpi = ScreenDpi(LOGPIXELSX);
  return dpi;
}

int DpiY() {
  static const int dpi = ScreenDpi(LOGPIXELSY);
  return dpi;
}

}  // namespace

int TwipsToPixelsX(int twips) { return MulDiv(twips, DpiX(), 1440); }
int TwipsToPixelsY(int twips) { return MulDiv(twips, DpiY(), 1440); }

void DeferDestruction(std::shared_ptr<void> object) {
  awaitingDestruction.push_back(std::move(object));
  RequestDestruction();
}

void SetApplicationTitle(std::string_view title) { applicationTitle = title; }

int ShowMessageBox(std::string_view prompt, UINT style, std::string_view title) {
  // Owned by the active window, which the box itself disables and, as it goes, enables and
  // activates again; every other window of the program stays disabled for as long as the box is up.
  const HWND owner = GetActiveWindow();
  const std::vector<HWND> disabled = DisableThreadWindowsBut(owner);
  const std::string text(prompt);
  const std::string caption(title.empty() ? std::string_view(applicationTitle) : title);
  // Topmost, as the program's own windows are, so that none of them hides it; the modality is this
  // function's own, so the platform's (task-modal or system-modal) is taken out.
  const int pressed = MessageBoxA(owner, text.c_str(), caption.c_str(), (style & ~MB_MODEMASK) | MB_TOPMOST);
  for (HWND window : disabled) EnableWindow(window, TRUE);
  return pressed;
}

void DoEvents() { message_pump::PumpThreadMessages(internal::TakeKeyboardMessage); }

namespace {

// Counts the handlers on the stack, so that deferred destruction waits until none runs.
void RunCounted(const std::function<void()>& handler) {
  if (!handler) return;
  struct Running {
    Running() { ++handlersRunning; }
    ~Running() {
      if (--handlersRunning == 0 && !awaitingDestruction.empty()) RequestDestruction();
    }
  } running;
  handler();
}

}  // namespace

void RunLoadHandler(const std::function<void()>& handler) { RunCounted(handler); }

// The boundary to the message loop: a handler that throws is abandoned there.
void RunEventHandler(const std::function<void()>& handler) noexcept {
  try {
    RunCounted(handler);
  } catch (...) {
    // Abandoned, as a failing step abandons the rest of its handler; the next event starts afresh.
  }
}

int RunMessageLoop() {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (internal::TakeKeyboardMessage(message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

namespace internal {

HWND ServiceWindow() {
  static const HWND window = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ServiceWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kServiceClass;
    RegisterClassA(&windowClass);
    const HWND made =
        CreateWindowExA(0, kServiceClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (made == nullptr) throw std::runtime_error("the program's hidden service window could not be made");
    return made;
  }();
  return window;
}

HFONT FontHandle(const Font& font) {
  static std::map<std::pair<std::string, double>, HFONT> fonts;
  auto [entry, made] = fonts.try_emplace({font.face, font.points}, nullptr);
  if (made) {
    const int height = -static_cast<int>(std::lround(font.points * DpiY() / 72.0));
    entry->second = CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font.face.c_str());
  }
  return entry->second;
}

COLORREF ToColorRef(Colour colour) {
  constexpr Colour kSystemColourFlag = 0x80000000;
  if (colour & kSystemColourFlag) return GetSysColor(static_cast<int>(colour & 0xFF));
  return static_cast<COLORREF>(colour);  // stored as &H00BBGGRR&, the same layout
}

std::string WindowText(HWND window) {
  std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace internal
}  // namespace forms
