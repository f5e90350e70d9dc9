// The whole product as a member meets it: the practice client plays the service in a process
// of its own, the program runs as it ships, and each test drives the program through its own
// windows and reads the client's side of what happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "practice_client/practice_client.h"
#include "testing/expected_texts.h"
#include "testing/harness.h"
#include "testing/test_settings.h"

using namespace std::string_literals;
using namespace std::chrono_literals;
using testkit::CobaltDoru;
using testkit::EventLine;
using testkit::ImCaption;
using testkit::IsRetortTo;
using testkit::kBanner;
using testkit::kGuardBanner;
using testkit::kNotice;
using testkit::kPrefix;
using testkit::kStartupLine;
using testkit::PuntKind;
using testkit::ScriptedClient;

namespace {

const std::string kApplicationTitle(testkit::kApplicationTitle);
const std::string kSiteSignature(testkit::kSiteSignature);

// Long enough for a hundred guard ticks: what has not happened by then is not going to.
constexpr auto kQuietSpell = 500ms;
// The first advertisement comes on the 60th tick of a one-second timer.
constexpr auto kAdvertPatience = 100s;

class Product : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(client.frame(), nullptr) << client.StartFailure(); }

  void SignOnInRoom(const std::string& name = "Bob") {
    client.Do("signon " + name);
    client.Do("room open");
  }

  // The member signed on and in a chat room, the program started and past its splash.
  void StartSignedOnInRoom(const std::string& name = "Bob", const std::string& exe = testkit::ProgramExe()) {
    SignOnInRoom(name);
    StartPastSplash(exe);
  }

  void StartPastSplash(const std::string& exe = testkit::ProgramExe()) {
    program.emplace(exe);
    ASSERT_TRUE(program->PassSplash()) << "no notice after the splash";
    ASSERT_NE(program->MainWindow(), nullptr);
  }

  void Activate() {
    const std::size_t before = client.ChatLines().size();
    program->ClickButton("Activate");
    ASSERT_TRUE(client.WaitForEvents("chat-line", before + 2));
    ASSERT_TRUE(testkit::WaitUntil([&] { return program->GuardButtonCaption() == "Deactivate"; }));
  }

  std::vector<std::string> ChatLinesFrom(std::size_t first) const {
    const std::vector<std::string> lines = client.ChatLines();
    return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(first, lines.size())), lines.end()};
  }

  std::size_t CountOf(std::string_view kind, const std::string& detail) const {
    return std::ranges::count(client.EventsOfKind(kind), detail, &EventLine::detail);
  }

  // The window that a client command opened, as the script told: read, or gone already (the idle
  // bot may close a box before the client reads its caption).
  HWND Opened(const std::string& command) {
    const std::size_t before = client.Events().size();
    client.Do(command);
    const std::vector<EventLine> after = client.Events();
    for (std::size_t line = after.size(); line > before; --line) {
      const EventLine& event = after[line - 1];
      if (event.kind == "opened" || event.kind == "opened-gone") return reinterpret_cast<HWND>(event.window);
    }
    return nullptr;
  }

  // The member closes the IM that came last.
  void CloseLastIm() {
    const std::vector<EventLine> opened = client.EventsOfKind("im-opened");
    if (opened.empty()) return;
    client.Do("close " + practice::script::WindowWord(opened.back().window));
  }

  // Lets the program's timers run for a while, then the client has seen all it will of it.
  void QuietSpell() {
    std::this_thread::sleep_for(kQuietSpell);
    client.Sync();
  }

  ScriptedClient client;
  std::optional<CobaltDoru> program;
};

// --- Start-up and splash ---

