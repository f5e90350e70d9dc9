// How the program's windows behave as Windows programs: closing the splash, message boxes modal to
// the whole program, the keyboard, bringing a window to the front, the pop-up menu's dismissal,
// painting where controls overlap, and start-up failures.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "practice_client/practice_client.h"
#include "protection/settings.h"
#include "shell_fixture.h"
#include "testing/box_answerer.h"
#include "testing/menu_walker.h"
#include "testing/window_tools.h"

namespace shell {
namespace {

using namespace std::chrono_literals;
using namespace testkit;

// The key messages this thread has taken from its queue, counted by its keyboard hook.
int keysTaken = 0;

LRESULT CALLBACK CountKeyTaken(int code, WPARAM key, LPARAM flags) noexcept {
  if (code == HC_ACTION) ++keysTaken;
  return CallNextHookEx(nullptr, code, key, flags);
}

// Wine gives the foreground to its desktop when the X focus goes to a window it does not take for
// its own, and a window of another thread of this process is one. When a window of ours closes
// and the system gives the activation to the practice client's frame, the client's thread takes
// the X focus for it when it gets to it, on a busy machine after a window of ours has come to the
// front; Wine then hands the foreground to its desktop, and keys sent go to no window of ours. The
// emulator's, not the program's, and the tests cannot order another thread's X requests: a test
// brings its window to the front again when, and only when, the desktop took the foreground.
bool DesktopTookTheForeground() { return GetForegroundWindow() == GetDesktopWindow(); }

// Presses keys as a person's keyboard would, through the system's input, into the window in
// front, which is made so first: held down in the order given and let go in the reverse order (a
// chord such as Shift+Tab). Returns once this thread has run them, however busy the machine is.
// Sent again, once the window is in front again, if none reached this thread because the desktop
// took the foreground.
void PressKeys(HWND into, std::initializer_list<WORD> chord) {
  constexpr int kMostSendings = 3;
  std::vector<INPUT> inputs;
  for (WORD key : chord) {
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    down.ki.wVk = key;
    inputs.push_back(down);
  }
  for (auto key = std::rbegin(chord); key != std::rend(chord); ++key) {
    INPUT up{};
    up.type = INPUT_KEYBOARD;
    up.ki.wVk = *key;
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    inputs.push_back(up);
  }
  const int keys = static_cast<int>(inputs.size());
  const HHOOK counting = SetWindowsHookExA(WH_KEYBOARD, CountKeyTaken, nullptr, GetCurrentThreadId());
  keysTaken = 0;
  bool send = true;
  for (int sending = 0; sending < kMostSendings && send; ++sending) {
    SetForegroundWindow(into);
    PumpUntil([into] { return GetForegroundWindow() == into; });
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    PumpUntil([&] {
      const bool keyWaiting = (HIWORD(GetQueueStatus(QS_KEY)) & QS_KEY) != 0;
      return keysTaken >= keys || (DesktopTookTheForeground() && !keyWaiting);
    });
    send = keysTaken == 0 && DesktopTookTheForeground();
  }
  UnhookWindowsHookEx(counting);
  PumpFor(50ms);
}

// Waits for the focus that a key moves; when it does not come, says where the keyboard is, so
// that a key the system gave another window names that window. The test stops there: a key
// pressed next would press whatever has the focus. When the desktop took the foreground, the
// window is brought to the front again, where it gives the focus back to the control that had it.
testing::AssertionResult FocusComesTo(HWND expected) {
  constexpr int kMostActivations = 3;
  const HWND window = GetAncestor(expected, GA_ROOT);
  for (int activation = 0; activation < kMostActivations; ++activation) {
    PumpUntil([&] { return GetFocus() == expected || DesktopTookTheForeground(); });
    if (GetFocus() == expected) return testing::AssertionSuccess();
    if (!DesktopTookTheForeground()) break;
    SetForegroundWindow(window);
    PumpUntil([window] { return GetForegroundWindow() == window; });
  }
  const HWND foreground = GetForegroundWindow();
  return testing::AssertionFailure() << "the focus is not on \"" << WindowText(expected) << "\" but on \""
                                     << WindowText(GetFocus()) << "\"; in front: \"" << WindowText(foreground)
                                     << "\" of class " << ClassName(foreground) << ", Shift "
                                     << ((GetKeyState(VK_SHIFT) & 0x8000) != 0 ? "down" : "up");
}

void TypeText(HWND into, const std::string& text) {
  for (char c : text) PressKeys(into, {static_cast<WORD>(VkKeyScanA(c) & 0xFF)});
}

// A click of the left mouse button at a point of the screen, through the system's input.
void ClickScreenAt(POINT point) {
  INPUT inputs[3]{};
  for (INPUT& input : inputs) {
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(point.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(point.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
  inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
  SendInput(3, inputs, sizeof(INPUT));
}

// Whether the thread's pop-up menu loop runs and has taken the mouse.
bool InMenuLoopWithTheMouse(DWORD thread) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(thread, &info) && (info.flags & GUI_INMENUMODE) != 0 && info.hwndCapture != nullptr;
}

bool Enabled(HWND window) { return IsWindowEnabled(window) != FALSE; }

// The box of this thread that is up, if any.
HWND OwnBox() {
  for (HWND box = FindWindowExA(nullptr, nullptr, "#32770", nullptr); box != nullptr;
       box = FindWindowExA(nullptr, box, "#32770", nullptr)) {
    if (GetWindowThreadProcessId(box, nullptr) == GetCurrentThreadId() && IsWindowVisible(box)) return box;
  }
  return nullptr;
}

class MannersTest : public ShellTest {
 protected:
  // Starts the program as far as the main window, with the notice answered.
  void StartToTheMainWindow() {
    program.StartUpSequence();
    auto answered = testkit::AnswerNextBoxLater();
    SendMessageA(program.form4()->form.handle(), WM_CLOSE, 0, 0);
    answered.get();
  }

  // Signs on and opens the IM Ignore window from the main window.
  Form3& OpenIgnoreWindow() {
    StartToTheMainWindow();
    client.SignOn("Bob");
    ChooseFromImMenu(IgnoreBot());
    return *program.form3();
  }

  practice::PracticeClient client;
};

TEST_F(MannersTest, ClosingTheSplashGoesOnAsItsClickDoesAndOnceOnly) {
  struct Case {
    const char* how;
    std::function<void(HWND)> close;
  };
  const Case cases[] = {
      {"WM_CLOSE", [](HWND splash) { SendMessageA(splash, WM_CLOSE, 0, 0); }},
      {"Alt+F4",
       [](HWND splash) {
         PressKeys(splash, {VK_MENU, VK_F4});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    std::atomic<bool> cancelled{false};
    Program started{kit, cancelled};
    started.StartUpSequence();
    const HWND splash = started.form4()->form.handle();
    auto answered = testkit::AnswerNextBoxLater();
    c.close(splash);
    const std::optional<testkit::Box> notice = answered.get();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, SplashNotice());
    EXPECT_TRUE(started.form1().form.Visible());
    EXPECT_FALSE(IsWindowVisible(splash));

    SendMessageA(splash, WM_CLOSE, 0, 0);
    PumpFor(200ms);
    EXPECT_EQ(OwnBox(), nullptr) << "the notice comes once only";
    EXPECT_TRUE(started.form1().form.Visible());
  }
}

TEST_F(MannersTest, ABoxDisablesEveryOtherWindowStaysOnTopAndGivesTheActivationBack) {
  Form3& ignore = OpenIgnoreWindow();
  const HWND main = program.form1().form.handle();
  struct Case {
    const char* box;
    HWND activeBefore;
    std::function<void()> raise;
  };
  const Case cases[] = {
      {"Add some names to ignore first!", ignore.form.handle(),
       [&] { SendMessageA(ignore.ssCommand1.handle(), BM_CLICK, 0, 0); }},
      {"Please sign on before using this feature.", main,
       [&] {
         client.SignOff();
         SendMessageA(program.form1().ssCommand1.handle(), BM_CLICK, 0, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    SetForegroundWindow(c.activeBefore);
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == c.activeBefore; }));
    bool mainEnabled = true;
    bool ignoreEnabled = true;
    bool boxTopmost = false;
    auto answered = testkit::AnswerNextBoxLater({.whileShown = [&](const testkit::Box& shown) {
      mainEnabled = Enabled(main);
      ignoreEnabled = Enabled(ignore.form.handle());
      boxTopmost = Topmost(shown.window);
    }});
    c.raise();
    const std::optional<testkit::Box> box = answered.get();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, c.box);
    EXPECT_FALSE(mainEnabled);
    EXPECT_FALSE(ignoreEnabled);
    EXPECT_TRUE(boxTopmost) << "above the program's topmost windows";
    EXPECT_TRUE(Enabled(main));
    EXPECT_TRUE(Enabled(ignore.form.handle()));
    EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == c.activeBefore; })) << "active again";
  }
}

TEST_F(MannersTest, TheSplashNoticeHasOneOkAndNoIconAndTheWindowsStandCentred) {
  program.StartUpSequence();
  const HWND splash = program.form4()->form.handle();
  const HWND main = program.form1().form.handle();
  EXPECT_TRUE(testkit::CentredOnScreen(splash));
  std::vector<std::string> buttons;
  int icons = 0;
  bool mainEnabled = true;
  auto answered = testkit::AnswerNextBoxLater({.whileShown = [&](const testkit::Box& shown) {
    for (HWND child = GetWindow(shown.window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      if (testkit::IsOfClass(child, "Button")) buttons.push_back(testkit::WindowText(child));
      if (testkit::IsOfClass(child, "Static") && IsWindowVisible(child) && SendMessageA(child, STM_GETICON, 0, 0) != 0)
        ++icons;
    }
    mainEnabled = Enabled(main);
  }});
  SendMessageA(program.form4()->image1.handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  SendMessageA(program.form4()->image1.handle(), WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  answered.get();
  EXPECT_EQ(buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(icons, 0);
  EXPECT_FALSE(mainEnabled) << "the hidden main window too";
  EXPECT_TRUE(Enabled(main));
  EXPECT_TRUE(testkit::CentredOnScreen(main));
  EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == main; }));
}

TEST_F(MannersTest, TabAndShiftTabGoRoundTheMainWindowAndEnterOrSpacePressAButton) {
  StartToTheMainWindow();
  Form1& main = program.form1();
  ASSERT_TRUE(FocusComesTo(main.ssCommand1.handle())) << "the first tab stop";
  const HWND order[] = {main.ssCommand1.handle(), main.ssCommand2.handle(), main.list1.handle(),
                        main.ssCommand3.handle()};
  for (HWND expected : {order[1], order[2], order[3], order[0]}) {
    PressKeys(main.form.handle(), {VK_TAB});
    ASSERT_TRUE(FocusComesTo(expected));
  }
  for (HWND expected : {order[3], order[2], order[1], order[0]}) {
    PressKeys(main.form.handle(), {VK_SHIFT, VK_TAB});
    ASSERT_TRUE(FocusComesTo(expected));
  }

  client.SignOn("Bob");
  SetForegroundWindow(main.form.handle());
  ASSERT_TRUE(FocusComesTo(order[0])) << "Space and Enter go to the guard's button";
  PressKeys(main.form.handle(), {VK_SPACE});
  EXPECT_EQ(main.ssCommand1.Caption(), "Deactivate");
  PressKeys(main.form.handle(), {VK_RETURN});
  EXPECT_EQ(main.ssCommand1.Caption(), "Activate");
}

TEST_F(MannersTest, TheIgnoreWindowOpensInItsTextBoxTakesEnterThereAndKeepsItsFocus) {
  Form3& ignore = OpenIgnoreWindow();
  ASSERT_TRUE(FocusComesTo(ignore.text1.handle()));
  TypeText(ignore.form.handle(), "evil");
  PressKeys(ignore.form.handle(), {VK_RETURN});
  ASSERT_EQ(ignore.list1.Count(), 1) << "Enter reaches the text box's key event";
  EXPECT_EQ(ignore.list1.Item(0), "evil");
  EXPECT_EQ(ignore.text1.Text(), "");

  for (HWND expected : {ignore.list1.handle(), ignore.ssCommand1.handle(), ignore.ssCommand2.handle(),
                        ignore.text1.handle(), ignore.list1.handle(), ignore.ssCommand1.handle()}) {
    PressKeys(ignore.form.handle(), {VK_TAB});
    ASSERT_TRUE(FocusComesTo(expected));
  }
  PressKeys(ignore.form.handle(), {VK_RETURN});
  EXPECT_EQ(ignore.ssCommand1.Caption(), "Stop");

  // Away to the main window and back: each finds its focus where it was left.
  const HWND main = program.form1().form.handle();
  SetForegroundWindow(main);
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == main; }));
  PressKeys(main, {VK_TAB});
  const HWND mainFocus = GetFocus();
  ASSERT_TRUE(IsChild(main, mainFocus));
  SetForegroundWindow(ignore.form.handle());
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() == ignore.ssCommand1.handle(); }));
  SetForegroundWindow(main);
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() == mainFocus; }));
}

