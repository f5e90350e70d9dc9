// The protection features against the practice client's windows, driven tick by tick: a real
// kit over the real window manager, and real controls on a hidden window for their state.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "advertiser.h"
#include "chat_lines.h"
#include "idle_bot.h"
#include "ignore_list.h"
#include "im_switch.h"
#include "main_window_handlers.h"
#include "practice_client.h"
#include "punt_guard.h"
#include "settings.h"
#include "box_answerer.h"
#include "text.h"
#include "win32_window_system.h"

namespace protection {
namespace {

using namespace std::chrono_literals;
using clientkit::ClientKit;
using practice::ClientEvent;
using practice::PracticeClient;
using Lines = std::vector<std::string>;

// Written out here rather than taken from the program, so that a wrong byte shows.
const std::string kPrefix = "\x8B\x9B\x97\xF7\x5E\x76\xB4\x29";
const std::string kBanner = kPrefix + "Cobalt Doru by ZeNiK";
const std::string kGuardBanner = kBanner + " ";
constexpr char kSignOnPrompt[] = "Please sign on before using this feature.";

// A draw that makes ChooseOneOf(k) give n.
RandomDraw Choosing(int n, int k) {
  return [=] { return (n - 0.5) / k; };
}

// Makes chosen window-manager calls fail, to show which handlers go on past a failure.
class FailingWindowSystem final : public clientkit::ForwardingWindowSystem {
 public:
  using ForwardingWindowSystem::ForwardingWindowSystem;
  bool failScreenNameRead = false;  // the frame lookup by class and title, which only the screen-name read makes
  bool failShowWindow = false;
  std::string failLine;  // a chat line that cannot be put into the edit field

  HWND FindWindowA(LPCSTR className, LPCSTR title) override {
    if (failScreenNameRead && title != nullptr) throw std::runtime_error("screen name unreadable");
    return ForwardingWindowSystem::FindWindowA(className, title);
  }
  BOOL ShowWindow(HWND window, int command) override {
    if (failShowWindow) throw std::runtime_error("show failed");
    return ForwardingWindowSystem::ShowWindow(window, command);
  }
  LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SETTEXT && !failLine.empty() && failLine == reinterpret_cast<const char*>(lParam))
      throw std::runtime_error("line not set");
    return ForwardingWindowSystem::SendMessageA(window, message, wParam, lParam);
  }
};

// Keeps the windows that were asked for the keyboard focus: the client runs on another thread,
// where a focus request from ours does not move its focus.
class FocusRecorder final : public clientkit::ForwardingWindowSystem {
 public:
  using ForwardingWindowSystem::ForwardingWindowSystem;
  std::vector<HWND> asked;
  HWND SetFocus(HWND window) override {
    asked.push_back(window);
    return ForwardingWindowSystem::SetFocus(window);
  }
};

// Keeps an IM window open through close requests, as a client slow to close it would, and
// counts the requests.
std::atomic<int> swallowedCloseRequests{0};
WNDPROC imProcBeforeSwallowing = nullptr;

LRESULT CALLBACK SwallowCloseRequests(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == WM_CLOSE) {
    ++swallowedCloseRequests;
    return 0;
  }
  return CallWindowProcA(imProcBeforeSwallowing, window, message, wParam, lParam);
}

class ProtectionTest : public testing::Test {
 protected:
  ProtectionTest() { forms::SetApplicationTitle(ApplicationTitle); }

  void Guard(const RandomDraw& draw = Choosing(1, 5)) { GuardTick(kit, {list1, list2}, draw); }
  void Advert(const RandomDraw& draw) { AdvertTick(kit, list3, list1, draw); }
  void Adverts(int ticks, const RandomDraw& draw) {
    for (int i = 0; i < ticks; ++i) Advert(draw);
  }

  static Lines Items(const forms::ListBox& list) {
    Lines items;
    for (int i = 0; i < list.Count(); ++i) items.push_back(list.Item(i));
    return items;
  }
  Lines Transcript() const { return client.ChatTranscript(); }
  // What happened to the client, leaving out its own painting of IM texts: not the program's doing.
  std::vector<ClientEvent> ActedOn() const {
    std::vector<ClientEvent> events = client.Events();
    std::erase_if(events, [](const ClientEvent& event) { return event.kind == practice::kTextPainted; });
    return events;
  }
  // The kinds of what happened to one window, in order.
  Lines KindsFor(HWND window, const std::string& caption) const {
    Lines kinds;
    for (const ClientEvent& event : ActedOn())
      if (event.window == window || event.detail == caption) kinds.push_back(event.kind);
    return kinds;
  }
  std::size_t Count(std::string_view kind) const { return client.EventsOfKind(kind).size(); }