TEST_F(Product, StartupLinesComeBeforeTheSplashAndTheMainWindowAfterTheNotice) {
  SignOnInRoom();
  program.emplace();
  const HWND splash = program->WaitForSplash();
  const std::int64_t splashSeen = practice::PracticeClient::NowMicros();
  ASSERT_NE(splash, nullptr);

  ASSERT_TRUE(client.WaitForEvents("chat-line", 2));
  const std::vector<EventLine> lines = client.EventsOfKind("chat-line");
  EXPECT_EQ(lines[0].detail, kBanner);
  EXPECT_EQ(lines[1].detail, kStartupLine);
  EXPECT_LT(lines[1].micros, splashSeen) << "the start-up lines go out before the splash shows";
  QuietSpell();
  EXPECT_EQ(program->MainWindow(), nullptr) << "the main window stays hidden while the splash is up";

  const std::optional<testkit::Box> notice = program->PassSplash();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->text, kNotice);
  EXPECT_EQ(notice->title, kApplicationTitle);
  const HWND main = program->MainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(testkit::IsShown(splash));
  EXPECT_TRUE(GetWindowLongPtrA(main, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(program->GuardButtonCaption(), "Activate");
  EXPECT_TRUE(program->DeniedNames().empty());
  EXPECT_TRUE(testkit::WaitUntil([&] { return program->DeniedCount() == "0"; }));
  EXPECT_EQ(client.ChatLines().size(), 2u);
}

TEST(StartupWithoutClient, TheSplashAndTheMainWindowComeAllTheSame) {
  CobaltDoru program;
  ASSERT_NE(program.WaitForSplash(), nullptr);
  const std::optional<testkit::Box> notice = program.PassSplash();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->text, kNotice);
  EXPECT_NE(program.MainWindow(), nullptr);
}

// --- The guard, switched from the main window ---

TEST_F(Product, ActivationAnnouncesTheMemberAndDeactivationIsSilent) {
  StartSignedOnInRoom("Bob");
  const std::size_t startup = client.ChatLines().size();
  ASSERT_NO_FATAL_FAILURE(Activate());
  EXPECT_EQ(ChatLinesFrom(startup), (std::vector{kGuardBanner, kPrefix + "Protecting Bob"}));

  program->ClickButton("Deactivate");
  ASSERT_TRUE(testkit::WaitUntil([&] { return program->GuardButtonCaption() == "Activate"; }));
  client.Do("example spaced Punter");
  QuietSpell();
  EXPECT_TRUE(client.EventsOfKind("text-destroyed").empty()) << "an inactive guard leaves punts alone";
  EXPECT_EQ(client.ChatLines().size(), startup + 2) << "deactivation posts nothing";

  // With one space in the frame's title the name cannot be read; the guard starts all the same.
  client.Do("frame-title America Online");
  const std::size_t beforeSecond = client.ChatLines().size();
  ASSERT_NO_FATAL_FAILURE(Activate());
  ASSERT_TRUE(client.WaitForEvents("text-destroyed", 1)) << "the reactivated guard kills the waiting punt";
  ASSERT_TRUE(client.WaitForEvents("chat-line", beforeSecond + 4));
  const std::vector<std::string> lines = ChatLinesFrom(beforeSecond);
  EXPECT_EQ(lines[0], kGuardBanner);
  EXPECT_EQ(lines[1], kPrefix + "Protecting ");
  EXPECT_EQ(lines[2], kGuardBanner);
  EXPECT_TRUE(IsRetortTo(lines[3], "Punter", PuntKind::Error)) << lines[3];
}

TEST_F(Product, PuntsAreKilledMinimisedDeniedAndAnswered) {
  struct Punt {
    std::string command, sender, caption;
    PuntKind kind;
  };
  // The spaced form first: while an IM of the other form is open, even a dead one, the guard reads that one.
  const Punt punts[] = {
      {"im-spaced Epsilon hi there", "Epsilon", "  Instant Message From: Epsilon", PuntKind::Error},
      {"example spaced Alpha", "Alpha", ImCaption("Alpha"), PuntKind::Error},
      {"example chr13 Beta", "Beta", ImCaption("Beta"), PuntKind::Error},
      {"example signature Gamma", "Gamma", ImCaption("Gamma"), PuntKind::Signature},
      {"im Delta visit " + kSiteSignature + " today", "Delta", ImCaption("Delta"), PuntKind::Signature},
  };
  StartSignedOnInRoom();
  ASSERT_NO_FATAL_FAILURE(Activate());

  std::vector<std::string> denied;
  for (const Punt& punt : punts) {
    SCOPED_TRACE(punt.command);
    const std::size_t linesBefore = client.ChatLines().size();
    client.Do(punt.command);
    const auto killed =
        client.WaitForEvent([&](const EventLine& e) { return e.kind == "text-destroyed" && e.detail == punt.caption; });
    const auto minimised =
        client.WaitForEvent([&](const EventLine& e) { return e.kind == "minimised" && e.detail == punt.caption; });
    ASSERT_TRUE(killed && minimised);
    EXPECT_LE(killed->micros, minimised->micros) << "the text goes before the window is minimised";
    ASSERT_TRUE(client.WaitForEvents("chat-line", linesBefore + 2));
    const std::vector<std::string> lines = ChatLinesFrom(linesBefore);
    EXPECT_EQ(lines[0], kGuardBanner);
    EXPECT_TRUE(IsRetortTo(lines[1], punt.sender, punt.kind)) << lines[1];
    denied.push_back(punt.sender);
    EXPECT_EQ(program->DeniedNames(), denied);
    const std::string count = std::to_string(denied.size());
    EXPECT_TRUE(testkit::WaitUntil([&] { return program->DeniedCount() == count; })) << program->DeniedCount();
  }
}

