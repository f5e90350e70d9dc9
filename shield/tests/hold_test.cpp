// The shield in a process of the test's making, which plays the client: IM windows whose text
// controls count the paint messages that reach their own procedure. The program's side is
// shield_link itself, in a second process of this exe ("--program"), driven by posted commands:
// it hooks this process with the shield, in context, and reports every wake-up it is given.
#include <richedit.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "shield/shield_section.h"
#include "testing/program_side.h"

using namespace std::chrono_literals;
using testkit::Command;
using testkit::kActivate;
using testkit::kDeactivate;
using testkit::kProgramWake;
using testkit::kRestart;
using testkit::Program;
using testkit::Pump;
using testkit::SectionNow;
using testkit::SlotOf;
using testkit::wakeUps;

namespace {

constexpr char kAnsiClass[] = "RICHCNTL";
constexpr wchar_t kUnicodeClass[] = L"RichCntl Unicode";       // "begins with RICHCNTL", in another case
constexpr char kEagerClass[] = "RICHCNTL Eager";               // paints and draws at once when its text changes
constexpr wchar_t kEagerUnicodeClass[] = L"RICHCNTL Eager W";  // Unicode, and draws at once when its text is set
constexpr wchar_t kHugeClass[] = L"RICHCNTL Huge";             // Unicode, and claims the longest text there is
constexpr char kTreacherousClass[] = "RICHCNTL Treacherous";   // destroys itself while its text is read
constexpr char kScriptedClass[] = "RICHCNTL Scripted";         // sets its own text on any message it takes text by
constexpr char kNulClass[] = "RICHCNTL Nul";                   // holds "Bob: hi", a NUL, " there", as rich text can
constexpr char kRewritingClass[] = "RICHCNTL Rewriting";       // rewrites its text while it is read

// --- The client's side ---

int paintsReceived = 0;  // by the text controls' own procedures
int unsafeBuffers = 0;   // buffers handed to the huge control that are smaller than wParam says
int drawsShown = 0;      // direct draws of the eager control that could reach the screen

bool IsPaint(UINT message) { return message == WM_PAINT || message == WM_ERASEBKGND || message == WM_NCPAINT; }

LRESULT CALLBACK TextProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsPaint(message)) ++paintsReceived;
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK TextProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsPaint(message)) ++paintsReceived;
  return DefWindowProcW(window, message, wParam, lParam);
}

// Draws straight to its window, as a control that renders its text at once would.
void DrawDirectly(HWND window) {
  HDC dc = GetDC(window);
  RECT visible;
  if (GetClipBox(dc, &visible) != NULLREGION) ++drawsShown;
  ReleaseDC(window, dc);
}

constexpr UINT kDrawNow = WM_APP + 20;
std::string pasted;      // what WM_PASTE and the undo messages put in the eager control
bool nestArmed = false;  // the eager control's next change of its text changes it first itself
std::string nestedText;  // to this

// Takes text by every message a control may change it by, and paints and draws at once.
LRESULT CALLBACK EagerTextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsPaint(message)) ++paintsReceived;
  if (message == kDrawNow) {
    DrawDirectly(window);
    return 0;
  }
  if (message == WM_SETTEXT && std::exchange(nestArmed, false)) SetWindowTextA(window, nestedText.c_str());
  LRESULT result = 0;
  if (message == WM_CHAR) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text - 1);
    const std::string grown = text + std::string(1, static_cast<char>(wParam));
    result = DefWindowProcA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(grown.c_str()));
  } else if (message == WM_PASTE || message == WM_UNDO || message == EM_UNDO) {
    result = DefWindowProcA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(pasted.c_str()));
  } else {
    result = DefWindowProcA(window, message, wParam, lParam);
  }
  if (message == WM_SETTEXT || message == WM_CHAR || message == WM_PASTE || message == WM_UNDO || message == EM_UNDO) {
    DrawDirectly(window);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
  }
  return result;
}

LRESULT CALLBACK EagerUnicodeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsPaint(message)) ++paintsReceived;
  const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_SETTEXT) DrawDirectly(window);
  return result;
}

LRESULT CALLBACK HugeTextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsPaint(message)) ++paintsReceived;
  if (message == WM_GETTEXTLENGTH) return 0x7FFFFFFF;
  if (message == WM_GETTEXT && wParam > 0) {
    // The room the caller gave, as the heap knows it, against the characters wParam promises.
    const std::uint64_t promised = static_cast<std::uint64_t>(wParam) * sizeof(wchar_t);
    if (HeapSize(GetProcessHeap(), 0, reinterpret_cast<void*>(lParam)) < promised) {
      ++unsafeBuffers;
      return 0;  // written into, the block would damage the heap
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool IsAnyPaint(UINT message) { return IsPaint(message) || message == WM_PRINT || message == WM_PRINTCLIENT; }

// Every message a control may change its text by, known to the shield or not: the control's own
// private message among them.
constexpr UINT kOwnText = WM_APP + 21;
struct TextMessage {
  const char* name;
  UINT message;
};
constexpr TextMessage kTextMessages[] = {
    {"WM_SETTEXT", WM_SETTEXT},     {"EM_REPLACESEL", EM_REPLACESEL},
    {"EM_SETTEXTEX", EM_SETTEXTEX}, {"EM_STREAMIN", EM_STREAMIN},
    {"WM_PASTE", WM_PASTE},         {"WM_CUT", WM_CUT},
    {"WM_CLEAR", WM_CLEAR},         {"WM_UNDO", WM_UNDO},
    {"EM_UNDO", EM_UNDO},           {"EM_REDO", EM_REDO},
    {"WM_CHAR", WM_CHAR},           {"WM_IME_CHAR", WM_IME_CHAR},
    {"WM_KEYDOWN", WM_KEYDOWN},     {"EM_PASTESPECIAL", EM_PASTESPECIAL},
    {"WM_UNICHAR", WM_UNICHAR},     {"its own private message", kOwnText},
};
std::string scriptedText;  // what the scripted control takes by any of them but WM_SETTEXT

// Sets its text by its own code and asks to be painted, as a control that renders it later would.
LRESULT CALLBACK ScriptedTextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsAnyPaint(message)) ++paintsReceived;
  const bool takesText = std::any_of(std::begin(kTextMessages), std::end(kTextMessages),
                                     [&](const TextMessage& known) { return known.message == message; });
  if (!takesText) return DefWindowProcA(window, message, wParam, lParam);
  const LPARAM text = message == WM_SETTEXT ? lParam : reinterpret_cast<LPARAM>(scriptedText.c_str());
  const LRESULT result = DefWindowProcA(window, WM_SETTEXT, 0, text);
  InvalidateRect(window, nullptr, TRUE);
  return message == WM_SETTEXT ? result : 0;
}