BOOL CALLBACK StopAtAnUnpaintedWindow(HWND child, LPARAM unpainted) {
  if (!GetUpdateRect(child, nullptr, FALSE)) return TRUE;
  *reinterpret_cast<bool*>(unpainted) = true;
  return FALSE;
}

// True once the window and every window inside it have painted all they were asked to.
bool PaintedThrough(HWND window) {
  bool unpainted = GetUpdateRect(window, nullptr, FALSE) != FALSE;
  if (!unpainted) EnumChildWindows(window, StopAtAnUnpaintedWindow, reinterpret_cast<LPARAM>(&unpainted));
  return !unpainted;
}

// The colours a window of ours shows along a row of the screen, once all of it has painted: read
// from its top-level window's own drawing, its children's included, not from the screen, which
// Wine brings up to date only a moment later and which may still show the notice or an earlier
// window there.
std::vector<COLORREF> ShownAlong(HWND window, POINT from, int count) {
  const HWND top = GetAncestor(window, GA_ROOT);
  EXPECT_TRUE(PumpUntil([top] { return PaintedThrough(top); })) << "the window painted";
  RECT frame{};
  GetWindowRect(top, &frame);
  std::vector<COLORREF> row;
  HDC drawing = GetDCEx(top, nullptr, DCX_WINDOW | DCX_CACHE);
  for (int x = from.x; x < from.x + count; ++x) row.push_back(GetPixel(drawing, x - frame.left, from.y - frame.top));
  ReleaseDC(top, drawing);
  return row;
}