TEST_F(Product, ASenderDeniedBeforeIsKilledAgainButNotListedOrAnswered) {
  StartSignedOnInRoom();
  ASSERT_NO_FATAL_FAILURE(Activate());
  client.Do("example spaced Punter");
  ASSERT_TRUE(client.WaitForEvents("chat-line", 6));

  client.Do("example spaced PUNTER");
  client.Do("im \\x20punter\\x20 hello again");
  ASSERT_TRUE(client.WaitForEvents("text-destroyed", 3));
  ASSERT_TRUE(client.WaitForEvents("minimised", 3));
  EXPECT_EQ(CountOf("minimised", ImCaption("PUNTER")), 1u);
  EXPECT_EQ(CountOf("minimised", ImCaption(" punter ")), 1u);
  QuietSpell();
  EXPECT_EQ(client.ChatLines().size(), 6u);
  EXPECT_EQ(program->DeniedNames(), std::vector<std::string>{"Punter"});
  EXPECT_EQ(program->DeniedCount(), "1");
}

TEST_F(Product, MessagesThatAreNoPuntsAreLeftAlone) {
  StartSignedOnInRoom();
  ASSERT_NO_FATAL_FAILURE(Activate());
  const std::size_t linesBefore = client.ChatLines().size();
  const char* harmless[] = {
      "example plain Friend",      // one word
      "im Empty",                  // no text at all
      "im Breaker one\\rtwo",      // a real carriage return is not the text Chr(13)
      "im Shouter CHR(13)",        // the patterns keep their letter case
      "im Signer WWW.PUNTERPAGE",  // so does the site's address
  };
  // One at a time: an IM that opens while another is up can mix the two in one guard tick.
  for (const char* command : harmless) {
    client.Do(command);
    QuietSpell();
    CloseLastIm();
  }
  EXPECT_TRUE(client.EventsOfKind("text-destroyed").empty());
  EXPECT_TRUE(client.EventsOfKind("minimised").empty());
  EXPECT_EQ(client.ChatLines().size(), linesBefore);
  EXPECT_TRUE(program->DeniedNames().empty());

  client.Do("example spaced Punter");
  ASSERT_TRUE(client.WaitForEvents("text-destroyed", 1)) << "the guard was running all along";
  EXPECT_EQ(client.EventsOfKind("text-destroyed")[0].detail, ImCaption("Punter"));
}

// --- Sign-on ---

TEST_F(Product, EveryActionAsksForSignOnWhileSignedOff) {
  client.Do("room open");
  StartPastSplash();
  const std::vector<std::vector<std::string>> menuItems = {{"Ignore Bot"},    {"Idle Bot"},  {"Upchat", "On"},
                                                           {"Upchat", "Off"}, {"IMs", "On"}, {"IMs", "Off"}};
  const auto expectSignOnBox = [&](const std::string& what) {
    const std::optional<testkit::Box> box = testkit::AnswerNextBox({.processId = program->processId()});
    ASSERT_TRUE(box) << what;
    EXPECT_EQ(box->title, "Online") << what;
    EXPECT_EQ(box->text, "Please sign on before using this feature.") << what;
  };
  for (const char* button : {"Activate", "Manual"}) {
    program->ClickButton(button);
    expectSignOnBox(button);
  }
  for (const auto& item : menuItems) {
    ASSERT_TRUE(program->ChooseImMenuItem(item)) << item.back();
    expectSignOnBox(item.front() + " " + item.back());
  }
  QuietSpell();
  EXPECT_EQ(program->GuardButtonCaption(), "Activate");
  EXPECT_EQ(program->IgnoreWindow(), nullptr);
  EXPECT_TRUE(client.EventsOfKind("menu-command").empty());
  EXPECT_TRUE(client.EventsOfKind("im-sent").empty());
  EXPECT_EQ(client.ChatLines().size(), 2u) << "only the start-up lines";
}

