// The program's windows as laid out, the start-up order, the IM menu and the wiring of the events
// that cross from one window to another; the handlers themselves are tested with the protection.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "clientkit/win32_window_system.h"
#include "practice_client/practice_client.h"
#include "protection/chat_lines.h"
#include "protection/settings.h"
#include "shell/program.h"
#include "shell_fixture.h"
#include "testing/box_answerer.h"
#include "testing/pump_until.h"
#include "testing/window_tools.h"

namespace shell {
namespace {

using namespace std::chrono_literals;
using namespace testkit;

int PointsToPixels(double points) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return static_cast<int>(points * dpi / 72.0 + 0.5);
}

struct Placed {
  const char* name;
  HWND control;
  HWND parent;
  forms::Rect twips;
};

void ExpectPlacements(const std::vector<Placed>& table) {
  for (const Placed& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(GetParent(row.control), row.parent);
    const RECT placed = testkit::PlacementIn(row.control, row.parent);
    EXPECT_EQ(placed.left, forms::TwipsToPixelsX(row.twips.left));
    EXPECT_EQ(placed.top, forms::TwipsToPixelsY(row.twips.top));
    EXPECT_EQ(placed.right - placed.left, forms::TwipsToPixelsX(row.twips.width));
    EXPECT_EQ(placed.bottom - placed.top, forms::TwipsToPixelsY(row.twips.height));
  }
}

void ExpectClientSize(HWND window, int widthTwips, int heightTwips) {
  RECT area{};
  GetClientRect(window, &area);
  EXPECT_EQ(area.right, forms::TwipsToPixelsX(widthTwips));
  EXPECT_EQ(area.bottom, forms::TwipsToPixelsY(heightTwips));
}

TEST_F(ShellTest, MainWindowIsLaidOutInTwips) {
  Form1& main = program.form1();
  EXPECT_EQ(testkit::WindowText(main.form.handle()), "Cobalt Doru by ZeNiK");
  ExpectClientSize(main.form.handle(), 3225, 1545);
  const HWND window = main.form.handle();
  ExpectPlacements({
      {"SSPanel1", main.ssPanel1.handle(), window, {0, 0, 1335, 975}},
      {"SSCommand1", main.ssCommand1.handle(), main.ssPanel1.handle(), {120, 120, 1140, 360}},
      {"SSCommand2", main.ssCommand2.handle(), main.ssPanel1.handle(), {120, 480, 1095, 375}},
      {"SSPanel2", main.ssPanel2.handle(), window, {1320, 0, 1935, 975}},
      {"Label3", main.label3.handle(), main.ssPanel2.handle(), {120, 120, 1695, 255}},
      {"List1", main.list1.handle(), main.ssPanel2.handle(), {120, 360, 1695, 450}},
      {"SSPanel3", main.ssPanel3.handle(), window, {0, 960, 1335, 615}},
      {"SSCommand3", main.ssCommand3.handle(), main.ssPanel3.handle(), {120, 120, 1095, 375}},
      {"SSPanel4", main.ssPanel4.handle(), window, {1320, 960, 1935, 615}},
      {"Label1", main.label1.handle(), main.ssPanel4.handle(), {120, 120, 975, 375}},
      {"Label2", main.label2.handle(), main.ssPanel4.handle(), {1200, 120, 615, 375}},
  });
  EXPECT_EQ(main.ssCommand1.Caption(), "Activate");
  EXPECT_EQ(main.ssCommand2.Caption(), "Manual");
  EXPECT_EQ(main.ssCommand3.Caption(), "Other");
  EXPECT_EQ(main.label3.Caption(), "People Denied Today");
  EXPECT_EQ(main.label1.Caption(), "Denied:");
  EXPECT_EQ(main.label2.Caption(), "");
  EXPECT_EQ(main.list1.Count(), 0);

  struct Lettering {
    HWND control;
    const char* face;
    double points;
  };
  for (const Lettering& row :
       {Lettering{main.ssCommand1.handle(), "MS Sans Serif", 8.25},
        Lettering{main.label3.handle(), "MS Sans Serif", 8.25}, Lettering{main.list1.handle(), "Arial", 8.25},
        Lettering{main.label1.handle(), "Arial", 14.25}, Lettering{main.label2.handle(), "MS Sans Serif", 13.5}}) {
    const LOGFONTA font = testkit::FontOf(row.control);
    SCOPED_TRACE(testkit::WindowText(row.control));
    EXPECT_STREQ(font.lfFaceName, row.face);
    EXPECT_EQ(-font.lfHeight, PointsToPixels(row.points));
    EXPECT_EQ(font.lfWeight, FW_NORMAL);
  }

  // No taskbar button: owned by a window that is never shown.
  const HWND owner = GetWindow(window, GW_OWNER);
  ASSERT_NE(owner, nullptr);
  EXPECT_FALSE(IsWindowVisible(owner));
  const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
  EXPECT_NE(GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME, 0);
}

TEST_F(ShellTest, MainWindowTimersRunAsDesignedAndTheCountShowsFromTheFirstTick) {
  Form1& main = program.form1();
  EXPECT_FALSE(main.timer1.Enabled());
  EXPECT_TRUE(main.timer2.Enabled());
  EXPECT_TRUE(main.timer3.Enabled());
  EXPECT_TRUE(main.timer4.Enabled());
  EXPECT_TRUE(PumpUntil([&] { return main.label2.Caption() == "0"; }));
}

TEST_F(ShellTest, ImMenuHasItsItemsInOrderWithTheIdleBotChecked) {
  const HMENU im = program.form2().im.handle();
  auto captions = [](HMENU menu) {
    std::vector<std::string> found;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      char caption[64] = {};
      GetMenuStringA(menu, static_cast<UINT>(i), caption, sizeof caption, MF_BYPOSITION);
      found.emplace_back(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR ? "-" : caption);
    }
    return found;
  };
  EXPECT_EQ(captions(im), (std::vector<std::string>{"Ignore Bot", "Idle Bot", "-", "Upchat", "-", "IMs"}));
  EXPECT_EQ(captions(GetSubMenu(im, 3)), (std::vector<std::string>{"On", "Off"}));
  EXPECT_EQ(captions(GetSubMenu(im, 5)), (std::vector<std::string>{"On", "Off"}));
  for (int i = 0; i < GetMenuItemCount(im); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((GetMenuState(im, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) != 0, i == 1);
  }
  EXPECT_TRUE(program.form1().timer3.Enabled()) << "the mark agrees with the idle bot's timer";
  EXPECT_FALSE(IsWindowVisible(program.form2().form.handle()));
}

TEST_F(ShellTest, SplashFirstThenTheNoticeThenTheMainWindow) {
  program.StartUpSequence();
  Form4* splash = program.form4();
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->form.Visible());
  EXPECT_TRUE(Topmost(splash->form.handle()));
  EXPECT_FALSE(program.form1().form.Visible());
  EXPECT_TRUE(Topmost(program.form1().form.handle()));
  ExpectClientSize(splash->form.handle(), 4530, 3000);
  EXPECT_EQ(GetWindowLongPtrA(splash->form.handle(), GWL_STYLE) & (WS_CAPTION | WS_BORDER | WS_SYSMENU), 0);
  EXPECT_NE(GetWindow(splash->form.handle(), GW_OWNER), nullptr) << "no taskbar button";
  RECT picture{};
  GetClientRect(splash->image1.handle(), &picture);
  EXPECT_EQ(picture.right, 300);
  EXPECT_EQ(picture.bottom, 200);

