// The runtime around the windows: the handler boundary, deferred destruction, the message loop and
// pump, message boxes, and the units, fonts and colours every control shares.
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "forms_internal.h"
#include "win32_window_system.h"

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
  HWND owner = GetActiveWindow();
  // With none of ours active (say, the splash just hidden), the box disables all of the program's windows.
  if (owner == nullptr) style |= MB_TASKMODAL;
  const std::string text(prompt);
  const std::string caption(title.empty() ? std::string_view(applicationTitle) : title);
  return MessageBoxA(owner, text.c_str(), caption.c_str(), style);
}

void DoEvents() { clientkit::PumpThreadMessages(); }

// The boundary to the message loop: a handler that throws is abandoned there. It also counts the
// handlers on the stack, so that deferred destruction waits until none runs.
void RunEventHandler(const std::function<void()>& handler) noexcept {
  if (!handler) return;
  ++handlersRunning;
  try {
    handler();
  } catch (...) {
    // Abandoned, as a failing step abandons the rest of its handler; the next event starts afresh.
  }
  if (--handlersRunning == 0 && !awaitingDestruction.empty()) RequestDestruction();
}

int RunMessageLoop() {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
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
    return CreateWindowExA(0, kServiceClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, windowClass.hInstance,
                           nullptr);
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