LRESULT CALLBACK NulTextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  static constexpr char kText[] = "Bob: hi\0 there";
  constexpr std::size_t kLength = sizeof kText - 1;
  if (IsPaint(message)) ++paintsReceived;
  if (message == WM_GETTEXTLENGTH) return kLength;
  if (message == WM_GETTEXT && wParam > 0) {
    const std::size_t copied = std::min<std::size_t>(wParam - 1, kLength);
    std::memcpy(reinterpret_cast<char*>(lParam), kText, copied);
    reinterpret_cast<char*>(lParam)[copied] = '\0';
    return static_cast<LRESULT>(copied);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Armed, the next read of its text is answered with the text it had, and then the control sets a
// punt in its place.
bool rewriteArmed = false;
LRESULT CALLBACK RewritingTextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsPaint(message)) ++paintsReceived;
  const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_GETTEXT && std::exchange(rewriteArmed, false)) SetWindowTextA(window, "Bob: hello there");
  return result;
}

// Armed, the next read of its text destroys it, and may open a harmless IM in its place.
bool treacheryArmed = false;
std::string treacheryReplacement;
HWND treacheryArea = nullptr;
HWND replacement = nullptr;

LRESULT CALLBACK TreacherousProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsPaint(message)) ++paintsReceived;
  const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_GETTEXT && std::exchange(treacheryArmed, false)) {
    DestroyWindow(GetParent(window));
    if (!treacheryReplacement.empty()) {
      const HWND im = CreateWindowExA(WS_EX_MDICHILD, "AOL Child", ">Instant Message From: Bob",
                                      WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, treacheryArea,
                                      nullptr, nullptr, nullptr);
      replacement = CreateWindowExA(0, kAnsiClass, treacheryReplacement.c_str(), WS_CHILD | WS_VISIBLE, 8, 8, 300, 200,
                                    im, nullptr, nullptr, nullptr);
    }
  }
  return result;
}

// A subclass of the client's own, made over the shield's, that answers the text it likes.
WNDPROC subclassBelow = nullptr;
const char* subclassAnswer = nullptr;  // none: passes everything on
LRESULT CALLBACK SubclassAbove(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (subclassAnswer != nullptr && (message == WM_GETTEXT || message == WM_GETTEXTLENGTH)) {
    const std::size_t length = std::strlen(subclassAnswer);
    if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(length);
    const std::size_t copied = std::min(length, static_cast<std::size_t>(wParam) - 1);
    std::memcpy(reinterpret_cast<char*>(lParam), subclassAnswer, copied);
    reinterpret_cast<char*>(lParam)[copied] = '\0';
    return static_cast<LRESULT>(copied);
  }
  return CallWindowProcA(subclassBelow, window, message, wParam, lParam);
}

// The client's own procedure, put over the shield's: it passes the reads of its text to the one it
// replaced, and everything else straight to the control's class, past the shield.
WNDPROC replacedByOwn = nullptr;
int ownMessages = 0;
LRESULT CALLBACK OwnProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ++ownMessages;
  if (message == WM_GETTEXT || message == WM_GETTEXTLENGTH) {
    return CallWindowProcA(replacedByOwn, window, message, wParam, lParam);
  }
  return CallWindowProcA(&TextProcA, window, message, wParam, lParam);
}

// The client's own procedure put over the shield's on an IM window: everything goes straight to
// the window's class, past the shield.
LRESULT CALLBACK OwnImProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefMDIChildProcA(window, message, wParam, lParam);
}

void RegisterClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  const HINSTANCE module = GetModuleHandleA(nullptr);
  for (const auto& [name, procedure] :
       {std::pair{kAnsiClass, &TextProcA}, std::pair{kEagerClass, &EagerTextProc},
        std::pair{kTreacherousClass, &TreacherousProc}, std::pair{kScriptedClass, &ScriptedTextProc},
        std::pair{kNulClass, &NulTextProc}, std::pair{kRewritingClass, &RewritingTextProc},
        std::pair{"AOL Frame25", &DefWindowProcA}, std::pair{"Other Frame", &DefWindowProcA},
        std::pair{"AOL Child", &DefMDIChildProcA}}) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = module;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = name;
    RegisterClassA(&windowClass);
  }
  for (const auto& [name, procedure] : {std::pair{kUnicodeClass, &TextProcW}, std::pair{kHugeClass, &HugeTextProc},
                                        std::pair{kEagerUnicodeClass, &EagerUnicodeProc}}) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = module;
    windowClass.lpszClassName = name;
    RegisterClassW(&windowClass);
  }
}

std::string TextOf(HWND window) {
  char buffer[256] = {};
  const LRESULT length = SendMessageA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
  return std::string(buffer, static_cast<std::size_t>(length));
}

enum class Width { Ansi, Unicode, Eager, EagerUnicode, Huge, Treacherous, Scripted, Nul, Rewriting };

class Hold : public testing::Test {
 protected:
  void SetUp() override {
    RegisterClasses();
    paintsReceived = unsafeBuffers = drawsShown = 0;
    nestedText = "Bob: hi";
    wakeUps = 0;
    frame_ = CreateFrame("AOL Frame25");
    area_ = GetWindow(frame_, GW_CHILD);
    program_ = std::make_unique<Program>(frame_);
    ASSERT_TRUE(program_->started());
  }

  void TearDown() override {
    program_.reset();
    if (IsWindow(frame_)) DestroyWindow(frame_);
  }

  static HWND CreateFrame(const char* frameClass) {
    const HWND frame = CreateWindowExA(0, frameClass, "America  Online", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640,
                                       480, nullptr, nullptr, nullptr, nullptr);
    CLIENTCREATESTRUCT mdi{nullptr, 50000};
    CreateWindowExA(0, "MDIClient", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 600, 440, frame, nullptr,
                    nullptr, &mdi);
    return frame;
  }

  HWND OpenWindow(std::string_view caption, HWND area = nullptr) {
    const std::string text(caption);
    return CreateWindowExA(WS_EX_MDICHILD, "AOL Child", text.c_str(), WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0,
                           400, 300, area != nullptr ? area : area_, nullptr, nullptr, nullptr);
  }

  static HWND AddText(HWND parent, std::string_view text, Width width = Width::Ansi) {
    const std::string ansi(text);
    if (width == Width::Unicode || width == Width::Huge || width == Width::EagerUnicode) {
      std::wstring wide(ansi.begin(), ansi.end());
      const wchar_t* name = width == Width::Huge           ? kHugeClass
                            : width == Width::EagerUnicode ? kEagerUnicodeClass
                                                           : kUnicodeClass;
      return CreateWindowExW(0, name, wide.c_str(), WS_CHILD | WS_VISIBLE, 8, 8, 300, 200, parent, nullptr, nullptr,
                             nullptr);
    }
    const char* name = width == Width::Eager         ? kEagerClass
                       : width == Width::Treacherous ? kTreacherousClass
                       : width == Width::Scripted    ? kScriptedClass
                       : width == Width::Nul         ? kNulClass
                       : width == Width::Rewriting   ? kRewritingClass
                                                     : kAnsiClass;
    return CreateWindowExA(0, name, ansi.c_str(), WS_CHILD | WS_VISIBLE, 8, 8, 300, 200, parent, nullptr, nullptr,
                           nullptr);
  }