  const HWND mainWindow = program.form1().form.handle();
  const HWND splashWindow = splash->form.handle();
  bool mainShownAtTheNotice = true;
  bool splashShownAtTheNotice = true;
  auto answered = testkit::AnswerNextBoxLater({.whileShown = [&](const testkit::Box&) {
    mainShownAtTheNotice = IsWindowVisible(mainWindow);
    splashShownAtTheNotice = IsWindowVisible(splashWindow);
  }});
  SendMessageA(splash->image1.handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  SendMessageA(splash->image1.handle(), WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  const std::optional<testkit::Box> notice = answered.get();

  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->title, std::string(protection::ApplicationTitle));
  EXPECT_EQ(notice->text, SplashNotice());
  EXPECT_FALSE(mainShownAtTheNotice) << "the main window comes only after the notice";
  EXPECT_FALSE(splashShownAtTheNotice);
  EXPECT_TRUE(program.form1().form.Visible());
  EXPECT_FALSE(splash->form.Visible());
  EXPECT_EQ(program.form4(), splash) << "the splash stays loaded, out of sight";
}

TEST(SplashNoticeText, IsThreePiecesWithTheHomePageBetween) {
  const std::string first =
      "Sup this anti is made for aol 95 only if you use it for aol 30 it will work but the error punt will kill "
      "you.  So i suggest you use aol 95.  dont forget my www at ";
  const std::string last = ".  See ya there, oh and by the way there is no need to turn ur ims off ever again.";
  EXPECT_EQ(first.size(), 163u);
  EXPECT_EQ(last.size(), 82u);
  EXPECT_EQ(SplashNotice(), first + std::string(protection::AuthorHomePage) + last);
}

TEST_F(ShellTest, StartUpPostsBothLinesIntoTheRoomBeforeTheSplash) {
  practice::PracticeClient client;
  client.SignOn("Bob");
  client.OpenChatRoom();
  program.StartUpSequence();
  EXPECT_TRUE(program.form4()->form.Visible());
  EXPECT_EQ(client.ChatTranscript(), (std::vector<std::string>{protection::BannerLine, protection::StartupLine}));
}

TEST_F(ShellTest, IgnoreBotWhileSignedOffShowsOnlyTheSignOnBox) {
  testkit::BoxAnswerer answerer;
  ChooseFromImMenu(IgnoreBot());
  ASSERT_TRUE(answerer.WaitForBoxes(1, 5000ms));
  EXPECT_EQ(answerer.Seen()[0].text, "Please sign on before using this feature.");
  EXPECT_EQ(program.form3(), nullptr);
}

TEST_F(ShellTest, IgnoreWindowIsLoadedOnceAndClosingUnloadsIt) {
  practice::PracticeClient client;
  client.SignOn("Bob");
  ChooseFromImMenu(IgnoreBot());
  Form3* loaded = program.form3();
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->form.Visible());
  EXPECT_TRUE(Topmost(loaded->form.handle()));
  EXPECT_EQ(testkit::WindowText(loaded->form.handle()), "IM Ignore");
  EXPECT_EQ(GetWindow(loaded->form.handle(), GW_OWNER), nullptr) << "it has a taskbar button";
  ExpectClientSize(loaded->form.handle(), 2505, 1425);
  EXPECT_FALSE(testkit::CentredOnScreen(loaded->form.handle())) << "where the platform puts new windows";
  const HWND window = loaded->form.handle();
  ExpectPlacements({
      {"SSPanel1", loaded->ssPanel1.handle(), window, {0, 0, 1455, 1455}},
      {"List1", loaded->list1.handle(), loaded->ssPanel1.handle(), {120, 120, 1215, 1155}},
      {"SSPanel2", loaded->ssPanel2.handle(), window, {1440, 0, 1095, 1455}},
      {"SSCommand1", loaded->ssCommand1.handle(), loaded->ssPanel2.handle(), {120, 120, 855, 375}},
      {"SSCommand2", loaded->ssCommand2.handle(), loaded->ssPanel2.handle(), {120, 480, 855, 375}},
      {"Text1", loaded->text1.handle(), loaded->ssPanel2.handle(), {120, 930, 855, 390}},
  });
  EXPECT_EQ(SendMessageA(loaded->text1.handle(), EM_GETLIMITTEXT, 0, 0), 10);
  EXPECT_STREQ(testkit::FontOf(loaded->list1.handle()).lfFaceName, "Arial");