  PracticeClient client;
  clientkit::Win32WindowSystem windows;
  ClientKit kit{windows, {.timeout = 5s}};

  forms::Form form{{.caption = "Protection test"}};
  forms::ListBox list1{form, {120, 360, 1695, 450}, {"Arial", 8.25}};
  std::vector<std::string> list2;
  std::vector<std::string> list3;
  forms::Button3D ssCommand1{form, {120, 120, 1140, 360}, "Activate", {}, 0x00FFFFFF};
  forms::Label label2{form, {1200, 120, 615, 375}, "", 0x0000FF00, {}};
  forms::TextBox text1{form, {120, 930, 855, 390}, 10, {"Arial", 9}};
  forms::Timer timer1{form, 1, false, [] {}};
  forms::Timer timer3{form, 100, true, [] {}};
  forms::Menu menu{form, {{.caption = "Idle Bot", .checked = true}}};
  forms::Menu::ItemRef idlebot = menu.Find({"Idle Bot"});
};

// --- Chat lines ---

TEST(ChatLines, TheFixedLinesHaveTheirLengths) {
  EXPECT_EQ(BannerLine.size(), 28u);
  EXPECT_EQ(GuardBannerLine.size(), 29u);
  EXPECT_EQ(GuardBannerLine.back(), ' ');
  EXPECT_EQ(StartupLine.size(), 32u);
  EXPECT_EQ(ProtectingLine(""), kPrefix + "Protecting ");
}

TEST_F(ProtectionTest, AnnounceStartupPostsTheBannerThenTheStartupLineByteForByte) {
  client.OpenChatRoom();
  AnnounceStartup(kit);
  EXPECT_EQ(Transcript(), (Lines{kBanner, kPrefix + "The best anti for Aol 95"}));
}

TEST_F(ProtectionTest, LinesWithoutAChatRoomGoNowhereAndTheCallerGoesOn) {
  AnnounceStartup(kit);
  AnnounceActivation(kit, "Zed");
  EXPECT_TRUE(Transcript().empty());
  EXPECT_EQ(Count(practice::kChatLine), 0u);
}

// --- Punt guard ---