// The pixels along the row where a focused button draws its focus rectangle, painted as the
// button stands now. Read again when the desktop took the foreground, and so the focus, during
// the read: the row is the focused button's.
std::vector<COLORREF> FocusRectangleRow(HWND button) {
  constexpr int kMostReadings = 3;
  std::vector<COLORREF> row;
  for (int reading = 0; reading < kMostReadings; ++reading) {
    EXPECT_TRUE(FocusComesTo(button));
    RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT area{};
    GetWindowRect(button, &area);
    row = ShownAlong(button, {area.left + 4, area.top + 3}, area.right - area.left - 8);
    if (GetFocus() == button || !DesktopTookTheForeground()) break;
  }
  return row;
}

// Sets the system's keyboard cues for as long as it lives, and gives the member's setting back
// however the test ends: it is the whole desktop's.
class KeyboardCuesSetting {
 public:
  KeyboardCuesSetting() { SystemParametersInfoA(SPI_GETKEYBOARDCUES, 0, &members_, 0); }
  ~KeyboardCuesSetting() { Set(members_); }
  KeyboardCuesSetting(const KeyboardCuesSetting&) = delete;
  KeyboardCuesSetting& operator=(const KeyboardCuesSetting&) = delete;
  void Set(BOOL alwaysShown) {
    SystemParametersInfoA(SPI_SETKEYBOARDCUES, 0, reinterpret_cast<void*>(static_cast<INT_PTR>(alwaysShown)), 0);
  }