  // An IM from Bob whose text control holds "Bob: " and the message.
  HWND ImText(std::string_view message, Width width = Width::Ansi) {
    return AddText(OpenWindow(">Instant Message From: Bob"), "Bob: " + std::string(message), width);
  }

  // The control shows what it holds: it paints, or has painted, after a spell.
  static bool Painted(HWND text) {
    paintsReceived = 0;
    RedrawWindow(text, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    Pump(20ms);
    return paintsReceived > 0;
  }

  HWND frame_ = nullptr;
  HWND area_ = nullptr;
  std::unique_ptr<Program> program_;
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
    ASSERT_TRUE(program_->Do(kActivate));
    const HWND text = ImText("hello there");
    const auto classProcedure = reinterpret_cast<LONG_PTR>(&TextProcA);
    Pump(100ms);
    ASSERT_EQ(paintsReceived, 0);
    ASSERT_NE(GetWindowLongPtrA(text, GWLP_WNDPROC), classProcedure);
    if (programGone) {
      program_->Kill();
    } else {
      ASSERT_TRUE(program_->Do(kDeactivate));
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
  subclassAnswer = nullptr;
  subclassBelow =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(text, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassAbove)));
  Pump(50ms);
  ASSERT_EQ(paintsReceived, 0);
  ASSERT_TRUE(program_->Do(kDeactivate));
  Pump(200ms);
  EXPECT_GT(paintsReceived, 0);
  EXPECT_EQ(GetWindowLongPtrA(text, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&SubclassAbove));
  SetWindowTextA(text, "Bob: hi");
  EXPECT_EQ(TextOf(text), "Bob: hi") << "messages still reach the control through both";
}

// A control may claim any length: what the shield hands it holds what it says, and no more is
// read than the guard reads, so both judge a text longer than that by the same first part.
TEST_F(Hold, AnyLengthAControlClaimsIsReadSafelyAndAsTheGuardReadsIt) {
  const HWND huge = ImText("hello there", Width::Huge);
  Pump(50ms);
  EXPECT_EQ(unsafeBuffers, 0) << "a buffer smaller than its wParam";
  EXPECT_FALSE(Painted(huge)) << "its punt is held";

  for (const auto& [filler, held] : {std::pair{std::size_t{1} << 20, true}, std::pair{std::size_t{3} << 20, false}}) {
    SCOPED_TRACE(held ? "a punt after 1 MiB is still read" : "past what the guard reads, as harmless to both");
    const HWND text = ImText("");
    SetWindowTextA(text, ("Bob: " + std::string(filler, 'x') + " punt").c_str());
    EXPECT_EQ(SendMessageA(text, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(filler + 10));
    EXPECT_EQ(Painted(text), !held);
  }
}

// The shield holds what the guard would kill, and nothing else: the IM under the client's frame,
// its text read through every subclass, as the guard reads it from outside.
TEST_F(Hold, TheShieldJudgesTheControlsAndTextsTheGuardJudges) {
  const HWND otherFrame = CreateFrame("Other Frame");
  const HWND elsewhere =
      AddText(OpenWindow(">Instant Message From: Bob", GetWindow(otherFrame, GW_CHILD)), "Bob: hello there");
  Pump(50ms);
  EXPECT_TRUE(Painted(elsewhere)) << "not an IM the guard finds";
  DestroyWindow(otherFrame);

  struct Case {
    const char* own;
    const char* answered;
    bool held;
  };
  for (const Case& c : {Case{"Bob: hello there", "Bob: hello", false}, Case{"Bob: hello", "Bob: hello there", true}}) {
    SCOPED_TRACE(std::string(c.own) + " answered as " + c.answered);
    const HWND text = ImText("");
    subclassAnswer = nullptr;
    subclassBelow =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(text, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassAbove)));
    subclassAnswer = c.answered;
    SetWindowTextA(text, c.own);
    Pump(50ms);
    EXPECT_EQ(Painted(text), !c.held);
    subclassAnswer = nullptr;
    DestroyWindow(GetParent(text));
  }
}

TEST_F(Hold, AHeldTextReplacedByAHarmlessOneShowsAtOnce) {
  const HWND text = ImText("hello there");
  Pump(50ms);
  ASSERT_FALSE(Painted(text));
  SetWindowTextA(text, "Bob: hello");
  EXPECT_TRUE(Painted(text));
  SetWindowTextA(text, "Bob: hello again");
  EXPECT_FALSE(Painted(text)) << "and held again when it turns into a punt";
}

// The control destroys its IM while the shield reads its text: the shield's record of it is gone,
// and a harmless IM made meanwhile may take its place in the table.
TEST_F(Hold, AControlDestroyedWhileItsTextIsReadLeavesNothingHeldBehind) {
  for (const char* replacementText : {"", "Bob: hello"}) {
    SCOPED_TRACE(*replacementText == '\0' ? "destroyed" : "destroyed, and a harmless IM opened");
    const HWND text = ImText("", Width::Treacherous);
    Pump(20ms);
    treacheryArea = area_;
    treacheryReplacement = replacementText;
    replacement = nullptr;
    treacheryArmed = true;
    SetWindowTextA(text, "Bob: hello there");
    EXPECT_FALSE(IsWindow(text));
    int threadTimers = 0;
    const auto end = std::chrono::steady_clock::now() + 150ms;
    while (std::chrono::steady_clock::now() < end) {
      MSG message;
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_TIMER && message.hwnd == nullptr) ++threadTimers;
        DispatchMessageA(&message);
      }
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(threadTimers, 0) << "a timer of no window";
    if (replacement != nullptr) {
      EXPECT_TRUE(Painted(replacement)) << "the harmless IM is not held";
      DestroyWindow(GetParent(replacement));
    }
  }
}

TEST_F(Hold, ATextWhoseCaptionComesLaterIsJudgedByIt) {
  const HWND im = OpenWindow("");
  const HWND text = AddText(im, "Bob: hello there");
  SetWindowTextA(im, ">Instant Message From: Bob");
  Pump(50ms);
  EXPECT_FALSE(Painted(text));
  EXPECT_EQ(wakeUps, 1);
}

TEST_F(Hold, NothingTheControlDrawsItselfShowsWhileItsTextChangesOrIsHeld) {
  const HWND text = ImText("", Width::Eager);
  Pump(50ms);
  drawsShown = 0;
  SetWindowTextA(text, "Bob: hello there");
  EXPECT_EQ(drawsShown, 0) << "drawn while the text changed";
  SendMessageA(text, kDrawNow, 0, 0);
  EXPECT_EQ(drawsShown, 0) << "drawn while held";
  SetWindowTextA(text, "Bob: hello");
  Pump(20ms);
  drawsShown = 0;
  SendMessageA(text, kDrawNow, 0, 0);
  EXPECT_EQ(drawsShown, 1) << "a harmless text draws as before";
}