TEST(PuntPatterns, TheFirstMatchingPatternDecidesAndLetterCaseMatters) {
  const std::string site(SiteSignature);
  const std::string otherCase = clientkit::UpperCase(site);
  struct Case {
    std::string message;
    std::optional<PuntKind> kind;
  };
  const Case cases[] = {
      {"see " + site + " now", PuntKind::SignaturePunt},
      {site, PuntKind::SignaturePunt},
      {otherCase, std::nullopt},
      {"see " + otherCase, PuntKind::ErrorPunt},
      {"Chr(13)", PuntKind::ErrorPunt},
      {"Chr(32)", PuntKind::ErrorPunt},
      {"chr(13)", std::nullopt},
      {"one\rline", std::nullopt},
      {"tab\there", std::nullopt},
      {" ", PuntKind::ErrorPunt},
      {"hello", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyPunt(c.message), c.kind) << "message: " << c.message;
}

TEST_F(ProtectionTest, ADetectionDeniesTheSenderAndPostsTheBannerThenARetort) {
  client.OpenChatRoom();
  const std::string caption = ">Instant Message From: Bad Guy";
  HWND im = client.DeliverIm("Bad Guy", "you are punted");

  Guard(Choosing(2, 5));

  EXPECT_EQ(Items(list1), Lines{"Bad Guy"});
  EXPECT_EQ(list2, Lines{"Bad Guy"});
  EXPECT_EQ(Transcript(), (Lines{kGuardBanner, kPrefix + "Bad Guy, You're Im was blank!"}));
  EXPECT_EQ(KindsFor(im, caption), (Lines{practice::kImOpened, practice::kTextDestroyed, practice::kMinimised}));
  EXPECT_TRUE(IsWindow(im)) << "the guard leaves the IM open";
}

TEST_F(ProtectionTest, EachPuntKindRetortsFromItsOwnTable) {
  client.OpenChatRoom();
  const std::string site(SiteSignature);
  const std::string shown(SiteSignatureShown);
  struct Case {
    std::string message;
    int n;
    std::string reply;
  };
  const Case cases[] = {
      {"get " + site, 1, ", " + shown + "?  Is that ur WWW."},
      {site + "/x y", 2, ", " + shown + "; Nice site!"},
      {"at" + site, 3, ", " + shown + ", Thanx for the link."},
      {"go " + site, 4, ", Your punter is lame."},
      {site + " ", 5, ", So thats a 2.5 punt!  Thats weak."},
      {"a b", 1, ", Error Punt?  Whats that."},
      {"Chr(13)", 2, ", You're Im was blank!"},
      {"xChr(32)x", 3, ", My Grandmother made that Error Punt."},
      {"a  b", 4, ", Your punter is lame."},
      {" ", 5, ", So thats an error punt!  Thats weak."},
  };
  int punter = 0;
  for (const Case& c : cases) {
    const std::string sender = "Punter" + std::to_string(++punter);
    HWND im = client.DeliverIm(sender, c.message);
    Guard(Choosing(c.n, 5));
    EXPECT_EQ(Transcript().back(), kPrefix + sender + c.reply) << "message: " << c.message;
    client.Destroy(im);
  }
}

TEST_F(ProtectionTest, AMessageThatIsNoPuntLeavesTheImUntouched) {
  client.OpenChatRoom();
  const std::string otherCase = clientkit::UpperCase(SiteSignature);
  for (const std::string message : {"hello", "", "one\rline", "Chr(13", otherCase.c_str()}) {
    client.ClearEvents();
    HWND im = client.DeliverIm("Friend", message);
    Guard();
    EXPECT_EQ(ActedOn().size(), 1u) << "only the IM's opening, for message: " << message;
    EXPECT_EQ(list1.Count(), 0);
    EXPECT_TRUE(Transcript().empty());
    client.Destroy(im);
  }
}

// The IM is made harmless first in every case; only the recording and the posts are spared.
TEST_F(ProtectionTest, SendersThatAreNoNameOrAlreadyDeniedAreKilledButNotRecorded) {
  client.OpenChatRoom();
  HWND first = client.DeliverIm("Bad Guy", "a b");
  Guard();
  client.Destroy(first);
  ASSERT_EQ(Items(list1), Lines{"Bad Guy"});
  const Lines postedByTheFirst = Transcript();

  struct Case {
    std::string caption;
    std::string controlText;
  };
  const Case cases[] = {
      {">Instant Message From:Untitled", "ntitled: a b"},  // the sender rule leaves "ntitled"
      {">Instant Message From:", ": a b"},
      {">Instant Message From: ", ": a b"},
      {">Instant Message From: bad guy", "bad guy: a b"},
      {">Instant Message From: BAD GUY", "BAD GUY: a b"},
      {">Instant Message From:   Bad Guy  ", "  Bad Guy  : a b"},
      {"  Instant Message From: bAD gUY", "bAD gUY: a b"},
  };
  for (const Case& c : cases) {
    HWND im = client.DeliverImRaw(c.caption, c.controlText);
    Guard();
    EXPECT_EQ(KindsFor(im, c.caption), (Lines{practice::kImOpened, practice::kTextDestroyed, practice::kMinimised}))
        << c.caption;
    client.Destroy(im);
  }
  EXPECT_EQ(Items(list1), Lines{"Bad Guy"});
  EXPECT_EQ(list2, Lines{"Bad Guy"});
  EXPECT_EQ(Transcript(), postedByTheFirst);
}

TEST_F(ProtectionTest, NamesThatDifferInsideOrByOtherBlanksAreNew) {
  for (const std::string sender : {"Bad Guy", "Bad  Guy", "Bad Guy2", "\tBad Guy"}) {
    HWND im = client.DeliverIm(sender, "a b");
    Guard();
    client.Destroy(im);
  }
  EXPECT_EQ(Items(list1), (Lines{"Bad Guy", "Bad  Guy", "Bad Guy2", "\tBad Guy"}));
  EXPECT_EQ(list2, Items(list1));
}

TEST_F(ProtectionTest, WithoutAChatRoomTheGuardStillKillsAndRecords) {
  HWND im = client.DeliverIm("Quiet", "a b", practice::ImCaptionForm::Spaced);
  Guard();
  EXPECT_EQ(Items(list1), Lines{"Quiet"});
  EXPECT_EQ(Count(practice::kTextDestroyed), 1u);
  EXPECT_TRUE(IsIconic(im));
  EXPECT_TRUE(Transcript().empty());
}

TEST_F(ProtectionTest, AGuardTickAbandonsTheRestWhenAStepFails) {
  client.OpenChatRoom();
  FailingWindowSystem failing{windows};
  failing.failShowWindow = true;
  ClientKit failingKit{failing};
  client.DeliverIm("Bad Guy", "a b");

  EXPECT_ANY_THROW(GuardTick(failingKit, {list1, list2}, Choosing(1, 5)));

  EXPECT_EQ(Count(practice::kTextDestroyed), 1u);
  EXPECT_EQ(list1.Count(), 0);
  EXPECT_TRUE(list2.empty());
  EXPECT_TRUE(Transcript().empty());
}

// --- Main window ---

TEST_F(ProtectionTest, ActivationAnnouncesThenStartsTheGuardAndDeactivationStopsItQuietly) {
  client.SignOn("Zed");
  client.OpenChatRoom();

  ToggleGuard(kit, ssCommand1, timer1);
  EXPECT_EQ(ssCommand1.Caption(), "Deactivate");
  EXPECT_TRUE(timer1.Enabled());
  EXPECT_EQ(Transcript(), (Lines{kGuardBanner, kPrefix + "Protecting Zed"}));

  ToggleGuard(kit, ssCommand1, timer1);
  EXPECT_EQ(ssCommand1.Caption(), "Activate");
  EXPECT_FALSE(timer1.Enabled());
  EXPECT_EQ(Transcript().size(), 2u) << "nothing is posted on deactivation";
}

TEST_F(ProtectionTest, ActivationWithoutAReadableNameProtectsAnEmptyName) {
  client.OpenChatRoom();
  const std::function<void()> unreadable[] = {
      [&] { client.SignOnCaption("Welcome, Zed"); },
      [&] {
        client.SignOn("Zed");
        client.SetFrameTitle("America Online");
      },
  };
  for (const auto& makeNameUnreadable : unreadable) {
    makeNameUnreadable();
    ssCommand1.SetCaption("Activate");
    timer1.SetEnabled(false);
    ToggleGuard(kit, ssCommand1, timer1);
    EXPECT_EQ(Transcript().back(), kPrefix + "Protecting ");
    EXPECT_TRUE(timer1.Enabled());
  }
}

TEST_F(ProtectionTest, ActivationGoesOnPastEveryFailingStep) {
  client.SignOn("Zed");
  client.OpenChatRoom();
  FailingWindowSystem failing{windows};
  failing.failScreenNameRead = true;
  failing.failLine = kGuardBanner;
  ClientKit failingKit{failing};

  ToggleGuard(failingKit, ssCommand1, timer1);

  EXPECT_EQ(ssCommand1.Caption(), "Deactivate");
  EXPECT_EQ(Transcript(), Lines{kPrefix + "Protecting "});
  EXPECT_TRUE(timer1.Enabled());
}

TEST_F(ProtectionTest, ManualKillKillsTheOpenImsTextAndNothingElse) {
  client.OpenChatRoom();
  client.SignOn("Zed");
  client.ClearEvents();
  ManualKill(kit);
  EXPECT_TRUE(ActedOn().empty()) << "no IM open: nothing happens";

  HWND im = client.DeliverIm("Someone", "a b");
  ManualKill(kit);
  EXPECT_EQ(KindsFor(im, ">Instant Message From: Someone"), (Lines{practice::kImOpened, practice::kTextDestroyed}));
  EXPECT_TRUE(IsWindow(im));
  EXPECT_FALSE(IsIconic(im));
  EXPECT_EQ(list1.Count(), 0);
  EXPECT_TRUE(Transcript().empty());
}

TEST_F(ProtectionTest, TheCountLabelShowsHowManyAreDenied) {
  DeniedCountTick(list1, label2);
  EXPECT_EQ(label2.Caption(), "0");
  for (int i = 0; i < 12; ++i) list1.Append("name" + std::to_string(i));
  DeniedCountTick(list1, label2);
  EXPECT_EQ(label2.Caption(), "12");
}

// Signed off, every click that acts on the client shows the sign-on box and changes nothing.
TEST_F(ProtectionTest, SignedOffEveryActingClickOnlyShowsTheSignOnBox) {
  HWND im = client.DeliverIm("Someone", "a b");
  HWND modal = client.RaiseModal("File Transfer", {"Receiving"});
  struct Case {
    const char* name;
    std::function<void()> click;
    std::function<void()> prepare = [] {};
  };
  const auto activeGuard = [&] {
    ssCommand1.SetCaption("Deactivate");
    timer1.SetEnabled(true);
  };
  const Case cases[] = {
      {"Activate", [&] { ToggleGuard(kit, ssCommand1, timer1); }},
      {"Deactivate", [&] { ToggleGuard(kit, ssCommand1, timer1); }, activeGuard},
      {"Manual", [&] { ManualKill(kit); }},
      {"Idle Bot", [&] { ToggleIdleBot(kit, idlebot, timer3); }},
      {"IMs Off", [&] { ImsOff(kit); }},
      {"IMs On", [&] { ImsOn(kit); }},
      {"Upchat On", [&] { UpchatOn(kit); }},
      {"Upchat Off", [&] { UpchatOff(kit); }},
  };
  for (const Case& c : cases) {
    c.prepare();
    client.ClearEvents();
    const std::string captionBefore = ssCommand1.Caption();
    const bool guardBefore = timer1.Enabled();
    kit::BoxAnswerer answerer;

    c.click();

    const std::vector<kit::Box> boxes = answerer.Seen();
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0].text, kSignOnPrompt) << c.name;
    EXPECT_EQ(boxes[0].title, "Online") << c.name;
    EXPECT_EQ(boxes[0].icon, static_cast<UINT>(MB_ICONINFORMATION)) << c.name;
    EXPECT_EQ(boxes[0].buttons, Lines{"OK"}) << c.name;
    EXPECT_TRUE(ActedOn().empty()) << c.name << ": the client was acted on";
    EXPECT_EQ(ssCommand1.Caption(), captionBefore) << c.name;
    EXPECT_EQ(timer1.Enabled(), guardBefore) << c.name;
    EXPECT_TRUE(idlebot.Checked()) << c.name;
    EXPECT_TRUE(timer3.Enabled()) << c.name;
  }
  EXPECT_TRUE(IsWindow(im) && IsWindowVisible(modal));
  EXPECT_TRUE(Transcript().empty());
}