 private:
  BOOL members_ = FALSE;
};

TEST_F(MannersTest, FocusRectanglesFollowTheSystemsRule) {
  KeyboardCuesSetting cues;
  for (const BOOL alwaysShown : {FALSE, TRUE}) {
    SCOPED_TRACE(alwaysShown ? "cues always shown" : "cues hidden until the keyboard is used");
    cues.Set(alwaysShown);
    std::atomic<bool> cancelled{false};
    Program started{kit, cancelled};
    started.StartUpSequence();
    auto answered = testkit::AnswerNextBoxLater();
    SendMessageA(started.form4()->form.handle(), WM_CLOSE, 0, 0);
    answered.get();
    Form1& main = started.form1();
    const HWND button = main.ssCommand1.handle();
    ASSERT_TRUE(FocusComesTo(button));
    const std::vector<COLORREF> beforeTheKeyboard = FocusRectangleRow(button);
    PressKeys(main.form.handle(), {VK_TAB});
    ASSERT_TRUE(FocusComesTo(main.ssCommand2.handle()));
    PressKeys(main.form.handle(), {VK_SHIFT, VK_TAB});
    ASSERT_TRUE(FocusComesTo(button));
    EXPECT_EQ(FocusRectangleRow(button) == beforeTheKeyboard, alwaysShown != FALSE);
  }
}

TEST_F(MannersTest, IgnoreBotBringsTheOpenIgnoreWindowToTheFrontActive) {
  Form3& ignore = OpenIgnoreWindow();
  const HWND main = program.form1().form.handle();
  SetForegroundWindow(main);
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == main; }));
  ChooseFromImMenu(IgnoreBot());
  EXPECT_EQ(program.form3(), &ignore);
  EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == ignore.form.handle(); }));
  EXPECT_EQ(GetActiveWindow(), ignore.form.handle());
}