TEST_F(Hold, EveryWayTheTextChangesIsJudgedBeforeItShows) {
  struct Case {
    const char* name;
    UINT message;
    WPARAM wParam;
  };
  pasted = "Bob: hello there";
  for (const Case& c : {Case{"WM_CHAR", WM_CHAR, ' '}, Case{"WM_PASTE", WM_PASTE, 0}, Case{"WM_UNDO", WM_UNDO, 0},
                        Case{"EM_UNDO", EM_UNDO, 0}}) {
    SCOPED_TRACE(c.name);
    const HWND text = ImText("hello", Width::Eager);
    Pump(30ms);
    paintsReceived = 0;
    SendMessageA(text, c.message, c.wParam, 0);
    EXPECT_EQ(paintsReceived, 0);
    EXPECT_FALSE(Painted(text));
    DestroyWindow(GetParent(text));
  }
}

UINT_PTR HandleOf(HWND window) { return reinterpret_cast<UINT_PTR>(window); }

bool HeldInSection(HWND text) {
  const auto state = SectionNow();
  const shield::WatchedControl* slot = state == nullptr ? nullptr : SlotOf(*state, text);
  return slot != nullptr && slot->held == 1;
}

// However the text comes, by a message the shield lists, one it does not, or none at all, a punt is
// never painted and always held; a harmless text is painted and never held.
TEST_F(Hold, ATextByAnyMessageOrNoneIsJudgedBeforeItIsPainted) {
  for (const bool punt : {true, false}) {
    const std::string text = punt ? "Bob: hello there" : "Bob: hello";
    scriptedText = text;
    for (const TextMessage& way : kTextMessages) {
      SCOPED_TRACE(std::string(way.name) + (punt ? ", a punt" : ", harmless"));
      const HWND control = ImText("", Width::Scripted);
      Pump(30ms);
      paintsReceived = wakeUps = 0;
      SendMessageA(control, way.message, way.message == WM_CHAR ? ' ' : 0,
                   way.message == WM_SETTEXT ? reinterpret_cast<LPARAM>(text.c_str()) : 0);
      Pump(50ms);
      EXPECT_EQ(TextOf(control), text);
      EXPECT_EQ(paintsReceived > 0, !punt) << paintsReceived << " paint messages";
      EXPECT_EQ(HeldInSection(control), punt);
      EXPECT_EQ(wakeUps, punt ? 1 : 0);
      DestroyWindow(GetParent(control));
    }
  }
}

// A WM_SETTEXT that plainly brings a harmless text, as the guard would read it back, is drawn at once
// as without the shield; one that may leave anything else is dark until the text it left is judged.
TEST_F(Hold, AWmSetTextIsDarkUnlessItPlainlyBringsAHarmlessText) {
  const std::wstring enSpaced = L"Bob: hello\u2002there";
  char readBack[64] = {};
  WideCharToMultiByte(CP_ACP, 0, enSpaced.c_str(), -1, readBack, sizeof readBack, nullptr, nullptr);
  ASSERT_EQ(std::string(readBack), "Bob: hello there") << "the guard reads an en space as a blank";
  struct Case {
    const char* name;
    Width width;
    std::string ansi;         // sent by WM_SETTEXT A, unless wide or given below
    std::wstring wide;        // sent by WM_SETTEXT W to a Unicode control
    LPARAM pointer = 0;       // sent as it is, when not 0
    const char* nested = "";  // the control sets this first itself
    bool drawnAtOnce = false;
  };
  const Case cases[] = {
      {"harmless", Width::Eager, "Bob: hello", L"", 0, "", true},
      {"harmless, Unicode", Width::EagerUnicode, "", L"Bob: h\u00e9llo", 0, "", true},
      {"a punt", Width::Eager, "Bob: hello there", L"", 0, "", false},
      {"a punt once read in ANSI", Width::EagerUnicode, "", enSpaced, 0, "", false},
      {"rich text", Width::Eager, "{\\rtf1Bob:hello}", L"", 0, "", false},
      {"rich text in another case", Width::Eager, "{\\URTF1Bob:hello}", L"", 0, "", false},
      {"a pointer no one but the control may read", Width::Eager, "", L"", 0x10},
      {"a punt the control sets itself first", Width::Eager, "Bob: hi", L"", 0, "Bob: hello there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HWND text = ImText("", c.width);
    Pump(30ms);
    nestedText = c.nested;
    nestArmed = *c.nested != '\0';
    drawsShown = 0;
    if (c.pointer != 0) {
      SendMessageA(text, WM_SETTEXT, 0, c.pointer);
    } else if (c.width == Width::EagerUnicode) {
      SendMessageW(text, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.wide.c_str()));
    } else {
      SendMessageA(text, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.ansi.c_str()));
    }
    EXPECT_EQ(drawsShown > 0, c.drawnAtOnce) << drawsShown << " draws shown";
    DestroyWindow(GetParent(text));
  }
}

// The text written past every procedure, then each paint message the control can be given.
TEST_F(Hold, ATextWrittenWithoutAMessageIsJudgedByWhicheverPaintComesFirst) {
  struct Paint {
    const char* name;
    UINT message;
  };
  for (const bool punt : {true, false}) {
    for (const Paint& paint :
         {Paint{"WM_PAINT", WM_PAINT}, Paint{"WM_ERASEBKGND", WM_ERASEBKGND}, Paint{"WM_NCPAINT", WM_NCPAINT},
          Paint{"WM_PRINT", WM_PRINT}, Paint{"WM_PRINTCLIENT", WM_PRINTCLIENT}}) {
      SCOPED_TRACE(std::string(paint.name) + (punt ? ", a punt" : ", harmless"));
      const HWND control = ImText("", Width::Scripted);
      Pump(30ms);
      paintsReceived = wakeUps = 0;
      DefWindowProcA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(punt ? "Bob: hello there" : "Bob: hello"));
      HDC dc = GetDC(control);
      if (paint.message == WM_PAINT) {
        InvalidateRect(control, nullptr, FALSE);
        UpdateWindow(control);
      } else {
        SendMessageA(control, paint.message, paint.message == WM_NCPAINT ? 1 : reinterpret_cast<WPARAM>(dc),
                     PRF_CLIENT);
      }
      ReleaseDC(control, dc);
      EXPECT_EQ(paintsReceived > 0, !punt) << paintsReceived << " paint messages";
      EXPECT_EQ(HeldInSection(control), punt);
      Pump(50ms);
      EXPECT_EQ(wakeUps, punt ? 1 : 0);
      DestroyWindow(GetParent(control));
    }
  }
}

TEST_F(Hold, ATextChangedInsideAnotherChangeIsJudgedBeforeItShows) {
  const HWND text = ImText("", Width::Eager);
  Pump(30ms);
  nestArmed = true;  // the control changes its text itself first, inside the change
  paintsReceived = 0;
  SetWindowTextA(text, "Bob: hello there");
  EXPECT_EQ(paintsReceived, 0);
  EXPECT_FALSE(Painted(text));
}

// The faults a review found, each as the client meets it.