// --- Chat advertiser ---

TEST_F(ProtectionTest, TheAdvertiserPostsOnEverySixtiethTick) {
  client.SignOn("Zed");
  client.OpenChatRoom();

  Adverts(59, Choosing(6, 7));
  EXPECT_TRUE(Transcript().empty());
  EXPECT_EQ(list3.size(), 59u);
  Advert(Choosing(6, 7));
  EXPECT_EQ(Transcript(), (Lines{kBanner, kPrefix + "0 have been denied!"}));
  EXPECT_TRUE(list3.empty());

  list1.Append("Bad Guy");
  Adverts(59, Choosing(6, 7));
  EXPECT_EQ(Transcript().size(), 2u);
  Advert(Choosing(7, 7));
  EXPECT_EQ(Transcript(), (Lines{kBanner, kPrefix + "0 have been denied!", kBanner, kPrefix + "Protecting Zed"}));
  EXPECT_TRUE(list3.empty());
}

TEST(AdvertMessages, TheSevenMessages) {
  const Lines expected = {
      std::string(AuthorHomePage), "$im_off? Whats That",  "Yes I can receive Ims.", "Just try and punt me!",
      "Huh? Punters? Those are?",  "12 have been denied!", "Protecting Zed"};
  for (int n = 1; n <= 7; ++n) EXPECT_EQ(AdvertMessage(n, 12, "Zed"), expected[n - 1]) << n;
  EXPECT_EQ(AdvertMessage(6, 0, ""), "0 have been denied!");
  EXPECT_EQ(AdvertMessage(7, 0, ""), "Protecting ");
}

