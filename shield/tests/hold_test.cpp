// The shield in a process of its own making: the test plays both the client, with IM windows
// whose text controls count the paint messages that reach their own procedure, and the program,
// with the shared section and a window to wake. The hook is the shield's own, in context.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "shield_section.h"

using namespace std::chrono_literals;

namespace {

constexpr char kAnsiClass[] = "RICHCNTL";
constexpr wchar_t kUnicodeClass[] = L"RichCntl Unicode";  // "begins with RICHCNTL", in another case
constexpr char kEagerClass[] = "RICHCNTL Eager";          // paints at once when its text changes
constexpr char kWakeClass[] = "ShieldTestWake";

int paintsReceived = 0;  // by the text controls' own procedures
int wakeUps = 0;
shield::SharedState* programState = nullptr;

bool IsPaint(UINT message) { return message == WM_PAINT || message == WM_ERASEBKGND || message == WM_NCPAINT; }

LRESULT CALLBACK TextProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsPaint(message)) ++paintsReceived;
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK TextProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsPaint(message)) ++paintsReceived;
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK EagerTextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsPaint(message)) ++paintsReceived;
  const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_SETTEXT) {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
  }
  return result;
}

// The program's guard ticks on the wake-up, which lets the shield post the next one.
LRESULT CALLBACK WakeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP + 7) {
    ++wakeUps;
    programState->wakePosted = 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

WNDPROC subclassBelow = nullptr;
LRESULT CALLBACK SubclassAbove(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(subclassBelow, window, message, wParam, lParam);
}

void RegisterClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  const HINSTANCE module = GetModuleHandleA(nullptr);
  for (const auto& [name, procedure] :
       {std::pair{kAnsiClass, &TextProcA}, std::pair{kEagerClass, &EagerTextProc}, std::pair{kWakeClass, &WakeProc},
        std::pair{"AOL Frame25", &DefWindowProcA}, std::pair{"AOL Child", &DefWindowProcA}}) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = module;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = name;
    RegisterClassA(&windowClass);
  }
  WNDCLASSW unicodeClass{};
  unicodeClass.lpfnWndProc = TextProcW;
  unicodeClass.hInstance = module;
  unicodeClass.lpszClassName = kUnicodeClass;
  RegisterClassW(&unicodeClass);
}

void Pump(std::chrono::milliseconds spell) {
  const auto end = std::chrono::steady_clock::now() + spell;
  while (std::chrono::steady_clock::now() < end) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    std::this_thread::sleep_for(1ms);
  }
}

std::string TextOf(HWND window) {
  char buffer[256] = {};
  const LRESULT length = SendMessageA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
  return std::string(buffer, static_cast<std::size_t>(length));
}

enum class Width { Ansi, Unicode, Eager };

class Hold : public testing::Test {
 protected:
  void SetUp() override {
    RegisterClasses();
    paintsReceived = wakeUps = 0;
    wake_ = CreateWindowExA(0, kWakeClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const shield::SectionName name(GetCurrentProcessId());
    section_ =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(shield::SharedState), name.text);
    state_ = static_cast<shield::SharedState*>(MapViewOfFile(section_, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(state_, nullptr);
    programState = state_;
    *state_ = {shield::kSectionMagic, GetCurrentProcessId(), reinterpret_cast<UINT_PTR>(wake_), 0, WM_APP + 7, 1, 0};
    dll_ = LoadLibraryA(SHIELD_DLL);
    ASSERT_NE(dll_, nullptr);
    const auto hookProcedure =
        reinterpret_cast<WINEVENTPROC>(reinterpret_cast<void*>(GetProcAddress(dll_, shield::kHookProcedureName)));
    ASSERT_NE(hookProcedure, nullptr);
    hook_ = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, dll_, hookProcedure, GetCurrentProcessId(), 0,
                            WINEVENT_INCONTEXT);
    ASSERT_NE(hook_, nullptr);
    frame_ = CreateWindowExA(0, "AOL Frame25", "America  Online", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                             nullptr, nullptr, nullptr, nullptr);
    CLIENTCREATESTRUCT mdi{nullptr, 50000};
    area_ = CreateWindowExA(0, "MDIClient", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 600, 440, frame_,
                            nullptr, nullptr, &mdi);
  }

  void TearDown() override {
    if (frame_ != nullptr) DestroyWindow(frame_);
    if (hook_ != nullptr) UnhookWinEvent(hook_);
    if (state_ != nullptr) UnmapViewOfFile(state_);
    if (section_ != nullptr) CloseHandle(section_);
    if (wake_ != nullptr) DestroyWindow(wake_);
  }

  HWND OpenWindow(std::string_view caption) {
    const std::string text(caption);
    return CreateWindowExA(WS_EX_MDICHILD, "AOL Child", text.c_str(), WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0,
                           400, 300, area_, nullptr, nullptr, nullptr);
  }

  HWND AddText(HWND parent, std::string_view text, Width width = Width::Ansi) {
    const std::string ansi(text);
    if (width == Width::Unicode) {
      std::wstring wide(ansi.begin(), ansi.end());
      return CreateWindowExW(0, kUnicodeClass, wide.c_str(), WS_CHILD | WS_VISIBLE, 8, 8, 300, 200, parent, nullptr,
                             nullptr, nullptr);
    }
    return CreateWindowExA(0, width == Width::Eager ? kEagerClass : kAnsiClass, ansi.c_str(), WS_CHILD | WS_VISIBLE, 8,
                           8, 300, 200, parent, nullptr, nullptr, nullptr);
  }

  // An IM from Bob whose text control holds "Bob: " and the message.
  HWND ImText(std::string_view message, Width width = Width::Ansi) {
    return AddText(OpenWindow(">Instant Message From: Bob"), "Bob: " + std::string(message), width);
  }

  HWND wake_ = nullptr;
  HANDLE section_ = nullptr;
  shield::SharedState* state_ = nullptr;
  HMODULE dll_ = nullptr;
  HWINEVENTHOOK hook_ = nullptr;
  HWND frame_ = nullptr;
  HWND area_ = nullptr;
};

TEST_F(Hold, APuntIsHeldAndStillReadWhileAHarmlessTextPaintsInAnsiAndUnicode) {
  struct Case {
    const char* message;
    Width width;
    bool held;
  };
  const Case cases[] = {
      {"hello there", Width::Ansi, true},
      {"hello there", Width::Unicode, true},
      {"hello", Width::Ansi, false},
      {"hello", Width::Unicode, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.message) + (c.width == Width::Unicode ? " (unicode)" : " (ansi)"));
    paintsReceived = wakeUps = 0;
    const HWND text = ImText(c.message, c.width);
    ASSERT_NE(text, nullptr);
    Pump(100ms);
    EXPECT_EQ(paintsReceived == 0, c.held) << paintsReceived << " paint messages";
    EXPECT_EQ(wakeUps, c.held ? 1 : 0) << "the guard is woken for a hold only";
    EXPECT_EQ(TextOf(text), "Bob: " + std::string(c.message));
    EXPECT_EQ(IsWindowUnicode(text) != FALSE, c.width == Width::Unicode);
    DestroyWindow(GetParent(text));
  }
}

