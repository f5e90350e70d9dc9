// The forms layer against the real window manager: sizes from twips, frames, the controls'
// operations and events, timers, menus and message boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "assets/resource_ids.h"
#include "forms/forms.h"
#include "testing/box_answerer.h"
#include "testing/menu_walker.h"
#include "testing/pump_until.h"
#include "testing/window_tools.h"

namespace forms {
namespace {

using namespace std::chrono_literals;
using namespace testkit;

constexpr Colour kDarkGreen = 0x00008000;
constexpr Colour kYellow = 0x0000FFFF;
constexpr Colour kWhite = 0x00FFFFFF;

RECT ClientRectOf(HWND window) {
  RECT area{};
  GetClientRect(window, &area);
  return area;
}

int ScreenDpiX() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

FormDesign TestDesign(FrameStyle frame = FrameStyle::FixedDialog, bool taskbarButton = true) {
  return {"Forms Test", frame, 3225, 1545, taskbarButton, Placement::CentredOnScreen, IDI_COBALT_DORU};
}

// A shown form with a dark green panel to place controls in.
class FormsTest : public ::testing::Test {
 protected:
  FormsTest() { form.Show(); }

  Form form{TestDesign()};
  Panel3D panel{form, {0, 0, 3225, 1545}, kDarkGreen};
};

TEST(Units, TwipsConvertByTheScreensDpi) {
  EXPECT_EQ(TwipsToPixelsX(1440), ScreenDpiX());
  if (ScreenDpiX() == 96) {
    EXPECT_EQ(TwipsToPixelsX(3225), 215);
    EXPECT_EQ(TwipsToPixelsY(1545), 103);
  }
}

TEST(FormFrames, ClientAreaIsTheDesignsInEveryFrame) {
  struct Case {
    FrameStyle frame;
    bool caption;
    bool dialogFrame;
  };
  for (const Case& test : {Case{FrameStyle::FixedDialog, true, true}, Case{FrameStyle::FixedSingle, true, false},
                           Case{FrameStyle::None, false, false}}) {
    SCOPED_TRACE(static_cast<int>(test.frame));
    Form form(TestDesign(test.frame));
    const RECT area = ClientRectOf(form.handle());
    EXPECT_EQ(area.right, TwipsToPixelsX(3225));
    EXPECT_EQ(area.bottom, TwipsToPixelsY(1545));
    const LONG_PTR style = GetWindowLongPtrA(form.handle(), GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrA(form.handle(), GWL_EXSTYLE);
    EXPECT_EQ((style & WS_CAPTION) == WS_CAPTION, test.caption);
    EXPECT_EQ((style & WS_SYSMENU) != 0, test.caption);  // the close box
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    EXPECT_EQ((exStyle & WS_EX_DLGMODALFRAME) != 0, test.dialogFrame);
    EXPECT_FALSE(form.Visible());
  }
}

TEST(FormFrames, CaptionCentringAndIcon) {
  Form form(TestDesign());
  EXPECT_EQ(testkit::WindowText(form.handle()), "Forms Test");
  RECT frame{};
  GetWindowRect(form.handle(), &frame);
  EXPECT_NEAR((frame.left + frame.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((frame.top + frame.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  EXPECT_NE(SendMessageA(form.handle(), WM_GETICON, ICON_BIG, 0), 0);
}

TEST(FormFrames, NoTaskbarButtonMeansAHiddenOwner) {
  Form without(TestDesign(FrameStyle::FixedDialog, false));
  HWND owner = GetWindow(without.handle(), GW_OWNER);
  ASSERT_NE(owner, nullptr);
  EXPECT_FALSE(IsWindowVisible(owner));
  EXPECT_EQ(GetWindowLongPtrA(without.handle(), GWL_EXSTYLE) & (WS_EX_APPWINDOW | WS_EX_TOOLWINDOW), 0);

  Form with(TestDesign(FrameStyle::FixedSingle, true));
  EXPECT_EQ(GetWindow(with.handle(), GW_OWNER), nullptr);
}

TEST(FormFrames, CloseBoxRunsTheHandlerAndHidesTheWindow) {
  Form form(TestDesign());
  form.Show();
  int closes = 0;
  form.onClose = [&] { ++closes; };
  SendMessageA(form.handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(form.Visible());
  EXPECT_TRUE(IsWindow(form.handle()));
}

TEST_F(FormsTest, ListBoxKeepsItemsInTheOrderAppended) {
  ListBox list(panel, {120, 120, 1695, 450}, {"Arial", 8.25});
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Selected(), -1);
  for (const char* name : {"zed", "Abe", "", "abe"}) list.Append(name);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Item(0), "zed");
  EXPECT_EQ(list.Item(1), "Abe");
  EXPECT_EQ(list.Item(2), "");
  EXPECT_EQ(list.Item(3), "abe");
  EXPECT_EQ(list.Item(4), "");
  list.Select(3);
  EXPECT_EQ(list.Selected(), 3);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Selected(), -1);
  EXPECT_EQ(GetWindowLongPtrA(list.handle(), GWL_STYLE) & (LBS_SORT | LBS_NOTIFY), LBS_NOTIFY);
}

TEST_F(FormsTest, ControlsArePlacedInTwipsAndBearTheirFonts) {
  ListBox list(panel, {120, 360, 1695, 450}, {"Arial", 8.25});
  Label label(panel, {1200, 120, 615, 375}, "", 0x0000FF00, {"MS Sans Serif", 13.5});
  const RECT placed = testkit::PlacementIn(list.handle(), panel.handle());
  EXPECT_EQ(placed.left, TwipsToPixelsX(120));
  EXPECT_EQ(placed.top, TwipsToPixelsY(360));
  EXPECT_EQ(placed.right - placed.left, TwipsToPixelsX(1695));
  EXPECT_EQ(placed.bottom - placed.top, TwipsToPixelsY(450));

  const LOGFONTA listFont = testkit::FontOf(list.handle());
  EXPECT_STREQ(listFont.lfFaceName, "Arial");
  EXPECT_EQ(listFont.lfHeight, -MulDiv(825, ScreenDpiX(), 7200));
  EXPECT_EQ(listFont.lfWeight, FW_NORMAL);
  const LOGFONTA labelFont = testkit::FontOf(label.handle());
  EXPECT_STREQ(labelFont.lfFaceName, "MS Sans Serif");
  EXPECT_EQ(labelFont.lfHeight, -MulDiv(1350, ScreenDpiX(), 7200));
  EXPECT_FALSE(labelFont.lfItalic || labelFont.lfUnderline || labelFont.lfStrikeOut);
}

TEST_F(FormsTest, LabelDrawsInItsColourOnTheParentsBackground) {
  Label label(panel, {120, 120, 1695, 255}, "People Denied Today", kYellow, {"MS Sans Serif", 8.25});
  HDC dc = CreateCompatibleDC(nullptr);
  const auto brush = reinterpret_cast<HBRUSH>(SendMessageA(
      panel.handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label.handle())));
  LOGBRUSH painted{};
  GetObjectA(brush, sizeof painted, &painted);
  EXPECT_EQ(painted.lbColor, RGB(0, 128, 0));
  EXPECT_EQ(GetTextColor(dc), RGB(255, 255, 0));
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  DeleteDC(dc);

  EXPECT_EQ(label.Caption(), "People Denied Today");
  label.SetCaption("7");
  EXPECT_EQ(label.Caption(), "7");
}

class TextBoxTest : public FormsTest {
 protected:
  TextBox box{panel, {120, 930, 855, 390}, 10, {"Arial", 9}};
};

TEST_F(TextBoxTest, TakesNoMoreThanItsLimit) {
  for (char c : std::string("abcdefghijk")) SendMessageA(box.handle(), WM_CHAR, static_cast<WPARAM>(c), 1);
  EXPECT_EQ(box.Text(), "abcdefghij");
  box.SetText("");
  EXPECT_EQ(box.Text(), "");
}

TEST_F(TextBoxTest, KeyPressSeesEachCharacterBeforeTheBoxTakesIt) {
  std::vector<std::pair<int, std::string>> seen;
  box.onKeyPress = [&](int code) { seen.emplace_back(code, box.Text()); };
  for (char c : std::string("ab")) SendMessageA(box.handle(), WM_CHAR, static_cast<WPARAM>(c), 1);
  const std::vector<std::pair<int, std::string>> expected{{'a', ""}, {'b', "a"}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(box.Text(), "ab");
}

TEST_F(TextBoxTest, EnterFromTheKeyboardReachesTheKeyPress) {
  std::vector<std::string> added;
  box.onKeyPress = [&](int code) {
    if (code != 13) return;
    added.push_back(box.Text());
    box.SetText("");
  };
  box.SetText("Bob");
  SetFocus(box.handle());
  // As a key arrives: a key-down that the loop translates into the character.
  PostMessageA(box.handle(), WM_KEYDOWN, VK_RETURN, 0x001C0001);
  PostMessageA(box.handle(), WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC01C0001));
  ASSERT_TRUE(PumpUntil([&] { return !added.empty(); }));
  EXPECT_EQ(added, std::vector<std::string>{"Bob"});
  EXPECT_EQ(box.Text(), "");
}

TEST_F(FormsTest, ButtonClickedByMessageRunsItsHandler) {
  Button3D button(panel, {120, 120, 1140, 360}, "Activate", {IDP_BUTTON_FACE_WIDE}, kWhite);
  int clicks = 0;
  button.onClick = [&] { ++clicks; };
  SendMessageA(button.handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(GetWindowLongPtrA(button.handle(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
}

TEST_F(FormsTest, AThrowingHandlerIsAbandonedAndTheNextClickRuns) {
  Button3D button(panel, {120, 120, 1140, 360}, "Activate", {IDP_BUTTON_FACE_WIDE}, kWhite);
  int clicks = 0;
  button.onClick = [&] {
    ++clicks;
    throw std::runtime_error("a step failed");
  };
  SendMessageA(button.handle(), BM_CLICK, 0, 0);
  SendMessageA(button.handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 2);
}

TEST_F(FormsTest, ButtonCaptionChangesAndRepaints) {
  Button3D button(panel, {120, 120, 1140, 360}, "Activate", {IDP_BUTTON_FACE_WIDE}, kWhite);
  UpdateWindow(button.handle());
  EXPECT_EQ(button.Caption(), "Activate");
  button.SetCaption("Deactivate");
  EXPECT_EQ(button.Caption(), "Deactivate");
  EXPECT_EQ(testkit::WindowText(button.handle()), "Deactivate");
  EXPECT_TRUE(GetUpdateRect(button.handle(), nullptr, FALSE));
}

TEST_F(FormsTest, ButtonShowsItsGreenFace) {
  Button3D button(panel, {120, 120, 1140, 360}, "", {IDP_BUTTON_FACE_WIDE}, kWhite);
  UpdateWindow(form.handle());
  PumpFor(50ms);
  HDC dc = GetDC(button.handle());
  const COLORREF inside = GetPixel(dc, TwipsToPixelsX(1140) / 2, TwipsToPixelsY(360) / 2);
  ReleaseDC(button.handle(), dc);
  EXPECT_GT(GetGValue(inside), GetRValue(inside) + 40);
  EXPECT_GT(GetGValue(inside), GetBValue(inside) + 40);
}

TEST_F(FormsTest, ImageShowsItsPictureAtItsOwnSizeAndReportsClicks) {
  Image image(panel, {0, 0, 4500, 3000}, {IDP_BANNER});
  const auto bitmap = reinterpret_cast<HBITMAP>(SendMessageA(image.handle(), STM_GETIMAGE, IMAGE_BITMAP, 0));
  BITMAP info{};
  ASSERT_NE(GetObjectA(bitmap, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 300);
  EXPECT_EQ(std::abs(info.bmHeight), 200);
  int clicks = 0;
  image.onClick = [&] { ++clicks; };
  SendMessageA(image.handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessageA(image.handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(clicks, 1);
}

TEST_F(FormsTest, TimerTicksWhileEnabledAndStopsWhenDisabled) {
  int ticks = 0;
  Timer timer(form, 1, false, [&] { ++ticks; });
  PumpFor(100ms);
  EXPECT_EQ(ticks, 0);
  timer.SetEnabled(true);
  EXPECT_TRUE(timer.Enabled());
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 5; }));
  timer.SetEnabled(false);
  EXPECT_FALSE(timer.Enabled());
  const int stoppedAt = ticks;
  PumpFor(150ms);
  EXPECT_EQ(ticks, stoppedAt);
}

TEST_F(FormsTest, ATickThatThrowsIsAbandonedAndTheTimerGoesOn) {
  int ticks = 0;
  Timer timer(form, 1, true, [&] {
    ++ticks;
    throw std::runtime_error("a step failed");
  });
  EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }));
}

TEST_F(FormsTest, ATickThatPumpsMayRunNestedAndBothFinish) {
  int depth = 0;
  int deepest = 0;
  int finished = 0;
  Timer timer(form, 1, true, [&] {
    ++depth;
    deepest = std::max(deepest, depth);
    if (depth == 1) PumpFor(100ms);  // as a chat post lets pending events run
    --depth;
    ++finished;
  });
  ASSERT_TRUE(PumpUntil([&] { return deepest >= 2 && depth == 0; }));
  timer.SetEnabled(false);
  EXPECT_GE(finished, 2);
}

std::vector<Menu::Item> ImMenuItems(std::vector<std::string>* chosen) {
  auto choose = [chosen](std::string name) { return [chosen, name] { chosen->push_back(name); }; };
  return {{.caption = "Ignore Bot", .onClick = choose("ignore")},
          {.caption = "Idle Bot", .onClick = choose("idlebot"), .checked = true},
          {.caption = "-"},
          {.caption = "Upchat",
           .submenu = {{.caption = "On", .onClick = choose("onn")}, {.caption = "Off", .onClick = choose("offf")}}},
          {.caption = "-"},
          {.caption = "IMs",
           .submenu = {{.caption = "On", .onClick = choose("on")}, {.caption = "Off", .onClick = choose("off")}}}};
}

std::vector<std::string> Captions(HMENU menu) {
  std::vector<std::string> captions;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) {
      captions.emplace_back("-");
      continue;
    }
    char caption[64] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), caption, sizeof caption, MF_BYPOSITION);
    captions.emplace_back(caption);
  }
  return captions;
}

class MenuTest : public FormsTest {
 protected:
  std::vector<std::string> chosen;
  Form owner{{"Form2", FrameStyle::FixedSingle, 1000, 1000, false, Placement::PlatformDefault, 0}};
  Menu menu{owner, ImMenuItems(&chosen)};
};

TEST_F(MenuTest, ItemsSeparatorsSubmenusAndCheckMark) {
  const std::vector<std::string> top{"Ignore Bot", "Idle Bot", "-", "Upchat", "-", "IMs"};
  EXPECT_EQ(Captions(menu.handle()), top);
  const std::vector<std::string> onOff{"On", "Off"};
  EXPECT_EQ(Captions(GetSubMenu(menu.handle(), 3)), onOff);
  EXPECT_EQ(Captions(GetSubMenu(menu.handle(), 5)), onOff);
  EXPECT_EQ(GetMenuState(menu.handle(), 1, MF_BYPOSITION) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(GetMenuState(menu.handle(), 0, MF_BYPOSITION) & MF_CHECKED, 0u);

  EXPECT_TRUE(menu.Find({"Idle Bot"}).Checked());
  Menu::ItemRef upchatOn = menu.Find({"Upchat", "On"});
  EXPECT_FALSE(upchatOn.Checked());
  upchatOn.SetChecked(true);
  EXPECT_TRUE(upchatOn.Checked());
  EXPECT_EQ(GetMenuState(GetSubMenu(menu.handle(), 3), 0, MF_BYPOSITION) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  EXPECT_FALSE(menu.Find({"IMs", "On"}).Checked());
  EXPECT_THROW(menu.Find({"Upchat", "Maybe"}), std::invalid_argument);
}

TEST_F(MenuTest, OpensAtThePointerAndRunsTheChosenItemAfterClosing) {
  SetCursorPos(200, 150);
  POINT pointer{};
  GetCursorPos(&pointer);
  bool menuOpenDuringHandler = true;
  Menu probing(owner, {{.caption = "Ignore Bot", .onClick = [&] { chosen.push_back("ignore"); }},
                       {.caption = "Idle Bot", .onClick = [&] {
                          chosen.push_back("idlebot");
                          menuOpenDuringHandler = testkit::VisibleMenu(GetCurrentProcessId()) != nullptr;
                        }}});
  auto keys = testkit::PressKeysInNextMenu({VK_DOWN, VK_DOWN, VK_RETURN});  // the first item, then the second
  probing.PopUp();
  const std::optional<RECT> opened = keys.get();
  EXPECT_EQ(chosen, std::vector<std::string>{"idlebot"});
  EXPECT_FALSE(menuOpenDuringHandler);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->left, pointer.x);
  EXPECT_EQ(opened->top, pointer.y);
}

TEST_F(MenuTest, SubmenuItemsAreReachedAndEscapeChoosesNothing) {
  auto keys = testkit::PressKeysInNextMenu({VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN});  // the last item, IMs, then Off
  menu.PopUp();
  keys.get();
  EXPECT_EQ(chosen, std::vector<std::string>{"off"});

  chosen.clear();
  auto escape = testkit::PressKeysInNextMenu({VK_ESCAPE});
  menu.PopUp();
  escape.get();
  EXPECT_TRUE(chosen.empty());
}

TEST(MessageBoxes, BearTheApplicationsTitleWhenTheyHaveNone) {
  SetApplicationTitle("Cobalt Doru");
  auto answer = testkit::AnswerNextBoxLater();
  EXPECT_EQ(ShowMessageBox("Add some names to ignore first!", MB_OK), IDOK);
  const std::optional<testkit::Box> box = answer.get();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->title, "Cobalt Doru");
  EXPECT_EQ(box->text, "Add some names to ignore first!");

  auto titled = testkit::AnswerNextBoxLater();
  EXPECT_EQ(ShowMessageBox("Please sign on before using this feature.", MB_ICONINFORMATION, "Online"), IDOK);
  const std::optional<testkit::Box> titledBox = titled.get();
  ASSERT_TRUE(titledBox);
  EXPECT_EQ(titledBox->title, "Online");
}

TEST_F(FormsTest, DeferredDestructionWaitsUntilNoHandlerRuns) {
  auto closing = std::make_shared<Form>(TestDesign());
  const HWND window = closing->handle();
  closing->Show();
  bool destroyedWhileHandlerRan = false;
  closing->onClose = [&] {
    DeferDestruction(std::move(closing));
    PumpFor(50ms);  // a handler that lets events run does not lose its window under it
    destroyedWhileHandlerRan = !IsWindow(window);
  };
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(destroyedWhileHandlerRan);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
}

}  // namespace
}  // namespace forms
