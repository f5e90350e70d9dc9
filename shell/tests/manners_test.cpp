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

// Presses keys as a person's keyboard would, through the system's input, into the window in
// front, which is made so first (another program may have come forward meanwhile): held down in
// the order given and let go in the reverse order (a chord such as Shift+Tab).
void PressKeys(HWND into, std::initializer_list<WORD> chord) {
  SetForegroundWindow(into);
  PumpUntil([into] { return GetForegroundWindow() == into; }, 1000ms);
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
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  PumpFor(50ms);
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
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == main.ssCommand1.handle(); })) << "the first tab stop";
  const HWND order[] = {main.ssCommand1.handle(), main.ssCommand2.handle(), main.list1.handle(),
                        main.ssCommand3.handle()};
  for (HWND expected : {order[1], order[2], order[3], order[0]}) {
    PressKeys(main.form.handle(), {VK_TAB});
    EXPECT_EQ(GetFocus(), expected) << testkit::WindowText(expected);
  }
  for (HWND expected : {order[3], order[2], order[1], order[0]}) {
    PressKeys(main.form.handle(), {VK_SHIFT, VK_TAB});
    EXPECT_EQ(GetFocus(), expected) << testkit::WindowText(expected);
  }

  client.SignOn("Bob");
  PressKeys(main.form.handle(), {VK_SPACE});
  EXPECT_EQ(main.ssCommand1.Caption(), "Deactivate");
  PressKeys(main.form.handle(), {VK_RETURN});
  EXPECT_EQ(main.ssCommand1.Caption(), "Activate");
}

TEST_F(MannersTest, TheIgnoreWindowOpensInItsTextBoxTakesEnterThereAndKeepsItsFocus) {
  Form3& ignore = OpenIgnoreWindow();
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == ignore.text1.handle(); }));
  TypeText(ignore.form.handle(), "evil");
  PressKeys(ignore.form.handle(), {VK_RETURN});
  ASSERT_EQ(ignore.list1.Count(), 1) << "Enter reaches the text box's key event";
  EXPECT_EQ(ignore.list1.Item(0), "evil");
  EXPECT_EQ(ignore.text1.Text(), "");

  for (HWND expected : {ignore.list1.handle(), ignore.ssCommand1.handle(), ignore.ssCommand2.handle(),
                        ignore.text1.handle(), ignore.list1.handle(), ignore.ssCommand1.handle()}) {
    PressKeys(ignore.form.handle(), {VK_TAB});
    EXPECT_EQ(GetFocus(), expected) << testkit::WindowText(expected);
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

// The pixels along the row where a focused button draws its focus rectangle.
std::vector<COLORREF> FocusRectangleRow(HWND button) {
  PumpFor(100ms);  // the window painted where the notice stood
  RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  RECT area{};
  GetWindowRect(button, &area);
  std::vector<COLORREF> row;
  HDC screen = GetDC(nullptr);
  for (int x = area.left + 4; x < area.right - 4; ++x) row.push_back(GetPixel(screen, x, area.top + 3));
  ReleaseDC(nullptr, screen);
  return row;
}

TEST_F(MannersTest, FocusRectanglesFollowTheSystemsRule) {
  BOOL systemSetting = FALSE;
  SystemParametersInfoA(SPI_GETKEYBOARDCUES, 0, &systemSetting, 0);
  for (const BOOL alwaysShown : {FALSE, TRUE}) {
    SCOPED_TRACE(alwaysShown ? "cues always shown" : "cues hidden until the keyboard is used");
    SystemParametersInfoA(SPI_SETKEYBOARDCUES, 0, reinterpret_cast<void*>(static_cast<INT_PTR>(alwaysShown)), 0);
    std::atomic<bool> cancelled{false};
    Program started{kit, cancelled};
    started.StartUpSequence();
    auto answered = testkit::AnswerNextBoxLater();
    SendMessageA(started.form4()->form.handle(), WM_CLOSE, 0, 0);
    answered.get();
    const HWND button = started.form1().ssCommand1.handle();
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == button; }));
    const std::vector<COLORREF> beforeTheKeyboard = FocusRectangleRow(button);
    PressKeys(started.form1().form.handle(), {VK_TAB});
    PressKeys(started.form1().form.handle(), {VK_SHIFT, VK_TAB});
    ASSERT_EQ(GetFocus(), button);
    EXPECT_EQ(FocusRectangleRow(button) == beforeTheKeyboard, alwaysShown != FALSE);
  }
  SystemParametersInfoA(SPI_SETKEYBOARDCUES, 0, reinterpret_cast<void*>(static_cast<INT_PTR>(systemSetting)), 0);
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
  auto clickOutside = std::async(std::launch::async, [&closed] {
    if (testkit::AwaitWindow([] { return testkit::VisibleMenu(GetCurrentProcessId()); }) == nullptr) return false;
    std::this_thread::sleep_for(100ms);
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
  PumpFor(100ms);
  RECT list{};
  GetWindowRect(main.list1.handle(), &list);
  RECT label{};
  GetWindowRect(main.label3.handle(), &label);
  ASSERT_GT(label.bottom, list.top) << "the label overlaps the list's top edge";
  HDC screen = GetDC(nullptr);
  const COLORREF border = GetPixel(screen, list.left + 20, list.top);
  ReleaseDC(nullptr, screen);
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