// The blank after the NUL is what the guard judges too: held, and killed by the guard.
TEST_F(Hold, ANulInsideTheTextIsJudgedWithWhatFollowsIt) {
  const HWND text = ImText("", Width::Nul);
  Pump(50ms);
  EXPECT_FALSE(Painted(text));
  EXPECT_TRUE(HeldInSection(text));
}

// The client's own WM_SETTEXT with a pointer no control can read: answered as without the shield.
TEST_F(Hold, ATextMessageIsReadByNoneButTheControl) {
  const HWND otherFrame = CreateFrame("Other Frame");
  const HWND unshielded = AddText(OpenWindow(">Instant Message From: Bob", GetWindow(otherFrame, GW_CHILD)), "");
  const HWND text = ImText("hello");
  Pump(30ms);
  const auto bad = static_cast<LPARAM>(0x10);
  EXPECT_EQ(SendMessageA(text, WM_SETTEXT, 0, bad), SendMessageA(unshielded, WM_SETTEXT, 0, bad));
  EXPECT_EQ(SendMessageA(text, EM_REPLACESEL, 0, bad), SendMessageA(unshielded, EM_REPLACESEL, 0, bad));
  SetWindowTextA(text, "Bob: hello there");
  EXPECT_FALSE(Painted(text)) << "and still shielded";
  DestroyWindow(otherFrame);
}

TEST_F(Hold, ATextRewrittenWhileItIsReadIsJudgedByItsLastText) {
  const HWND text = ImText("", Width::Rewriting);
  Pump(30ms);
  rewriteArmed = true;
  SetWindowTextA(text, "Bob: hello");
  EXPECT_EQ(TextOf(text), "Bob: hello there");
  EXPECT_FALSE(Painted(text));
  EXPECT_TRUE(HeldInSection(text));
}

// The program's side here never kills, and ticks only when woken, as an idle guard does: a hold
// lasts while it ticks, however long, and the member sees the IM once it has not ticked for the
// bound, its slot still held for a guard that comes back.
TEST_F(Hold, AHoldLastsWhileTheGuardTicksAndEndsWithinTheBoundOnceItStops) {
  const HWND text = ImText("hello there");
  Pump(5000ms);
  EXPECT_FALSE(Painted(text)) << "held while the guard ticks";
  EXPECT_GT(wakeUps, 1) << "a quiet guard is woken again while it holds";
  ASSERT_TRUE(program_->Do(testkit::kStopTicking));
  Pump(8500ms);
  EXPECT_FALSE(Painted(text)) << "well inside the bound";
  Pump(2000ms);
  EXPECT_TRUE(Painted(text)) << "past the bound";
  EXPECT_TRUE(HeldInSection(text));
  ASSERT_TRUE(program_->Do(testkit::kTickAgain));
  const HWND later = ImText("hello again");
  Pump(5000ms);
  EXPECT_FALSE(Painted(later)) << "a hold lasts again once the guard ticks";
}

// The control's own write, with no message: the same length, caption and IM, one byte other. The
// paint gate judges it again by its bytes.
TEST_F(Hold, ATextRewrittenInPlaceToOneOfTheSameLengthIsJudgedAgain) {
  const HWND text = ImText("hello.you");
  Pump(50ms);
  ASSERT_TRUE(Painted(text)) << "harmless";
  DefWindowProcA(text, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Bob: hello you"));
  EXPECT_FALSE(Painted(text));
  EXPECT_TRUE(HeldInSection(text));
}

// Moved to another window, the control is the text of another IM, or of none.
TEST_F(Hold, AControlMovedToAnotherWindowIsJudgedThere) {
  const HWND held = ImText("hello there");
  const HWND harmless = ImText("hello");
  Pump(50ms);
  ASSERT_FALSE(Painted(held));
  SetParent(held, OpenWindow("Lobby"));
  Pump(150ms);
  EXPECT_TRUE(Painted(held)) << "no IM's text now";
  EXPECT_EQ(SlotOf(*SectionNow(), held), nullptr);

  // "Bob: hello" from Al: his name is two characters, so the message is " hello", a punt.
  const HWND fromAl = OpenWindow(">Instant Message From: Al");
  ASSERT_TRUE(Painted(harmless));
  SetParent(harmless, fromAl);
  EXPECT_FALSE(Painted(harmless));
  const auto state = SectionNow();
  ASSERT_NE(SlotOf(*state, harmless), nullptr);
  EXPECT_EQ(SlotOf(*state, harmless)->im, HandleOf(fromAl));
  EXPECT_EQ(SlotOf(*state, harmless)->held, 1);
}

TEST_F(Hold, AControlTheClientTakesBackWhileHeldIsLetGo) {
  const HWND text = ImText("hello there");
  Pump(50ms);
  ASSERT_FALSE(Painted(text));
  SetWindowLongPtrA(text, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TextProcA));
  Pump(150ms);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(text, region), ERROR) << "its own region (none) back";
  DeleteObject(region);
  EXPECT_EQ(SlotOf(*SectionNow(), text), nullptr);
  EXPECT_TRUE(Painted(text));
}

// The client puts its own procedure on a watched control, one that passes nothing to the shield's
// but the reads of its text: the shield subclasses again on top, and a punt set later is held; a
// client that keeps doing it has the control let go, and its slot cleared, for the guard to read.
TEST_F(Hold, AControlTheClientPutsItsOwnProcedureOnIsShieldedAgainAFewTimes) {
  const HWND text = ImText("hello");
  Pump(50ms);
  ASSERT_TRUE(Painted(text));
  const auto putOwn = [&] {
    replacedByOwn =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(text, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OwnProcedure)));
    Pump(1000ms);
  };
  putOwn();
  ownMessages = 0;
  SetWindowTextA(text, "Bob: hello there");
  EXPECT_FALSE(Painted(text));
  EXPECT_TRUE(HeldInSection(text));
  EXPECT_GT(ownMessages, 0) << "the client's procedure still gets the messages";
  EXPECT_EQ(TextOf(text), "Bob: hello there") << "and its reads end where they did";
  SetWindowTextA(text, "Bob: hello");
  for (int times = 1; times < 4; ++times) putOwn();
  EXPECT_EQ(SlotOf(*SectionNow(), text), nullptr) << "let go: the guard reads it itself";
  EXPECT_EQ(TextOf(text), "Bob: hello");
  EXPECT_TRUE(Painted(text));
}