TEST_F(Product, AnActiveGuardCannotBeStoppedWhileSignedOffAndKeepsGuarding) {
  StartSignedOnInRoom();
  ASSERT_NO_FATAL_FAILURE(Activate());
  client.Do("signoff");
  program->ClickButton("Deactivate");
  const std::optional<testkit::Box> box = testkit::AnswerNextBox({.processId = program->processId()});
  ASSERT_TRUE(box);
  EXPECT_EQ(box->title, "Online");
  EXPECT_EQ(program->GuardButtonCaption(), "Deactivate");
  client.Do("example spaced Punter");
  EXPECT_TRUE(client.WaitForEvents("text-destroyed", 1));
}

// --- Manual kill ---

TEST_F(Product, ManualKillsTheOpenImsTextAndNothingElse) {
  StartSignedOnInRoom();
  program->ClickButton("Manual");  // no IM open: nothing happens
  QuietSpell();

  const auto expectManualKill = [&](const std::string& sender, std::size_t kills) {
    const std::size_t linesBefore = client.ChatLines().size();
    client.Do("example plain " + sender);
    program->ClickButton("Manual");
    ASSERT_TRUE(client.WaitForEvents("text-destroyed", kills)) << sender;
    EXPECT_EQ(client.EventsOfKind("text-destroyed").back().detail, ImCaption(sender));
    QuietSpell();
    EXPECT_TRUE(client.EventsOfKind("minimised").empty()) << sender;
    EXPECT_TRUE(client.EventsOfKind("closed").empty()) << sender;
    EXPECT_EQ(client.ChatLines().size(), linesBefore) << sender;
    EXPECT_TRUE(program->DeniedNames().empty()) << sender;
  };
  expectManualKill("Inactive", 1);
  ASSERT_NO_FATAL_FAILURE(Activate());
  expectManualKill("Active", 2);
}

// --- Chat advertiser: the one slow test, a minute of real time ---

TEST_F(Product, TheAdvertisementComesAfterAMinuteWithTheBannerFirst) {
  SignOnInRoom();
  program.emplace();  // the timers run while the splash is up
  ASSERT_TRUE(client.WaitForEvents("chat-line", 2));
  const std::int64_t startupAt = client.EventsOfKind("chat-line")[1].micros;

  ASSERT_TRUE(client.WaitForEvents("chat-line", 4, kAdvertPatience));
  const std::vector<EventLine> lines = client.EventsOfKind("chat-line");
  EXPECT_GT(lines[2].micros - startupAt, 50'000'000) << "nothing goes out before the 60th tick";
  EXPECT_EQ(lines[2].detail, kBanner);
  std::vector<std::string> messages = testkit::kFixedAdvertisements;
  messages.insert(messages.end(), {"0 have been denied!", "Protecting Bob"});
  EXPECT_TRUE(std::ranges::any_of(messages, [&](const std::string& m) { return lines[3].detail == kPrefix + m; }))
      << lines[3].detail;
}

// --- Idle bot ---

TEST_F(Product, TheIdleBotAnswersThePromptAndStrayModalsButNotTransfersOrFavorites) {
  StartSignedOnInRoom();
  const HWND stray = Opened("modal Download Now?");
  const HWND prompt = Opened("idle-prompt");
  ASSERT_TRUE(stray && prompt);
  EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindow(stray); })) << "a stray modal is dismissed";
  EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindow(prompt); })) << "the idle prompt is answered";

  const HWND transfer = Opened("file-transfer");
  const HWND favorites = Opened("favorites");
  QuietSpell();
  EXPECT_TRUE(IsWindow(transfer) && IsWindow(favorites)) << "file transfers and Favorite Places stay";

  ASSERT_TRUE(program->ChooseImMenuItem({"Idle Bot"}));
  const HWND ignored = Opened("idle-prompt");
  QuietSpell();
  EXPECT_TRUE(IsWindow(ignored)) << "the idle bot is off";
  ASSERT_TRUE(program->ChooseImMenuItem({"Idle Bot"}));
  EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindow(ignored); })) << "the idle bot is on again";
}