TEST_F(ProtectionTest, TheAdvertisedMessageFollowsTheDraw) {
  client.SignOn("Zed");
  client.OpenChatRoom();
  for (int n = 1; n <= 7; ++n) {
    Adverts(60, Choosing(n, 7));
    EXPECT_EQ(Transcript().back(), kPrefix + AdvertMessage(n, 0, "Zed")) << n;
  }
}

TEST_F(ProtectionTest, AnUnreadableNameIsAdvertisedAsEmpty) {
  client.OpenChatRoom();
  Adverts(60, Choosing(7, 7));  // not signed on
  client.SignOn("Zed");
  client.SetFrameTitle("America Online");
  Adverts(60, Choosing(7, 7));
  EXPECT_EQ(Transcript(), (Lines{kBanner, kPrefix + "Protecting ", kBanner, kPrefix + "Protecting "}));
}

TEST_F(ProtectionTest, WithoutAChatRoomTheCounterStillEmptiesEveryMinute) {
  Adverts(60, Choosing(1, 7));
  EXPECT_TRUE(list3.empty());
  Adverts(61, Choosing(1, 7));
  EXPECT_EQ(list3.size(), 1u);
  EXPECT_EQ(Count(practice::kChatLine), 0u);
}

TEST_F(ProtectionTest, TheAdvertiserGoesOnPastEveryFailingStep) {
  client.SignOn("Zed");
  client.OpenChatRoom();
  FailingWindowSystem failing{windows};
  failing.failScreenNameRead = true;
  failing.failLine = kBanner;
  ClientKit failingKit{failing};

  for (int i = 0; i < 60; ++i) AdvertTick(failingKit, list3, list1, Choosing(7, 7));

  EXPECT_EQ(Transcript(), Lines{kPrefix + "Protecting "});
  EXPECT_TRUE(list3.empty());
}