// The same for an IM window whose own procedure passes its caption changes past the shield, and
// for a window with no text control: each is shielded again on top, so that a rename is heard (by
// a new claim, or in the section's ring), and a client that keeps doing it has the IM let go, its
// text control's slot cleared for good, for the guard to read.
TEST_F(Hold, AnImTheClientPutsItsOwnProcedureOnIsShieldedAgainAFewTimes) {
  const HWND text = ImText("hello");
  const HWND im = GetParent(text);
  const HWND notes = OpenWindow("Notes");
  const auto putOwn = [&] {
    for (const HWND window : {im, notes})
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OwnImProcedure));
    Pump(1000ms);
  };
  putOwn();
  ASSERT_NE(SlotOf(*SectionNow(), text), nullptr);
  const LONG claim = SlotOf(*SectionNow(), text)->claim;
  const LONG renames = SectionNow()->renames;
  SetWindowTextA(im, ">Instant Message From: Bobby");
  SetWindowTextA(notes, ">Instant Message From: Pest");
  ASSERT_NE(SlotOf(*SectionNow(), text), nullptr);
  EXPECT_NE(SlotOf(*SectionNow(), text)->claim, claim) << "the rename was heard";
  EXPECT_EQ(SectionNow()->renames, renames + 1) << "the window with no text control's too";
  SetWindowTextA(im, ">Instant Message From: Bob");
  for (int times = 1; times < 4; ++times) putOwn();
  EXPECT_EQ(SlotOf(*SectionNow(), text), nullptr) << "let go: the guard reads it itself";
  SetWindowTextA(text, "Bob: hi");
  Pump(50ms);
  EXPECT_EQ(SlotOf(*SectionNow(), text), nullptr) << "and not vouched for again";
  EXPECT_TRUE(Painted(text));
}

// Once the hold ends, the control's region is the client's latest: one it set during the hold
// stands, and its own from before (not none, so that giving back none would show) comes back.
TEST_F(Hold, OnceAHoldEndsTheRegionIsTheClientsLatest) {
  for (const bool setDuringHold : {true, false}) {
    SCOPED_TRACE(setDuringHold ? "set during the hold" : "its own from before");
    const HWND text = ImText("hello");
    if (!setDuringHold) SetWindowRgn(text, CreateRectRgn(0, 0, 40, 30), FALSE);
    Pump(30ms);
    SetWindowTextA(text, "Bob: hello there");
    ASSERT_FALSE(Painted(text));
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(text, region), NULLREGION) << "dark while held";
    if (setDuringHold) SetWindowRgn(text, CreateRectRgn(0, 0, 40, 30), FALSE);
    SetWindowTextA(text, "Bob: hello");
    RECT box{};
    EXPECT_EQ(GetWindowRgn(text, region), SIMPLEREGION);
    GetRgnBox(region, &box);
    EXPECT_EQ(box.right - box.left, 40);
    EXPECT_EQ(box.bottom - box.top, 30);
    DeleteObject(region);
    DestroyWindow(GetParent(text));
  }
}

HWND WakeWindowOf(DWORD processId) {
  for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, shield::kWakeClass, nullptr); window != nullptr;
       window = FindWindowExW(HWND_MESSAGE, window, shield::kWakeClass, nullptr)) {
    DWORD owner = 0;
    if (GetWindowThreadProcessId(window, &owner) != 0 && owner == processId) return window;
  }
  return nullptr;
}

// Another process keeps the section open and names its own wake window there: the hold still ends
// with the program that hooked the client, and the hook serves no more.
TEST_F(Hold, AHoldEndsWithItsProgramWhateverTheSectionSays) {
  const HWND text = ImText("hello there");
  Pump(50ms);
  ASSERT_FALSE(Painted(text));
  const shield::SectionName name(GetCurrentProcessId());
  HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, name.text);
  ASSERT_NE(mapping, nullptr);
  auto* state = static_cast<shield::SharedState*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(state, nullptr);
  Program forger(frame_);  // finds the section taken, and keeps its wake window
  ASSERT_TRUE(forger.started());
  const HWND forgersWake = WakeWindowOf(forger.processId());
  ASSERT_NE(forgersWake, nullptr);
  state->wakeWindow = HandleOf(forgersWake);
  state->programProcessId = forger.processId();
  program_->Kill();
  Pump(300ms);
  EXPECT_TRUE(Painted(text));
  const HWND later = ImText("hello again");
  EXPECT_TRUE(Painted(later)) << "nothing held for the forger";
  UnmapViewOfFile(state);
  CloseHandle(mapping);
}

// Any process of the member's account can write the section, before the program or after it.
TEST_F(Hold, AForgedSectionSteersNothing) {
  // Written after: every window of another process it names becomes the client's frame, the
  // program's process id the client's, and the program's own wake message a close request.
  const shield::SectionName name(GetCurrentProcessId());
  HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, name.text);
  ASSERT_NE(mapping, nullptr);
  auto* words = static_cast<std::uint32_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 64));
  ASSERT_NE(words, nullptr);
  for (std::size_t at = 0; at < 16; ++at) {
    const auto window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(words[at]));
    DWORD owner = 0;
    if (at % 2 == 0 && IsWindow(window) && GetWindowThreadProcessId(window, &owner) != 0 &&
        owner != GetCurrentProcessId()) {
      words[at] = static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(frame_));
    } else if (words[at] == program_->processId()) {
      words[at] = GetCurrentProcessId();
    } else if (words[at] == kProgramWake) {
      words[at] = WM_CLOSE;
    }
  }
  ImText("hello there");
  Pump(100ms);
  EXPECT_TRUE(IsWindow(frame_)) << "the shield closed the client's frame";
  UnmapViewOfFile(words);
  CloseHandle(mapping);

  // Written before: the program makes its section fresh, or guards from outside alone.
  program_.reset();
  HANDLE forged = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.text);
  ASSERT_NE(forged, nullptr);
  auto* state = static_cast<shield::SharedState*>(MapViewOfFile(forged, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(state, nullptr);
  state->magic = shield::kSectionMagic;
  state->programProcessId = GetCurrentProcessId();
  state->wakeWindow = reinterpret_cast<UINT_PTR>(frame_);
  state->guarding = 1;
  program_ = std::make_unique<Program>(frame_);
  ASSERT_TRUE(program_->started());
  const HWND text = ImText("hello there");
  Pump(50ms);
  EXPECT_EQ(GetWindowLongPtrA(text, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&TextProcA)) << "not shielded";
  EXPECT_TRUE(IsWindow(frame_));
  UnmapViewOfFile(state);
  CloseHandle(forged);
}

// A second copy of the program on the same client: whatever it does, the first one's shield stays.
TEST_F(Hold, ASecondProgramLeavesTheFirstOnesShieldAsItWas) {
  const HWND held = ImText("hello there");
  Pump(50ms);
  ASSERT_FALSE(Painted(held));
  {
    Program second(frame_);
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(second.Do(kDeactivate));
    Pump(150ms);
    EXPECT_FALSE(Painted(held)) << "after the second's Deactivate";
    EXPECT_FALSE(Painted(ImText("hello again")));
  }
  Pump(150ms);
  EXPECT_FALSE(Painted(held)) << "after the second's end";
  EXPECT_FALSE(Painted(ImText("hello once more")));
}

// Each restart of the program makes a new section: the client keeps no view of the old ones.
TEST_F(Hold, RestartsLeaveNoViewsInTheClient) {
  const auto mappedViews = [] {
    int views = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (auto* at = static_cast<char*>(nullptr); VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = static_cast<char*>(region.BaseAddress) + region.RegionSize) {
      if (region.Type == MEM_MAPPED && region.BaseAddress == region.AllocationBase) ++views;
    }
    return views;
  };
  ImText("hello");
  const int before = mappedViews();
  for (int restart = 0; restart < 100; ++restart) {
    ASSERT_TRUE(program_->Do(kRestart));
    DestroyWindow(GetParent(ImText("hello")));
  }
  EXPECT_LT(mappedViews() - before, 10);
}

// --- What the shield tells the program: the controls it watches, in the section ---

TEST_F(Hold, EachWatchedControlIsShownWithItsImAndWhetherItIsHeldWrittenOnlyWhenThatChanges) {
  const HWND text = ImText("hello");
  auto state = SectionNow();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->servedHook, state->hook) << "the shield says it acts for the program's hook";
  const shield::WatchedControl* slot = SlotOf(*state, text);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->im, HandleOf(GetParent(text)));
  EXPECT_EQ(slot->held, 0);
  const LONG claim = slot->claim;

  struct Step {
    const char* text;
    bool held;
    bool written;
  };
  for (const Step& step : {Step{"Bob: hello there", true, true}, Step{"Bob: hello there you", true, false},
                           Step{"Bob: hello", false, true}, Step{"Bob: hi", false, false}}) {
    SCOPED_TRACE(step.text);
    const LONG published = state->published;
    SetWindowTextA(text, step.text);
    state = SectionNow();
    slot = SlotOf(*state, text);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->held, step.held ? 1 : 0);
    EXPECT_EQ(slot->claim, claim);
    EXPECT_EQ(slot->im, HandleOf(GetParent(text)));
    EXPECT_EQ(state->published != published, step.written);
  }

  const HWND other = ImText("hello there");
  state = SectionNow();
  slot = SlotOf(*state, other);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->held, 1) << "held from the start";
  EXPECT_NE(slot->claim, claim);

  const LONG published = state->published;
  DestroyWindow(GetParent(text));
  state = SectionNow();
  EXPECT_EQ(SlotOf(*state, text), nullptr) << "destroyed";
  EXPECT_NE(SlotOf(*state, other), nullptr);
  EXPECT_NE(state->published, published);
  EXPECT_EQ(state->missed, 0);
}