// --- Ignore list ---

TEST_F(Product, TheIgnoreListClosesImsFromListedNamesWhileItsWatchRuns) {
  StartSignedOnInRoom();
  ASSERT_TRUE(program->ChooseImMenuItem({"Ignore Bot"}));
  const HWND ignore = testkit::WaitForTopLevel(program->processId(), "", CobaltDoru::kIgnoreCaption);
  ASSERT_NE(ignore, nullptr);
  EXPECT_TRUE(GetWindowLongPtrA(ignore, GWL_EXSTYLE) & WS_EX_TOPMOST);

  testkit::Click(program->Control(ignore, "Start"));
  const std::optional<testkit::Box> refusal = testkit::AnswerNextBox({.processId = program->processId()});
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->text, "Add some names to ignore first!");
  EXPECT_EQ(refusal->title, kApplicationTitle);
  EXPECT_NE(program->Control(ignore, "Start"), nullptr);

  for (const char* typed : {"PEST", "Pal ", "ABCDEFGHIJK"}) ASSERT_TRUE(program->AddIgnoreName(typed)) << typed;
  const std::vector<std::string> names = {"PEST", "Pal ", "ABCDEFGHIJ"};
  ASSERT_EQ(program->IgnoreNames(), names) << "names as typed, ten characters at most";
  testkit::Click(program->Control(ignore, "Start"));
  ASSERT_TRUE(testkit::WaitUntil([&] { return program->Control(ignore, "Stop") != nullptr; }));

  client.Do("im Pest hello");
  EXPECT_TRUE(
      client.WaitForEvent([](const EventLine& e) { return e.kind == "closed" && e.detail == ImCaption("Pest"); }));
  client.Do("im Pal hello");
  client.Do("im Friend hello");
  QuietSpell();
  EXPECT_EQ(client.EventsOfKind("closed").size(), 1u) << "\"Pal \" is not Pal, and Friend is not listed";

  ASSERT_TRUE(program->ChooseImMenuItem({"Ignore Bot"}));
  EXPECT_EQ(testkit::WaitForTopLevel(program->processId(), "", CobaltDoru::kIgnoreCaption), ignore);
  EXPECT_EQ(program->IgnoreNames(), names) << "the same window, its list kept";

  testkit::Click(program->Control(ignore, "Clear"));
  ASSERT_TRUE(testkit::WaitUntil([&] { return program->IgnoreNames().empty(); }));
  EXPECT_NE(program->Control(ignore, "Stop"), nullptr) << "clearing leaves the watch running";
  client.Do("im PEST hello again");
  QuietSpell();
  EXPECT_EQ(client.EventsOfKind("closed").size(), 1u);
  testkit::Click(program->Control(ignore, "Stop"));
  ASSERT_TRUE(testkit::AnswerNextBox({.processId = program->processId()}));
  EXPECT_NE(program->Control(ignore, "Stop"), nullptr) << "an emptied list cannot be stopped";
}

// --- IM switch and Upchat ---

TEST_F(Product, TheImSwitchSendsTheServiceCommandAndConfirmsTheNotice) {
  StartSignedOnInRoom();
  const std::pair<const char*, const char*> switches[] = {{"Off", "$im_off"}, {"On", "$im_on"}};
  std::size_t round = 0;
  for (const auto& [item, recipient] : switches) {
    SCOPED_TRACE(item);
    ++round;
    // The member has opened the send window already. Under Wine the menus of another process
    // cannot be read, so there the program's menu command finds nothing and it fills this window.
    client.Do("send-im-window");
    const std::size_t presses = client.EventsOfKind("pressed").size();
    ASSERT_TRUE(program->ChooseImMenuItem({"IMs", item}));
    ASSERT_TRUE(client.WaitForEvents("im-sent", round));
    EXPECT_EQ(client.EventsOfKind("im-sent").back().detail, recipient + "\tThis anti kicks ass!"s);
    EXPECT_TRUE(testkit::WaitUntil([&] { return CountOf("closed", "Send Instant Message") == round; }))
        << "the send window is closed";
    ASSERT_TRUE(testkit::WaitUntil([&] { return client.EventsOfKind("pressed").size() > presses; }));
    EXPECT_EQ(client.EventsOfKind("pressed").back().detail, "OK") << "the notice is confirmed";
    EXPECT_TRUE(testkit::WaitUntil([&] { return FindWindowA("#32770", "America Online") == nullptr; }));
  }
}