TEST_F(MannersTest, TheMenuClosesOnAClickOutsideAndOpensAgainOnTheNextClick) {
  StartToTheMainWindow();
  SetCursorPos(100, 100);  // where the menu opens
  std::atomic<bool> closed{false};
  const DWORD uiThread = GetCurrentThreadId();
  auto clickOutside = std::async(std::launch::async, [&closed, uiThread] {
    if (testkit::AwaitWindow([] { return testkit::VisibleMenu(GetCurrentProcessId()); }) == nullptr) return false;
    // The click is the menu's once its loop holds the mouse; one before that goes to the window under it.
    if (!testkit::WaitUntil([uiThread] { return InMenuLoopWithTheMouse(uiThread); })) return false;
    // Far below and to the right of the menu, where none of the program's windows stands.
    ClickScreenAt({GetSystemMetrics(SM_CXSCREEN) - 5, GetSystemMetrics(SM_CYSCREEN) - 5});
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (!closed && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
    if (!closed)
      PostMessageA(testkit::VisibleMenu(GetCurrentProcessId()), WM_KEYDOWN, VK_ESCAPE, 0);  // so that the test goes on
    return closed.load();
  });
  SendMessageA(program.form1().ssCommand3.handle(), BM_CLICK, 0, 0);
  closed = true;
  EXPECT_TRUE(clickOutside.get()) << "the click outside closed the menu";
  PumpFor(300ms);  // the button's release, which the closed menu left, goes by as a person's would

  auto escape = testkit::PressKeysInNextMenu({VK_ESCAPE});
  SendMessageA(program.form1().ssCommand3.handle(), BM_CLICK, 0, 0);
  const std::optional<RECT> opened = escape.get();
  ASSERT_TRUE(opened) << "the menu opened again";
  EXPECT_NE(opened->right, opened->left) << "the menu opened again";
}

TEST_F(MannersTest, TheLabelAboveTheDeniedListLeavesTheListsBorderToTheList) {
  StartToTheMainWindow();
  Form1& main = program.form1();
  RedrawWindow(main.form.handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  RECT list{};
  GetWindowRect(main.list1.handle(), &list);
  RECT label{};
  GetWindowRect(main.label3.handle(), &label);
  ASSERT_GT(label.bottom, list.top) << "the label overlaps the list's top edge";
  const COLORREF border = ShownAlong(main.list1.handle(), {list.left + 20, list.top}, 1).front();
  EXPECT_EQ(border, GetSysColor(COLOR_BTNSHADOW)) << "the list's sunken edge, not the panel's green";
}

TEST_F(MannersTest, WithTheWatchStoppedAListedNamesImIsLeftAlone) {
  Form3& ignore = OpenIgnoreWindow();
  ignore.list1.Append("Evil");
  const HWND im = client.DeliverIm("Evil", "hello");
  PumpFor(300ms);
  EXPECT_TRUE(IsWindow(im));
  EXPECT_TRUE(client.EventsOfKind(practice::kClosed).empty());

  SendMessageA(ignore.ssCommand1.handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(im); })) << "once started, the watch closes it";
}

// Refuses the making of one window of a class: the nth of it made on this thread.
HHOOK refusingHook = nullptr;
std::string refusedClass;
int refusedAt = 0;

LRESULT CALLBACK RefuseOneWindow(int code, WPARAM wParam, LPARAM lParam) noexcept {
  if (code == HCBT_CREATEWND) {
    if (testkit::IsOfClass(reinterpret_cast<HWND>(wParam), refusedClass) && --refusedAt == 0) return 1;
  }
  return CallNextHookEx(refusingHook, code, wParam, lParam);
}

TEST_F(MannersTest, AWindowThatCannotBeMadeEndsTheStartWithABoxNamingIt) {
  struct Case {
    std::string className;
    int nth;
    std::string named;
  };
  const Case cases[] = {
      {"FormsWindow", 1, "the window \"Cobalt Doru by ZeNiK\" could not be made"},
      {"FormsWindow", 3, "the window \"Form4\" could not be made"},
      {"FormsPanel3D", 2, "a 3-D panel could not be made"},
      {"ListBox", 1, "a control of class LISTBOX could not be made"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className + " " + std::to_string(c.nth));
    refusedClass = c.className;
    refusedAt = c.nth;
    refusingHook = SetWindowsHookExA(WH_CBT, RefuseOneWindow, nullptr, GetCurrentThreadId());
    auto answered = testkit::AnswerNextBoxLater();
    std::atomic<bool> cancelled{false};
    EXPECT_EQ(RunProgram(kit, cancelled), 1);
    UnhookWindowsHookEx(refusingHook);
    const std::optional<testkit::Box> box = answered.get();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title, std::string(protection::ApplicationTitle));
    EXPECT_EQ(box->text, std::string(protection::ApplicationTitle) + " cannot start: " + c.named + ".");
  }
}

}  // namespace
}  // namespace shell