  // A name added with Enter, then the watch started: the window keeps both when chosen again.
  for (char c : std::string("Evil\r")) SendMessageA(loaded->text1.handle(), WM_CHAR, static_cast<WPARAM>(c), 1);
  SendMessageA(loaded->ssCommand1.handle(), BM_CLICK, 0, 0);
  ChooseFromImMenu(IgnoreBot());
  EXPECT_EQ(program.form3(), loaded);
  ASSERT_EQ(loaded->list1.Count(), 1);
  EXPECT_EQ(loaded->list1.Item(0), "Evil");
  EXPECT_EQ(loaded->ssCommand1.Caption(), "Stop");
  EXPECT_TRUE(loaded->timer1.Enabled());

  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.form3(), nullptr);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));

  ChooseFromImMenu(IgnoreBot());
  ASSERT_NE(program.form3(), nullptr);
  EXPECT_EQ(program.form3()->list1.Count(), 0);
  EXPECT_EQ(program.form3()->ssCommand1.Caption(), "Start");
  EXPECT_FALSE(program.form3()->timer1.Enabled());
}

TEST_F(ShellTest, IdleBotItemSwitchesTheMainWindowsTimerAndItsMark) {
  practice::PracticeClient client;
  client.SignOn("Bob");
  ChooseFromImMenu(IdleBot());
  EXPECT_FALSE(program.form2().IdleBotItem().Checked());
  EXPECT_FALSE(program.form1().timer3.Enabled());
  ChooseFromImMenu(IdleBot());
  EXPECT_TRUE(program.form2().IdleBotItem().Checked());
  EXPECT_TRUE(program.form1().timer3.Enabled());
}

TEST_F(ShellTest, ActivateSwitchesTheGuardsTimer) {
  practice::PracticeClient client;
  client.SignOn("Bob");
  Form1& main = program.form1();
  SendMessageA(main.ssCommand1.handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(main.ssCommand1.Caption(), "Deactivate");
  EXPECT_TRUE(main.timer1.Enabled());
  SendMessageA(main.ssCommand1.handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(main.ssCommand1.Caption(), "Activate");
  EXPECT_FALSE(main.timer1.Enabled());
}

TEST_F(ShellTest, ClosingTheMainWindowEndsTheProgram) {
  program.form1().form.Show();
  SendMessageA(program.form1().form.handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(cancel.load()) << "the kit's waits end";
  EXPECT_FALSE(program.form1().form.Visible());
  MSG quit{};
  EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

}  // namespace
}  // namespace shell
