// practice_client.exe in script mode, as the tests, benchmarks and the tour drive it: commands
// down a pipe or from a file, event lines back as they happen.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/harness.h"

using namespace std::string_literals;
using namespace std::chrono_literals;
using testkit::EventLine;
using testkit::ScriptedClient;

namespace {

std::vector<std::string> Details(const std::vector<EventLine>& events) {
  std::vector<std::string> details;
  for (const EventLine& event : events) details.push_back(event.detail);
  return details;
}

std::string WelcomeCaption(HWND frame) {
  const HWND area = FindWindowExA(frame, nullptr, "MDIClient", nullptr);
  for (const HWND child : testkit::Descendants(area)) {
    if (testkit::WindowText(child).starts_with("Welcome, ")) return testkit::WindowText(child);
  }
  return {};
}

TEST(ClientScript, BurstDeliversNImsFromMSendersKeepingItsPace) {
  ScriptedClient client;
  ASSERT_NE(client.frame(), nullptr);
  client.Do("burst 7 3 20 hello there");
  ASSERT_TRUE(client.WaitForEvents("im-opened", 7));
  const std::vector<EventLine> opened = client.EventsOfKind("im-opened");
  std::vector<std::string> expected;
  for (const char* sender : {"1", "2", "3", "1", "2", "3", "1"})
    expected.push_back(">Instant Message From: Sender"s + sender);
  EXPECT_EQ(Details(opened), expected);
  // Six pauses of 20 ms lie between the first and the last; the first IM's own making may eat into one.
  EXPECT_GE(opened.back().micros - opened.front().micros, 5 * 20'000) << "one IM every 20 ms, none early";
}

TEST(ClientScript, EscapedBytesReachTheClientsWindowsUnchanged) {
  ScriptedClient client;
  ASSERT_NE(client.frame(), nullptr);
  client.Do("signon-caption Welcome, \\x8B\\x9B\\x97\\xF7^v\\xB4)\\x01\\xFF\\\\ x!");
  EXPECT_EQ(WelcomeCaption(client.frame()), "Welcome, \x8B\x9B\x97\xF7^v\xB4)\x01\xFF\\ x!");
  client.Do("frame-title America Online");
  EXPECT_EQ(testkit::WindowText(client.frame()), "America Online");
}

TEST(ClientScript, ABadLineIsReportedWithItsNumberAndTheScriptGoesOn) {
  ScriptedClient client;
  ASSERT_NE(client.frame(), nullptr);
  client.Send("teleport Bob");
  client.Send("# a comment is no command");
  client.Send("im");
  client.Send("sleep soon");
  client.Send("im Bob \\q");
  client.Do("echo still here");
  const std::vector<std::string> errors = Details(client.EventsOfKind("error"));
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_TRUE(errors[0].starts_with("line 1: ")) << errors[0];
  EXPECT_TRUE(errors[1].starts_with("line 3: ")) << errors[1];
  EXPECT_TRUE(errors[2].starts_with("line 4: ")) << errors[2];
  EXPECT_TRUE(errors[3].starts_with("line 5: ")) << errors[3];
  EXPECT_TRUE(client.EventsOfKind("im-opened").empty());
  EXPECT_EQ(Details(client.EventsOfKind("echo")).front(), "still here");
}

TEST(ClientScript, CountSentTellsHowManyMessagesOtherProgramsSentToTheClient) {
  ScriptedClient client;
  ASSERT_NE(client.frame(), nullptr);
  const HWND area = FindWindowExA(client.frame(), nullptr, "MDIClient", nullptr);
  client.Do("count-sent");
  for (int i = 0; i < 3; ++i) SendMessageA(area, WM_NULL, 0, 0);
  client.Do("count-sent");
  const std::vector<std::string> counts = Details(client.EventsOfKind("sent-count"));
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(std::stoull(counts[1]) - std::stoull(counts[0]), 3u);
}

TEST(ClientScript, WaitEventTellsWhetherTheEventsCame) {
  ScriptedClient client;
  ASSERT_NE(client.frame(), nullptr);
  client.Send("im Bob hi");
  client.Send("wait-event im-opened 1 5000");
  client.Send("wait-event im-opened 2 50");
  client.Sync();
  const std::vector<std::string> waits = {"im-opened 1", "im-opened 2"};
  EXPECT_EQ(Details(client.EventsOfKind("waited")), std::vector<std::string>{waits[0]});
  EXPECT_EQ(Details(client.EventsOfKind("timed-out")), std::vector<std::string>{waits[1]});
}

// The text control of an IM takes a text by its own means, which the program reads by message as
// from any control; a window that is no IM's text control is an error line.
TEST(ClientScript, FillAndWriteGiveAnImsTextControlANewTextAndAnyOtherWindowIsAnError) {
  ScriptedClient client;
  ASSERT_NE(client.frame(), nullptr);
  client.Do("im-raw Notes");
  ASSERT_EQ(client.EventsOfKind("im-opened").size(), 1u);
  const auto im = reinterpret_cast<HWND>(client.EventsOfKind("im-opened")[0].window);
  EXPECT_EQ(testkit::WindowText(im), "Notes");
  const HWND text = GetWindow(im, GW_CHILD);
  const std::string control = practice::script::WindowWord(reinterpret_cast<std::uintptr_t>(text));
  ASSERT_TRUE(client.WaitForEvents("text-painted", 1)) << "its empty text shown first";
  for (const char* command : {"fill", "write"}) {
    SCOPED_TRACE(command);
    const std::size_t paintedBefore = client.EventsOfKind("text-painted").size();
    client.Do(command + " "s + control + " Pal: hi\\x00 there");
    char read[32] = {};
    EXPECT_EQ(SendMessageA(text, WM_GETTEXT, sizeof read, reinterpret_cast<LPARAM>(read)), 14);
    EXPECT_EQ(std::string(read, 14), "Pal: hi"s + '\0' + " there");
    EXPECT_TRUE(client.WaitForEvents("text-painted", paintedBefore + 1)) << "painted anew";
  }
  client.Do("set-text " + practice::script::WindowWord(reinterpret_cast<std::uintptr_t>(im)) + " Renamed");
  EXPECT_EQ(testkit::WindowText(im), "Renamed");
  client.Do("fill " + practice::script::WindowWord(reinterpret_cast<std::uintptr_t>(im)) + " x");
  client.Do("write " + practice::script::WindowWord(reinterpret_cast<std::uintptr_t>(client.frame())) + " x");
  const std::vector<std::string> errors = Details(client.EventsOfKind("error"));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_TRUE(errors[0].find("not an IM's text control") != std::string::npos) << errors[0];
}

TEST(ClientScript, TheEndOfTheCommandsEndsTheClientAndItsWindows) {
  testkit::Process process(testkit::CommandLineOf(testkit::PracticeClientExe(), "--script -"), {.input = true});
  ASSERT_NE(testkit::WaitForTopLevel(process.id(), "AOL Frame25"), nullptr);
  process.CloseInput();
  ASSERT_TRUE(process.WaitForExit(testkit::kPatience));
  EXPECT_EQ(process.ExitCode(), 0u) << "it ended, but not by its own end";
}

TEST(ClientScript, CommandsComeFromAFileAndEventsGoToAFile) {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  const std::string commands = std::string(folder) + "e2e_commands.txt";
  const std::string events = std::string(folder) + "e2e_events.txt";
  std::ofstream(commands, std::ios::binary) << "signon Bob\r\nim Bob hi there\necho done\nquit\n";

  const std::string arguments = "--script \"" + commands + "\" --events \"" + events + '"';
  testkit::Process process(testkit::CommandLineOf(testkit::PracticeClientExe(), arguments), {});
  ASSERT_TRUE(process.WaitForExit(testkit::kPatience));
  EXPECT_EQ(process.ExitCode(), 0u) << "it ended, but not by its own end";
  std::ifstream file(events, std::ios::binary);
  std::vector<std::string> kinds;
  for (std::string line; std::getline(file, line);) {
    const std::optional<EventLine> event = practice::script::ParseEventLine(line);
    ASSERT_TRUE(event) << line;
    kinds.push_back(event->kind);
  }
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.front(), "ready");
  EXPECT_EQ(kinds.back(), "bye");
  EXPECT_NE(std::ranges::find(kinds, "im-opened"), kinds.end());
  EXPECT_NE(std::ranges::find(kinds, "echo"), kinds.end());
  DeleteFileA(commands.c_str());
  DeleteFileA(events.c_str());
}

}  // namespace