TEST_F(Hold, OnlyTheFirstTextControlOfAnImWindowIsHeld) {
  const HWND sendWindow = OpenWindow("Send Instant Message");
  AddText(sendWindow, "Bob: hello there");
  const HWND im = OpenWindow("  instant message from: Bob");  // the spaced form, in other letter case
  const HWND first = AddText(im, "Bob: hello there");
  AddText(im, "Bob: hello there");  // a second one is not the IM's text
  Pump(100ms);
  EXPECT_EQ(wakeUps, 1);
  paintsReceived = 0;
  DestroyWindow(first);
  RedrawWindow(frame_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  EXPECT_GT(paintsReceived, 0) << "the other controls paint";
}

TEST_F(Hold, APuntSetLaterIsHeldEvenByAControlThatPaintsAtOnce) {
  const HWND text = ImText("", Width::Eager);
  Pump(50ms);
  ASSERT_GT(paintsReceived, 0) << "the empty text shows";
  paintsReceived = 0;
  SetWindowTextA(text, "Bob: hello there");
  Pump(100ms);
  EXPECT_EQ(paintsReceived, 0);
  EXPECT_EQ(wakeUps, 1);
  EXPECT_EQ(TextOf(text), "Bob: hello there");

  const HWND harmless = ImText("", Width::Eager);
  Pump(50ms);
  paintsReceived = 0;
  SetWindowTextA(harmless, "Bob: hello");
  Pump(50ms);
  EXPECT_GT(paintsReceived, 0) << "a harmless text paints as before";
}

TEST_F(Hold, TheHoldEndsWhenTheGuardStopsOrTheProgramGoes) {
  for (const bool programGone : {false, true}) {
    SCOPED_TRACE(programGone ? "program gone" : "guard switched off");
    state_->guarding = 1;
    const HWND text = ImText("hello there");
    const auto classProcedure = reinterpret_cast<LONG_PTR>(&TextProcA);
    Pump(100ms);
    ASSERT_EQ(paintsReceived, 0);
    ASSERT_NE(GetWindowLongPtrA(text, GWLP_WNDPROC), classProcedure);
    if (programGone) {
      DestroyWindow(wake_);
      wake_ = nullptr;
    } else {
      state_->guarding = 0;
    }
    Pump(200ms);
    EXPECT_GT(paintsReceived, 0) << "painted once released";
    EXPECT_EQ(GetWindowLongPtrA(text, GWLP_WNDPROC), classProcedure) << "its own procedure back";
    DestroyWindow(GetParent(text));
    paintsReceived = 0;
  }
}

TEST_F(Hold, ASubclassMadeOverTheShieldStaysWhole) {
  const HWND text = ImText("hello there");
  subclassBelow =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(text, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassAbove)));
  Pump(50ms);
  ASSERT_EQ(paintsReceived, 0);
  state_->guarding = 0;
  Pump(200ms);
  EXPECT_GT(paintsReceived, 0);
  EXPECT_EQ(GetWindowLongPtrA(text, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&SubclassAbove));
  SetWindowTextA(text, "Bob: hi");
  EXPECT_EQ(TextOf(text), "Bob: hi") << "messages still reach the control through both";
}

}  // namespace