// --- Idle bot ---

TEST_F(ProtectionTest, TheIdlePromptsOkIsPressedOnEveryTickWhileItStays) {
  client.ClearEvents();
  IdleTick(kit);
  EXPECT_TRUE(ActedOn().empty()) << "nothing open: nothing happens";

  // A prompt that the client is slow to take down.
  HWND stubborn = client.AddTopLevel("_AOL_Palette", "America Online Timer");
  client.AddChild(stubborn, "_AOL_Static", "You have been idle.");
  HWND ok = client.AddChild(stubborn, "_AOL_Button", "OK");
  for (int tick = 0; tick < 3; ++tick) IdleTick(kit);
  const practice::RecordedMessage down{WM_KEYDOWN, VK_SPACE, 0, ""};
  const practice::RecordedMessage up{WM_KEYUP, VK_SPACE, 0, ""};
  EXPECT_EQ(client.MessagesOf(ok), (std::vector{down, up, down, up, down, up}));
  client.Destroy(stubborn);

  HWND prompt = client.RaiseIdlePrompt();
  IdleTick(kit);
  EXPECT_FALSE(IsWindow(prompt));
}

TEST_F(ProtectionTest, TheIdleBotLeavesFavoritePlacesAndFileTransfersAndDismissesOtherModals) {
  struct Case {
    std::string title;
    std::vector<std::string> children;
    bool exempt;
  };
  const Case cases[] = {
      {"Favorites", {"Favorite Places"}, true},
      {"Favorites", {"FAVORITE PLACES of mine"}, true},
      {"Transfer", {"File Transfer - 2 of 5"}, true},
      {"Transfer", {"File Transfer "}, true},
      {"Transfer", {"Receiving", "file transfer x"}, true},
      {"Transfer", {"File Transfer"}, false},
      {"File Transfer - 2 of 5", {"Receiving"}, false},
      {"Notice", {"Your mail has been sent."}, false},
      {"Notice", {}, false},
  };
  for (const Case& c : cases) {
    client.ClearEvents();
    HWND modal = client.RaiseModal(c.title, c.children, 2);
    IdleTick(kit);
    if (c.exempt) {
      EXPECT_EQ(Count(practice::kPressed), 0u) << c.title;
      EXPECT_TRUE(IsWindow(modal)) << c.title;
    } else {
      const std::vector<ClientEvent> presses = client.EventsOfKind(practice::kPressed);
      ASSERT_EQ(presses.size(), 1u) << c.title;
      EXPECT_EQ(presses[0].detail, "OK") << "the first button, for " << c.title;
      EXPECT_FALSE(IsWindow(modal)) << c.title;
    }
    client.Destroy(modal);
  }
}

TEST_F(ProtectionTest, AModalIsPressedOnEveryTickWhileItStaysAndOneWithoutButtonsNever) {
  HWND bare = client.RaiseModal("Notice", {"Nothing to press"}, 0);
  IdleTick(kit);
  EXPECT_EQ(Count(practice::kPressed), 0u);
  client.Destroy(bare);

  HWND stubborn = client.AddTopLevel("_AOL_Modal", "Stuck");
  client.AddChild(stubborn, "_AOL_Button", "Retry");
  for (int tick = 0; tick < 3; ++tick) IdleTick(kit);
  EXPECT_EQ(Count(practice::kPressed), 3u);
}