// A rename is a new claim, so that the program reads the renamed IM's caption once.
TEST_F(Hold, ARenamedImIsShownByANewClaim) {
  const HWND text = ImText("hello");
  const LONG claim = SlotOf(*SectionNow(), text)->claim;
  SetWindowTextA(GetParent(text), ">Instant Message From: Bob");
  EXPECT_EQ(SlotOf(*SectionNow(), text)->claim, claim) << "the same caption again";
  SetWindowTextA(GetParent(text), ">Instant Message From: Bobby");
  ASSERT_NE(SlotOf(*SectionNow(), text), nullptr);
  EXPECT_NE(SlotOf(*SectionNow(), text)->claim, claim);
}

// A window of the MDI area with no text control, made while the guard is on or open before it
// was activated, renamed into an IM: the section's ring names it and the guard is woken, as the
// platform may raise no event for a caption set. The same caption again, or one that is no IM's,
// is no such rename; an IM whose text control is watched is told of by its claim.
TEST_F(Hold, AWindowRenamedIntoAnImIsNamedInTheSectionAndTheGuardWoken) {
  for (const bool beforeActivate : {false, true}) {
    SCOPED_TRACE(beforeActivate ? "open before the guard was activated" : "made while guarding");
    if (beforeActivate) {
      ASSERT_TRUE(program_->Do(kDeactivate));
    }
    const HWND notes = OpenWindow("Notes");
    if (beforeActivate) {
      ASSERT_TRUE(program_->Do(kActivate));
      Pump(200ms);
    }
    const HWND text = ImText("hello");
    Pump(50ms);
    const LONG before = SectionNow()->renames;
    wakeUps = 0;
    SetWindowTextA(notes, ">Instant Message From: Pest");
    auto state = SectionNow();
    ASSERT_EQ(state->renames, before + 1);
    EXPECT_EQ(state->renamed[static_cast<std::uint32_t>(before) % shield::kRenameRing], HandleOf(notes));
    Pump(50ms);
    EXPECT_EQ(wakeUps, 1);
    SetWindowTextA(notes, ">Instant Message From: Pest");
    SetWindowTextA(notes, "Lobby");
    SetWindowTextA(GetParent(text), ">Instant Message From: Bobby");
    EXPECT_EQ(SectionNow()->renames, before + 1);
    DestroyWindow(notes);
    DestroyWindow(GetParent(text));
  }
}

TEST_F(Hold, AnImIsShownOnlyWhileItsCaptionIsAnIms) {
  const HWND im = OpenWindow("");
  const HWND text = AddText(im, "Bob: hello there");
  EXPECT_EQ(SlotOf(*SectionNow(), text), nullptr) << "no caption yet";
  SetWindowTextA(im, ">Instant Message From: Bob");
  const auto state = SectionNow();
  const shield::WatchedControl* slot = SlotOf(*state, text);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->im, HandleOf(im));
  EXPECT_EQ(slot->held, 1);
  SetWindowTextA(im, "Lobby");
  EXPECT_EQ(SlotOf(*SectionNow(), text), nullptr) << "no longer an IM";
}

// Released, its slot is cleared at once; a hook set again is served from its first window on,
// with no slot left from before it.
TEST_F(Hold, ASlotIsClearedOnceTheShieldLetsGoOfItsControl) {
  const HWND harmless = ImText("hello");
  const HWND held = ImText("hello there");
  ASSERT_NE(SlotOf(*SectionNow(), harmless), nullptr);
  ASSERT_NE(SlotOf(*SectionNow(), held), nullptr);
  ASSERT_TRUE(program_->Do(kDeactivate));
  Pump(200ms);
  EXPECT_TRUE(Painted(harmless));  // its first message since lets it go
  auto state = SectionNow();
  EXPECT_EQ(SlotOf(*state, held), nullptr) << "let go by its release check";
  EXPECT_EQ(SlotOf(*state, harmless), nullptr) << "let go by a message";

  ASSERT_TRUE(program_->Do(kActivate));
  const HWND fresh = ImText("hello");
  state = SectionNow();
  EXPECT_EQ(state->servedHook, state->hook);
  EXPECT_NE(SlotOf(*state, fresh), nullptr);
}