TEST_F(Product, TheProgramKeepsGuardingWhileItWaitsForANoticeThatNeverComes) {
  StartSignedOnInRoom();
  ASSERT_NO_FATAL_FAILURE(Activate());
  client.Do("answer-switch off");
  client.Do("send-im-window");
  ASSERT_TRUE(program->ChooseImMenuItem({"IMs", "Off"}));
  ASSERT_TRUE(client.WaitForEvents("im-sent", 1));
  client.Do("example spaced Punter");
  EXPECT_TRUE(client.WaitForEvents("text-destroyed", 1));
  EXPECT_TRUE(client.WaitForEvents("chat-line", 6));
}

// The program whose waits for the client end in seconds, so that a test can wait them out.
class ShortWaits : public Product {
 protected:
  void SetUp() override {
    Product::SetUp();
    StartSignedOnInRoom("Bob", testkit::ShortWaitsProgramExe());
  }

  // The one box the program shows once its wait has run out.
  std::optional<testkit::Box> FailureBox() {
    return testkit::AnswerNextBox({.processId = program->processId()}, testkit::kShortClientWait + testkit::kPatience);
  }
};

TEST_F(ShortWaits, AnImSwitchWithoutTheSendWindowSaysSoAndConfirmsNoNotice) {
  // A notice of the client's own, which the switch has not caused.
  client.Do("notice");
  ASSERT_TRUE(program->ChooseImMenuItem({"IMs", "Off"}));
  const std::optional<testkit::Box> box = FailureBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text,
            "IMs were not switched off: the client's Send Instant Message window did not open, so no IM was sent to "
            "$im_off.");
  EXPECT_EQ(box->title, kApplicationTitle);
  QuietSpell();
  EXPECT_TRUE(client.EventsOfKind("im-sent").empty());
  EXPECT_TRUE(client.EventsOfKind("pressed").empty()) << "the client's own notice was confirmed";
  EXPECT_NE(FindWindowA("#32770", "America Online"), nullptr);
  EXPECT_FALSE(testkit::AnswerNextBox({.processId = program->processId()}, kQuietSpell)) << "a second box";
}

TEST_F(ShortWaits, AnImSwitchWhoseNoticeNeverComesSaysSo) {
  client.Do("answer-switch off");
  client.Do("send-im-window");
  ASSERT_TRUE(program->ChooseImMenuItem({"IMs", "On"}));
  ASSERT_TRUE(client.WaitForEvents("im-sent", 1));
  const std::optional<testkit::Box> box = FailureBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text,
            "IMs may not have been switched on: the IM to $im_on was sent, but the client's notice did not come.");
  QuietSpell();
  EXPECT_TRUE(client.EventsOfKind("pressed").empty());
  EXPECT_TRUE(ChatLinesFrom(2).empty()) << "nothing is posted";
}

TEST_F(Product, UpchatHidesTheFileTransferAndShowsItAgain) {
  StartSignedOnInRoom();
  const HWND transfer = Opened("file-transfer");
  ASSERT_NE(transfer, nullptr);
  const auto kindsOfTransfer = [&] {
    std::vector<std::string> kinds;
    for (const EventLine& e : client.Events()) {
      if (reinterpret_cast<HWND>(e.window) == transfer && e.kind != "opened") kinds.push_back(e.kind);
    }
    return kinds;
  };

  const std::size_t focusBefore = client.EventsOfKind("focus").size();
  ASSERT_TRUE(program->ChooseImMenuItem({"Upchat", "On"}));
  EXPECT_TRUE(client.WaitForEvents("focus", focusBefore + 1)) << "the keyboard focus goes to the client's frame";
  EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindowVisible(transfer); }));
  EXPECT_EQ(kindsOfTransfer(), (std::vector<std::string>{"minimised", "hidden"}));

  ASSERT_TRUE(program->ChooseImMenuItem({"Upchat", "Off"}));
  EXPECT_TRUE(testkit::WaitUntil([&] { return IsWindowVisible(transfer) && !IsIconic(transfer); }));
  EXPECT_TRUE(IsWindow(transfer));
}

}  // namespace