TEST_F(ProtectionTest, ToggleIdleBotChangesTheMarkAndTheTimerTogether) {
  client.SignOn("Zed");
  ToggleIdleBot(kit, idlebot, timer3);
  EXPECT_FALSE(idlebot.Checked());
  EXPECT_FALSE(timer3.Enabled());
  ToggleIdleBot(kit, idlebot, timer3);
  EXPECT_TRUE(idlebot.Checked());
  EXPECT_TRUE(timer3.Enabled());
}

// --- Ignore list ---

TEST_F(ProtectionTest, EnterAddsTheTextBoxesNameEvenWhenEmptyOrListedAlready) {
  text1.SetText("Bob");
  AddIgnoreName('b', text1, list1);
  EXPECT_EQ(list1.Count(), 0);
  EXPECT_EQ(text1.Text(), "Bob");
  AddIgnoreName(13, text1, list1);
  EXPECT_EQ(text1.Text(), "");
  AddIgnoreName(13, text1, list1);
  text1.SetText("Bob ");
  AddIgnoreName(13, text1, list1);
  text1.SetText("Bob");
  AddIgnoreName(13, text1, list1);
  EXPECT_EQ(Items(list1), (Lines{"Bob", "", "Bob ", "Bob"}));
}

// Letter case does not tell names apart; blanks do.
TEST_F(ProtectionTest, IgnoreTickClosesImsOfListedNamesInAnyLetterCase) {
  struct Case {
    std::string listed;
    std::string sender;
    bool closed;
  };
  const Case cases[] = {
      {"BOB", "Bob", true},   {"bob", "BOB", true}, {"bob ", "bob", false}, {"bob", "bob ", false},
      {" bob", "bob", false}, {"", "", true},       {"", "bob", false},     {"bo", "bob", false},
  };
  for (const Case& c : cases) {
    list1.Clear();
    list1.Append("someone else");
    list1.Append(c.listed);
    HWND im = client.DeliverIm(c.sender, "hi");
    IgnoreTick(kit, list1);
    EXPECT_EQ(!IsWindow(im), c.closed) << "listed '" << c.listed << "', sender '" << c.sender << "'";
    client.Destroy(im);
  }
}

TEST_F(ProtectionTest, IgnoreTickAsksEveryTickWhileTheImStaysAndSelectsTheLastName) {
  for (const char* name : {"amy", "BOB", "cy", "bob"}) list1.Append(name);
  IgnoreTick(kit, list1);
  EXPECT_EQ(list1.Selected(), -1) << "no IM open: the list is not walked";

  HWND im = client.DeliverIm("Bob", "hi");
  swallowedCloseRequests = 0;
  client.RunOnClientThread([&] {
    imProcBeforeSwallowing = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(im, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SwallowCloseRequests)));
  });
  for (int tick = 0; tick < 3; ++tick) IgnoreTick(kit, list1);
  EXPECT_EQ(swallowedCloseRequests, 6) << "one request per listing of the name, on every tick";
  EXPECT_EQ(list1.Selected(), 3);
  EXPECT_EQ(Count(practice::kTextDestroyed), 0u) << "the IM itself is asked to close, not its text";
}

TEST_F(ProtectionTest, StartIsRefusedOnAnEmptyListAndOtherwiseSwitchesTheWatch) {
  forms::Button3D startStop{form, {120, 120, 855, 375}, "Start", {}, 0x00FFFFFF};
  forms::Timer watch{form, 1, false, [] {}};
  {
    kit::BoxAnswerer answerer;
    ToggleIgnore(list1, startStop, watch);
    const std::vector<kit::Box> boxes = answerer.Seen();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Add some names to ignore first!");
    EXPECT_EQ(boxes[0].title, ApplicationTitle);
    EXPECT_FALSE(boxes[0].hasIcon);
    EXPECT_EQ(boxes[0].buttons, Lines{"OK"});
  }
  EXPECT_EQ(startStop.Caption(), "Start");
  EXPECT_FALSE(watch.Enabled());

  list1.Append("bob");
  ToggleIgnore(list1, startStop, watch);
  EXPECT_EQ(startStop.Caption(), "Stop");
  EXPECT_TRUE(watch.Enabled());
  ToggleIgnore(list1, startStop, watch);
  EXPECT_EQ(startStop.Caption(), "Start");
  EXPECT_FALSE(watch.Enabled());
}