// The windows open before the guard is activated are taken as if made after: the shield starts at
// once, however long the client makes no window, and judges each IM's text and caption.
TEST_F(Hold, WhatIsOpenWhenTheGuardIsActivatedIsWatchedAtOnce) {
  ASSERT_TRUE(program_->Do(kDeactivate));
  const HWND punt = ImText("hello there");
  const HWND harmless = ImText("hello");
  const HWND lobby = OpenWindow("Lobby");
  const HWND renamed = AddText(lobby, "Bob: hello there");
  std::vector<HWND> many;
  for (int opened = 0; opened < 100; ++opened) many.push_back(ImText("hi"));
  Pump(50ms);
  ASSERT_TRUE(Painted(punt)) << "not guarded yet";
  wakeUps = 0;
  ASSERT_TRUE(program_->Do(kActivate));
  // Adoption takes a few windows a step, on the client's timer: done once every IM is watched.
  const auto watched = [&] {
    const auto now = SectionNow();
    return now != nullptr && SlotOf(*now, punt) != nullptr && SlotOf(*now, harmless) != nullptr &&
           std::all_of(many.begin(), many.end(), [&](HWND text) { return SlotOf(*now, text) != nullptr; });
  };
  for (int looks = 0; looks < 100 && !watched(); ++looks) Pump(50ms);
  EXPECT_FALSE(Painted(punt));
  EXPECT_EQ(wakeUps, 1);
  EXPECT_TRUE(Painted(harmless));
  auto state = SectionNow();
  ASSERT_NE(state, nullptr);
  ASSERT_NE(SlotOf(*state, punt), nullptr);
  EXPECT_EQ(SlotOf(*state, punt)->held, 1);
  ASSERT_NE(SlotOf(*state, harmless), nullptr);
  EXPECT_EQ(SlotOf(*state, harmless)->held, 0);
  EXPECT_EQ(std::count_if(many.begin(), many.end(), [&](HWND text) { return SlotOf(*state, text) != nullptr; }), 100);
  EXPECT_EQ(SlotOf(*state, renamed), nullptr) << "not an IM by its caption";
  EXPECT_TRUE(Painted(renamed));

  SetWindowTextA(lobby, ">Instant Message From: Bob");
  EXPECT_FALSE(Painted(renamed)) << "an IM now, and a punt's";
  state = SectionNow();
  ASSERT_NE(SlotOf(*state, renamed), nullptr);
  EXPECT_EQ(SlotOf(*state, renamed)->held, 1);
}

// The lowest of many IMs raised and activated while the shield takes them in steps moves behind
// its walk: it is watched all the same, and a punt set into it later is held. The client raises it
// from inside the walk, as the shield first reads an IM halfway along, so that the walk is under
// way however fast it goes.
HWND raiseArea = nullptr;
HWND raiseIm = nullptr;  // raised once, then none
WNDPROC raiseBefore = nullptr;

LRESULT CALLBACK RaiseWhenRead(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (raiseIm != nullptr && (message == WM_GETTEXT || message == WM_GETTEXTLENGTH))
    SendMessageA(raiseArea, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(std::exchange(raiseIm, nullptr)), 0);
  return CallWindowProcA(raiseBefore, window, message, wParam, lParam);
}

TEST_F(Hold, AnImRaisedWhileTheOpenOnesAreTakenIsWatchedToo) {
  ASSERT_TRUE(program_->Do(kDeactivate));
  std::vector<HWND> many;
  for (int opened = 0; opened < 100; ++opened) many.push_back(ImText("hi"));
  const HWND lowest = many.front();  // the first made is the last in the walk's order
  const HWND halfway = many[many.size() / 2];
  Pump(50ms);
  raiseArea = area_;
  raiseIm = GetParent(lowest);
  raiseBefore =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(halfway, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RaiseWhenRead)));
  const auto watchedCount = [&] {
    const auto now = SectionNow();
    return now == nullptr
               ? 0
               : std::count_if(many.begin(), many.end(), [&](HWND text) { return SlotOf(*now, text) != nullptr; });
  };
  ASSERT_TRUE(program_->Do(kActivate));
  for (int looks = 0; looks < 100 && watchedCount() < 100; ++looks) Pump(50ms);
  EXPECT_EQ(raiseIm, nullptr) << "raised while the walk read the IM halfway";
  EXPECT_EQ(GetWindow(area_, GW_CHILD), GetParent(lowest)) << "raised to the top";
  EXPECT_EQ(watchedCount(), 100);
  SetWindowTextA(lowest, "Bob: hello there");
  EXPECT_FALSE(Painted(lowest));
  EXPECT_TRUE(HeldInSection(lowest));
}

// A section that is not the program's, or names another hook, is never written, whatever the
// shield has to say: a control let go, a new one.
TEST_F(Hold, ASectionOfAnotherHookOrNoneOfTheProgramsIsNeverWritten) {
  const shield::SectionName name(GetCurrentProcessId());
  for (const bool sameHook : {false, true}) {
    SCOPED_TRACE(sameHook ? "its hook, without the magic" : "another hook");
    if (program_ == nullptr) program_ = std::make_unique<Program>(frame_);
    ASSERT_TRUE(program_->started());
    const HWND held = ImText("hello there");
    const auto state = SectionNow();
    ASSERT_NE(SlotOf(*state, held), nullptr);
    program_->Kill();  // Wine goes on calling its hook
    program_.reset();
    HANDLE forged =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(shield::SharedState), name.text);
    ASSERT_NE(forged, nullptr);
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    auto* forgery = static_cast<shield::SharedState*>(MapViewOfFile(forged, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(forgery, nullptr);
    forgery->magic = sameHook ? shield::kSectionMagic + 1 : shield::kSectionMagic;
    forgery->programProcessId = state->programProcessId;
    forgery->wakeWindow = state->wakeWindow;
    forgery->hook = sameHook ? state->hook : state->hook + 4;
    forgery->guarding = 1;
    Pump(200ms);
    EXPECT_TRUE(Painted(held)) << "let go";
    ImText("hello there");
    Pump(50ms);
    EXPECT_EQ(forgery->servedHook, 0u);
    EXPECT_EQ(forgery->published, 0);
    EXPECT_EQ(forgery->missed, 0);
    EXPECT_EQ(std::count_if(std::begin(forgery->watched), std::end(forgery->watched),
                            [](const shield::WatchedControl& slot) { return slot.control != 0 || slot.claim != 0; }),
              0);
    UnmapViewOfFile(forgery);
    CloseHandle(forged);
  }
}

// The table has room for some hundreds of IMs: each IM text control beyond it is counted as
// missed, and no slot shows it.
TEST_F(Hold, EachControlTheShieldCannotWatchIsCountedAsMissed) {
  std::vector<HWND> texts;
  std::unique_ptr<shield::SharedState> state;
  do {
    // Hidden plain windows: an IM of the MDI area costs several times as much to make.
    for (int made = 0; made < 50; ++made) {
      const HWND im = CreateWindowExA(0, "Other Frame", ">Instant Message From: Bob", WS_CHILD, 0, 0, 10, 10, area_,
                                      nullptr, nullptr, nullptr);
      texts.push_back(
          CreateWindowExA(0, kAnsiClass, "Bob: hello", WS_CHILD, 0, 0, 10, 10, im, nullptr, nullptr, nullptr));
    }
    state = SectionNow();
  } while (state->missed == 0 && texts.size() < shield::kWatchedSlots);
  ASSERT_GT(state->missed, 0);
  const auto shown =
      std::count_if(texts.begin(), texts.end(), [&](HWND text) { return SlotOf(*state, text) != nullptr; });
  EXPECT_EQ(static_cast<LONG>(texts.size()) - shown, state->missed);
}

}  // namespace

int main(int argc, char** argv) {
  if (testkit::IsProgramSide(argc, argv)) return testkit::RunProgramSide(argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