TEST_F(ProtectionTest, ClearWhileRunningKeepsTheWatchGoingWithNothingToIgnore) {
  forms::Button3D startStop{form, {120, 120, 855, 375}, "Start", {}, 0x00FFFFFF};
  forms::Timer watch{form, 1, false, [] {}};
  list1.Append("bob");
  ToggleIgnore(list1, startStop, watch);

  ClearIgnoreList(list1);
  EXPECT_EQ(list1.Count(), 0);
  EXPECT_EQ(startStop.Caption(), "Stop");
  EXPECT_TRUE(watch.Enabled());
  HWND im = client.DeliverIm("bob", "hi");
  IgnoreTick(kit, list1);
  EXPECT_TRUE(IsWindow(im));

  {
    kit::BoxAnswerer answerer;
    ToggleIgnore(list1, startStop, watch);
    EXPECT_EQ(answerer.Seen().size(), 1u) << "Stop is refused on the empty list";
  }
  EXPECT_EQ(startStop.Caption(), "Stop");
  EXPECT_TRUE(watch.Enabled());

  list1.Append("Bob");
  IgnoreTick(kit, list1);
  EXPECT_FALSE(IsWindow(im));
}

// --- IM switch and Upchat ---

TEST_F(ProtectionTest, TheImSwitchSendsOneImToTheCommandAndConfirmsTheNotice) {
  client.SignOn("Zed");
  struct Case {
    std::function<void(ClientKit&)> handler;
    std::string recipient;
  };
  const Case cases[] = {{ImsOff, "$im_off"}, {ImsOn, "$im_on"}};
  for (const Case& c : cases) {
    client.ClearEvents();
    c.handler(kit);

    const std::vector<ClientEvent> sent = client.EventsOfKind(practice::kImSent);
    ASSERT_EQ(sent.size(), 1u) << c.recipient;
    EXPECT_EQ(sent[0].detail, c.recipient + "\tThis anti kicks ass!");
    const std::vector<ClientEvent> presses = client.EventsOfKind(practice::kPressed);
    ASSERT_EQ(presses.size(), 1u) << c.recipient;
    EXPECT_EQ(presses[0].detail, "OK");
    EXPECT_GT(presses[0].micros, sent[0].micros) << "the notice is confirmed after the send";
    EXPECT_EQ(FindWindowA("#32770", "America Online"), nullptr) << "the notice is gone";
    EXPECT_EQ(kit.ChildWithCaption(client.MdiArea(), "Send Instant Message"), nullptr) << "the send window is closed";
  }
}

TEST_F(ProtectionTest, TheImSwitchGivesUpWhenTheClientNeverAnswers) {
  client.SignOn("Zed");
  client.SetAnswerImSwitch(false);
  ClientKit impatientKit{windows, {.timeout = 200ms}};

  ImsOff(impatientKit);

  EXPECT_EQ(Count(practice::kImSent), 1u);
  EXPECT_EQ(Count(practice::kPressed), 0u);
}

TEST_F(ProtectionTest, UpchatHidesTheModalAndAsksFocusForTheFrameThenShowsItAgain) {
  client.SignOn("Zed");
  HWND transfer = client.RaiseModal("File Transfer", {"File Transfer - 30%"});
  FocusRecorder focus{windows};
  ClientKit focusKit{focus};
  client.ClearEvents();

  UpchatOn(focusKit);
  EXPECT_FALSE(IsWindowVisible(transfer));
  EXPECT_EQ(KindsFor(transfer, "File Transfer"), (Lines{practice::kMinimised, practice::kHidden}));
  EXPECT_EQ(focus.asked, std::vector{client.Frame()});

  client.ClearEvents();
  UpchatOff(focusKit);
  EXPECT_TRUE(IsWindowVisible(transfer));
  EXPECT_FALSE(IsIconic(transfer));
  EXPECT_EQ(Count(practice::kShown), 1u);

  client.ClearEvents();
  UpchatOff(focusKit);
  EXPECT_TRUE(ActedOn().empty()) << "a second Off changes nothing";
  EXPECT_EQ(focus.asked.size(), 1u) << "only On asks for the focus";
}

TEST_F(ProtectionTest, UpchatWithoutAModalOnlyAsksFocusForTheFrame) {
  client.SignOn("Zed");
  FocusRecorder focus{windows};
  ClientKit focusKit{focus};
  client.ClearEvents();
  UpchatOn(focusKit);
  UpchatOff(focusKit);
  EXPECT_TRUE(ActedOn().empty());
  EXPECT_EQ(focus.asked, std::vector{client.Frame()});
}

}  // namespace
}  // namespace protection
