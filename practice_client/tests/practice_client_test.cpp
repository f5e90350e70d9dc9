// The practice client's windows driven from another thread with plain user32 calls, as the
// program drives the real client from another process.
#include "practice_client/practice_client.h"

#include <gtest/gtest.h>

// After windows.h, which it needs.
#include <richedit.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/message_sequences.h"
#include "testing/window_tools.h"

using practice::ClientEvent;
using practice::ImCaptionForm;
using practice::PracticeClient;

namespace {

// A control's text read by messages, as the program reads the IM text.
std::string ControlTextOf(HWND control) {
  const auto length = static_cast<std::size_t>(SendMessageA(control, WM_GETTEXTLENGTH, 0, 0));
  std::string text(length, '\0');
  SendMessageA(control, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()));
  return text;
}

void SetControlText(HWND control, const std::string& text) {
  SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  return children;
}

std::vector<std::string> ClassesOf(const std::vector<HWND>& windows) {
  std::vector<std::string> classes;
  for (HWND window : windows) classes.push_back(testkit::ClassName(window));
  return classes;
}

HWND ChildCaptioned(HWND parent, const std::string& caption) {
  for (HWND child : ChildrenOf(parent))
    if (testkit::WindowText(child) == caption) return child;
  return nullptr;
}

void PressWithSpaceKey(HWND button) {
  SendMessageA(button, WM_KEYDOWN, VK_SPACE, 0);
  SendMessageA(button, WM_KEYUP, VK_SPACE, 0);
}

void PressWithMouse(HWND button) {
  SendMessageA(button, WM_LBUTTONDOWN, 0, 0);
  SendMessageA(button, WM_LBUTTONUP, 0, 0);
}

// The notice comes a moment after the send; this polls for it a while.
HWND AwaitNotice(DWORD milliseconds) {
  HWND notice = nullptr;
  testkit::WaitUntil([&] { return (notice = FindWindowA("#32770", "America Online")) != nullptr; },
                     testkit::Milliseconds(milliseconds));
  return notice;
}

std::string EveryByte() {
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

class ClientTest : public testing::Test {
 protected:
  // The kinds of the events so far, leaving out the frame's focus (the window manager gives it
  // back the focus whenever one of the client's windows that it owns goes away) and the painting
  // of IM texts, which comes whenever the client's thread is idle.
  std::vector<std::string> Kinds() const {
    std::vector<std::string> kinds;
    for (const ClientEvent& event : client.Events())
      if (event.kind != practice::kFocus && event.kind != practice::kTextPainted) kinds.push_back(event.kind);
    return kinds;
  }

  PracticeClient client;
};

TEST_F(ClientTest, TheFrameHoldsTheMdiAreaAndItsMenuOpensTheSendWindow) {
  EXPECT_EQ(FindWindowA("aol frame25", "America  Online"), client.Frame());
  EXPECT_EQ(testkit::ClassName(client.MdiArea()), "MDIClient");
  EXPECT_EQ(GetParent(client.MdiArea()), client.Frame());
  EXPECT_TRUE(ChildrenOf(client.MdiArea()).empty());

  HMENU bar = GetMenu(client.Frame());
  ASSERT_GE(GetMenuItemCount(bar), 4);
  UINT sendCommand = 0;
  for (int i = 0; i < GetMenuItemCount(bar); ++i)
    for (int j = 0; j < GetMenuItemCount(GetSubMenu(bar, i)); ++j) {
      char text[100] = {};
      const UINT id = GetMenuItemID(GetSubMenu(bar, i), j);
      GetMenuStringA(GetSubMenu(bar, i), id, text, sizeof text, MF_BYCOMMAND);
      if (std::string(text).find("Send an Instant Message") != std::string::npos) sendCommand = id;
    }
  ASSERT_NE(sendCommand, 0u);

  SendMessageA(client.Frame(), WM_COMMAND, 0, 0);
  EXPECT_TRUE(ChildrenOf(client.MdiArea()).empty()) << "no item has identifier 0";
  SendMessageA(client.Frame(), WM_COMMAND, sendCommand, 0);
  const std::vector<HWND> windows = ChildrenOf(client.MdiArea());
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(testkit::WindowText(windows[0]), "Send Instant Message");

  const auto commands = client.EventsOfKind(practice::kMenuCommand);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].detail, "0");
  EXPECT_EQ(commands[1].detail, std::to_string(sendCommand));
  EXPECT_TRUE(testkit::ReceivedExactly(client.MessagesOf(client.Frame()),
                                       testkit::Join({testkit::MenuCommand(0), testkit::MenuCommand(sendCommand)})));
}

TEST_F(ClientTest, TheChatEditSendsItsTextOnCarriageReturnAndEmpties) {
  HWND room = client.OpenChatRoom("Town Square");
  const std::vector<HWND> children = ChildrenOf(room);
  ASSERT_EQ(ClassesOf(children), (std::vector<std::string>{"_AOL_Edit", "_AOL_View", "_AOL_Listbox"}));
  HWND edit = children[0];
  HWND view = children[1];

  const std::string line = "\x8B\x9B hello " + EveryByte();
  SetControlText(edit, line);
  EXPECT_TRUE(client.ChatTranscript().empty()) << "only the carriage return sends";
  SendMessageA(edit, WM_CHAR, 13, 0);
  EXPECT_EQ(ControlTextOf(edit), "");
  SetControlText(edit, "");
  SendMessageA(edit, WM_CHAR, 13, 0);

  EXPECT_EQ(client.ChatTranscript(), (std::vector<std::string>{line, ""}));
  const auto lines = client.EventsOfKind(practice::kChatLine);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].detail, line);
  EXPECT_EQ(lines[0].window, room);
  EXPECT_NE(ControlTextOf(view).find(line), std::string::npos);
  EXPECT_TRUE(testkit::ReceivedExactly(client.MessagesOf(edit),
                                       testkit::Join({testkit::ChatLinePost(line), testkit::ChatLinePost("")})));
}

TEST_F(ClientTest, AnImTextDiesOnCloseWhileItsImStays) {
  HWND im = client.DeliverIm("Bob", "hi there");
  const std::string caption = ">Instant Message From: Bob";
  EXPECT_EQ(testkit::WindowText(im), caption);
  EXPECT_EQ(GetParent(im), client.MdiArea());
  const std::vector<HWND> children = ChildrenOf(im);
  ASSERT_EQ(ClassesOf(children), std::vector<std::string>{"RICHCNTL"});
  HWND text = children[0];
  EXPECT_EQ(ControlTextOf(text), "Bob: hi there");
  ASSERT_EQ(client.EventsOfKind(practice::kImOpened).size(), 1u);
  EXPECT_EQ(client.EventsOfKind(practice::kImOpened)[0].detail, caption);

  const std::int64_t before = PracticeClient::NowMicros();
  SendMessageA(text, WM_CLOSE, 0, 0);
  const std::int64_t after = PracticeClient::NowMicros();
  EXPECT_FALSE(IsWindow(text));
  EXPECT_TRUE(IsWindow(im));
  const auto destroyed = client.EventsOfKind(practice::kTextDestroyed);
  ASSERT_EQ(destroyed.size(), 1u);
  EXPECT_EQ(destroyed[0].detail, caption);
  EXPECT_GE(destroyed[0].micros, before);
  EXPECT_LE(destroyed[0].micros, after);

  ShowWindow(im, SW_SHOWMINIMIZED);
  EXPECT_TRUE(IsIconic(im));
  SendMessageA(im, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(im));
  EXPECT_EQ(Kinds(), (std::vector<std::string>{practice::kImOpened, practice::kTextDestroyed, practice::kMinimised,
                                               practice::kClosed}));
  EXPECT_EQ(client.EventsOfKind(practice::kClosed)[0].detail, caption);
}

TEST_F(ClientTest, ClosingAnImIsNoDeathOfItsTextAlone) {
  HWND im = client.DeliverIm("Amy", "yo", ImCaptionForm::Spaced);
  EXPECT_EQ(testkit::WindowText(im), "  Instant Message From: Amy");
  SendMessageA(im, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(im));
  EXPECT_TRUE(client.EventsOfKind(practice::kTextDestroyed).empty());
  EXPECT_EQ(client.EventsOfKind(practice::kClosed).size(), 1u);
}

TEST_F(ClientTest, TextsKeepEveryByteAndRunToMegabytes) {
  HWND im = client.DeliverImRaw(">Instant Message From: " + EveryByte(), EveryByte());
  HWND text = GetWindow(im, GW_CHILD);
  EXPECT_EQ(testkit::WindowText(im), ">Instant Message From: " + EveryByte());
  EXPECT_EQ(ControlTextOf(text), EveryByte());

  std::string megabytes(3 << 20, 'm');
  megabytes.back() = '\xFF';
  SetControlText(text, megabytes);
  EXPECT_EQ(ControlTextOf(text), megabytes);
  HWND delivered = client.DeliverImRaw(">Instant Message From: Big", megabytes);
  EXPECT_EQ(ControlTextOf(GetWindow(delivered, GW_CHILD)), megabytes);
  client.SetText(delivered, megabytes);
  EXPECT_EQ(testkit::WindowText(delivered), megabytes);
}

// What reaches an IM text control's procedure from outside it: a subclass, as the shield puts one
// in front of it. Used on the client's thread alone.
std::vector<UINT> messagesToSubclass;
// The messages by which a text is set or edited, known to anyone who subclasses a control.
constexpr UINT kEditingMessages[] = {WM_SETTEXT,   WM_CHAR,     WM_KEYDOWN,     WM_PASTE,    WM_CUT,
                                     WM_CLEAR,     WM_UNDO,     WM_UNICHAR,     WM_IME_CHAR, EM_REPLACESEL,
                                     EM_SETTEXTEX, EM_STREAMIN, EM_PASTESPECIAL};
WNDPROC procedureBelow = nullptr;

LRESULT CALLBACK NotingSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  messagesToSubclass.push_back(message);
  return CallWindowProcA(procedureBelow, hwnd, message, wParam, lParam);
}

// Filled by the control's own message or written by the client's own code, an IM's text is what
// the control answers and paints, NUL and all, while nothing in front of it saw a text message.
TEST_F(ClientTest, AnImTextTakesATextByTheControlsOwnMeansUnseenInFrontOfIt) {
  struct Way {
    const char* name;
    void (PracticeClient::*give)(HWND, std::string_view);
    std::size_t privateMessages;  // the control's own message, or none
  };
  const Way ways[] = {{"filled", &PracticeClient::FillText, 1}, {"written", &PracticeClient::WriteText, 0}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const HWND im = client.DeliverIm("Bob", "");
    const HWND text = ChildrenOf(im).front();
    ASSERT_TRUE(client.WaitForEvent(practice::kTextPainted, std::chrono::seconds(5), 1));
    client.RunOnClientThread([&] {
      procedureBelow =
          reinterpret_cast<WNDPROC>(SetWindowLongPtrA(text, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NotingSubclass)));
      messagesToSubclass.clear();
    });
    const std::string given("Bob: hello\0 there", 17);
    (client.*way.give)(text, given);
    // Whatever else the window manager sends meanwhile (the paint, which reads the text through
    // the chain, among them), no message that sets or edits a text.
    std::vector<UINT> inFront;
    client.RunOnClientThread([&] { inFront = messagesToSubclass; });
    EXPECT_EQ(
        static_cast<std::size_t>(std::ranges::count_if(inFront, [](UINT m) { return m >= WM_APP && m < 0xC000; })),
        way.privateMessages);
    for (const UINT editing : kEditingMessages) {
      EXPECT_EQ(std::ranges::count(inFront, editing), 0) << "message " << editing;
    }
    EXPECT_EQ(ControlTextOf(text), given);
    EXPECT_TRUE(client.WaitForEvent(practice::kTextPainted, std::chrono::seconds(5), 2)) << "painted again";
    EXPECT_EQ(client.EventsOfKind(practice::kTextPainted).back().window, text);
    EXPECT_TRUE(client.MessagesOf(text).empty());
    client.Destroy(im);
    client.ClearEvents();
  }
  EXPECT_THROW(client.FillText(client.Frame(), "x"), std::runtime_error);
  EXPECT_THROW(client.WriteText(client.OpenChatRoom(), "x"), std::runtime_error);
}

// A text pointer the control cannot read fails in the window system, as for any control: the
// client lives and keeps the text it had.
TEST_F(ClientTest, AnImTextGivenABadTextPointerKeepsItsTextAndTheClientLives) {
  const HWND text = ChildrenOf(client.DeliverIm("Bob", "hello")).front();
  const std::string before = ControlTextOf(text);
  client.RunOnClientThread([&] { SendMessageA(text, WM_SETTEXT, 0, 0x10); });
  EXPECT_EQ(ControlTextOf(text), before);
}

TEST_F(ClientTest, ANewMdiChildGoesOnTopAndAMinimisedOneDown) {
  HWND first = client.DeliverIm("First", "one");
  HWND welcome = client.SignOn("Bob");
  HWND second = client.DeliverIm("Second", "two");
  EXPECT_EQ(ChildrenOf(client.MdiArea()), (std::vector<HWND>{second, welcome, first}));
  EXPECT_EQ(testkit::WindowText(welcome), "Welcome, Bob!");
  ShowWindow(second, SW_SHOWMINIMIZED);
  EXPECT_EQ(ChildrenOf(client.MdiArea()), (std::vector<HWND>{welcome, second, first}));

  client.SignOff();
  EXPECT_FALSE(IsWindow(welcome));
  HWND again = client.SignOnCaption("WELCOME, Amy!");
  EXPECT_EQ(testkit::WindowText(again), "WELCOME, Amy!");
  EXPECT_EQ(GetWindow(client.MdiArea(), GW_CHILD), again);
}

TEST_F(ClientTest, TheTenthIconSendsTheImAndNoOtherPressDoes) {
  HWND window = client.OpenSendImWindow();
  const std::vector<HWND> children = ChildrenOf(window);
  std::vector<std::string> expected = {"_AOL_Edit", "RICHCNTL"};
  expected.resize(12, "_AOL_Icon");
  ASSERT_EQ(ClassesOf(children), expected);
  SetControlText(children[0], "Bob");
  SetControlText(children[1], "hi \x93there\x94");

  PressWithMouse(children[10]);
  SendMessageA(children[11], WM_LBUTTONUP, 0, 0);
  SendMessageA(children[11], WM_LBUTTONDOWN, 0, 0);
  SendMessageA(children[10], WM_LBUTTONUP, 0, 0);
  EXPECT_TRUE(client.EventsOfKind(practice::kImSent).empty()) << "a press is down and up on the same control";
  EXPECT_EQ(client.EventsOfKind(practice::kPressed).size(), 1u) << "the ninth icon is a button of its own";

  SendMessageA(children[11], WM_LBUTTONUP, 0, 0);
  const auto sent = client.EventsOfKind(practice::kImSent);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].detail, "Bob\thi \x93there\x94");
  EXPECT_EQ(sent[0].window, window);

  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  ASSERT_EQ(client.EventsOfKind(practice::kClosed).size(), 1u);
  EXPECT_EQ(client.EventsOfKind(practice::kClosed)[0].detail, "Send Instant Message");
  EXPECT_EQ(AwaitNotice(100), nullptr) << "an IM to a member gets no notice";
}

TEST_F(ClientTest, AnImSwitchCommandIsAnsweredByTheNoticeWhoseOkDismissesIt) {
  for (const char* command : {"$im_off", "$im_on", "$IM_Off"}) {
    client.ClearEvents();
    HWND window = client.OpenSendImWindow();
    const std::vector<HWND> children = ChildrenOf(window);
    SetControlText(children[0], command);
    SetControlText(children[1], "This anti kicks ass!");
    PressWithMouse(children[11]);

    HWND notice = AwaitNotice(2000);
    ASSERT_NE(notice, nullptr) << command;
    EXPECT_EQ(testkit::ClassName(notice), "#32770");
    EXPECT_EQ(GetWindowThreadProcessId(notice, nullptr), client.ThreadId());
    HWND ok = ChildCaptioned(notice, "OK");
    ASSERT_NE(ok, nullptr);
    EXPECT_NE(GetWindow(notice, GW_CHILD), ok) << "a text stands above the button";
    SendMessageA(ok, WM_LBUTTONDOWN, 0, 0);
    EXPECT_TRUE(IsWindow(notice));
    SendMessageA(ok, WM_LBUTTONUP, 0, 0);
    EXPECT_FALSE(IsWindow(notice)) << command;
    EXPECT_EQ(Kinds(), (std::vector<std::string>{practice::kImSent, practice::kPressed})) << command;
    client.Destroy(window);
  }

  client.SetAnswerImSwitch(false);
  HWND window = client.OpenSendImWindow();
  SetControlText(GetWindow(window, GW_CHILD), "$im_off");
  PressWithMouse(ChildrenOf(window)[11]);
  EXPECT_EQ(AwaitNotice(200), nullptr);
}

TEST_F(ClientTest, TheNoticeClosesOnRequestLikeAnyWindow) {
  HWND notice = client.RaiseNotice();
  EXPECT_EQ(FindWindowA("#32770", "America Online"), notice);
  SendMessageA(notice, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(notice));
  EXPECT_EQ(client.EventsOfKind(practice::kClosed).size(), 1u);
  EXPECT_TRUE(client.EventsOfKind(practice::kPressed).empty());
}

TEST_F(ClientTest, TheIdlePromptGoesOnASpaceKeyPressOfItsOk) {
  HWND prompt = client.RaiseIdlePrompt();
  EXPECT_EQ(FindWindowA("_AOL_Palette", "America Online Timer"), prompt);
  HWND ok = ChildCaptioned(prompt, "OK");
  ASSERT_NE(ok, nullptr);
  SendMessageA(ok, WM_KEYUP, VK_SPACE, 0);
  SendMessageA(ok, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageA(ok, WM_KEYUP, VK_RETURN, 0);
  EXPECT_TRUE(IsWindow(prompt)) << "only both halves of a space-key press count";
  PressWithSpaceKey(ok);
  EXPECT_FALSE(IsWindow(prompt));
  const auto pressed = client.EventsOfKind(practice::kPressed);
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0].detail, "OK");
}

TEST_F(ClientTest, AModalHidesAndShowsAndGoesOnItsFirstButton) {
  HWND modal = client.RaiseModal("File Transfer", {"File Transfer - 50%", "Time left: 2 minutes"}, 2);
  EXPECT_EQ(FindWindowA("_AOL_MODAL", nullptr), modal);
  EXPECT_EQ(testkit::WindowText(modal), "File Transfer");
  const std::vector<HWND> children = ChildrenOf(modal);
  ASSERT_EQ(children.size(), 4u);
  EXPECT_EQ(testkit::WindowText(children[0]), "File Transfer - 50%");
  EXPECT_EQ(testkit::ClassName(children[2]), "_AOL_Button");
  EXPECT_EQ(testkit::ClassName(children[3]), "_AOL_Button");

  ShowWindow(modal, SW_SHOWMINIMIZED);
  ShowWindow(modal, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(modal));
  ShowWindow(modal, SW_SHOWNORMAL);
  ShowWindow(modal, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(modal));
  EXPECT_FALSE(IsIconic(modal));
  EXPECT_EQ(client.EventsOfKind(practice::kHidden).size(), 1u);
  EXPECT_EQ(client.EventsOfKind(practice::kShown).size(), 1u);
  EXPECT_EQ(client.EventsOfKind(practice::kShown)[0].window, modal);

  PressWithSpaceKey(children[3]);
  EXPECT_TRUE(IsWindow(modal)) << "only the first button dismisses";
  PressWithSpaceKey(children[2]);
  EXPECT_FALSE(IsWindow(modal));
  const auto pressed = client.EventsOfKind(practice::kPressed);
  ASSERT_EQ(pressed.size(), 2u);
  EXPECT_EQ(pressed[0].detail, "Cancel");
  EXPECT_EQ(pressed[1].detail, "OK");
}

TEST_F(ClientTest, RecordsTheProgramsMessagesInOrderAndNothingElse) {
  HWND parent = client.AddTopLevel("PracticeParent", "parent");
  HWND window = client.AddChild(parent, "PracticeChild", "before");
  client.SetText(window, "the client's own change");
  char buffer[64];
  SetControlText(window, "set \x8B");
  SendMessageA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
  SendMessageA(window, WM_KEYDOWN, VK_SPACE, 0);
  SendMessageA(window, WM_KEYUP, VK_SPACE, 0);
  SendMessageA(window, WM_LBUTTONDOWN, 0, 0);
  SendMessageA(window, WM_LBUTTONUP, 0, 0);
  SendMessageA(window, WM_CHAR, 13, 0);
  SendMessageA(window, WM_COMMAND, 7, 0);
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(IsWindow(parent));
  EXPECT_TRUE(testkit::ReceivedExactly(
      client.MessagesOf(window),
      testkit::Join({testkit::TextSet("set \x8B"), testkit::kSpaceKeyPress, testkit::kMouseClick, testkit::CharCode(13),
                     testkit::MenuCommand(7), testkit::kCloseRequest})));
  EXPECT_TRUE(testkit::ReceivedExactly(client.MessagesOf(parent), {}));
  EXPECT_EQ(Kinds(), std::vector<std::string>{practice::kClosed}) << "a plain window does nothing more";
}

// A reader that follows the events gets each once, by its number, through a clearing too; what it
// lets go is gone from the record but still counted by a wait.
TEST_F(ClientTest, AFollowerReadsEachEventOnceAndWhatItLetsGoIsStillCounted) {
  const HWND parent = client.AddTopLevel("PracticeParent", "parent");
  auto closeChild = [&](const char* caption) {
    SendMessageA(client.AddChild(parent, "PracticeChild", caption), WM_CLOSE, 0, 0);
  };
  auto closedCaptions = [](const std::vector<practice::ClientEvent>& events) {
    std::vector<std::string> captions;
    for (const practice::ClientEvent& event : events)
      if (event.kind == practice::kClosed) captions.push_back(event.detail);
    return captions;
  };
  std::uint64_t next = 0;
  client.EventsFrom(0, next);
  const std::uint64_t start = next;
  closeChild("one");
  closeChild("two");
  std::vector<practice::ClientEvent> fresh = client.EventsFrom(start, next);
  EXPECT_EQ(closedCaptions(fresh), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(next - start, fresh.size());
  const std::uint64_t read = next;
  client.ClearEvents();
  closeChild("three");
  fresh = client.EventsFrom(read, next);
  EXPECT_EQ(closedCaptions(fresh), std::vector<std::string>{"three"}) << "the numbers run on through a clearing";
  EXPECT_EQ(next - read, fresh.size());
  client.ForgetEventsBefore(next);
  EXPECT_TRUE(client.Events().empty());
  EXPECT_TRUE(client.EventsFrom(read, next).empty());
  EXPECT_TRUE(client.WaitForEvent(practice::kClosed, std::chrono::milliseconds(0))) << "still counted";
  client.Destroy(parent);
}

TEST_F(ClientTest, CountsEachMessageFromAnotherThreadOnceAndNoneOfItsOwn) {
  const HWND im = client.DeliverIm("Bob", "hi there");
  const HWND text = ChildrenOf(im).front();
  const std::uint64_t before = client.MessagesFromOtherThreads();
  ControlTextOf(text);                                     // two: the length and the text
  client.RunOnClientThread([&] { ControlTextOf(text); });  // the client's own: none
  PostMessageA(text, WM_NULL, 0, 0);                       // posted, not sent: none
  SendMessageA(im, WM_CLOSE, 0, 0);                        // one, whatever the closing sends on
  EXPECT_FALSE(IsWindow(im));
  EXPECT_EQ(client.MessagesFromOtherThreads() - before, 3u);
}

TEST_F(ClientTest, TheFrameRecordsTheFocusGivenWithInputAttached) {
  // The window manager lets a thread set the focus only within its own input: without this,
  // SetFocus on another thread's window (or another process's) is refused.
  ASSERT_TRUE(AttachThreadInput(GetCurrentThreadId(), client.ThreadId(), TRUE));
  HWND modal = client.RaiseModal("Keyword", {"Enter a keyword"});
  client.ClearEvents();
  SetFocus(client.Frame());
  AttachThreadInput(GetCurrentThreadId(), client.ThreadId(), FALSE);
  EXPECT_TRUE(client.WaitForEvent(practice::kFocus, std::chrono::seconds(2)));
  client.Destroy(modal);
}

// A text's wait for its first paint message, told once, with what the thread did meanwhile: a
// call that keeps the thread 60 ms after making the IM is in it, and the parts add up to no more
// than the wait.
TEST_F(ClientTest, EachTextsWaitForItsFirstPaintIsToldOnceOnlyWhileAsked) {
  auto waits = [&](const std::string& caption) {
    std::vector<std::string> told;
    for (const ClientEvent& event : client.EventsOfKind(practice::kTextWaited))
      if (event.detail.starts_with(caption + "\t")) told.push_back(event.detail.substr(caption.size() + 1));
    return told;
  };
  client.DeliverIm("Before", "hello");
  client.SetTimeTextWaits(true);
  client.RunOnClientThread([&] {
    client.DeliverIm("Kept", "hello");
    Sleep(60);
  });
  client.RunOnClientThread([&] { client.Destroy(client.DeliverIm("Gone", "hello")); });
  ASSERT_TRUE(client.WaitForEvent(practice::kTextPainted, std::chrono::milliseconds(10000), 2));
  const HWND later = ChildrenOf(client.DeliverIm("Later", "hello")).front();
  ASSERT_TRUE(client.WaitForEvent(practice::kTextPainted, std::chrono::milliseconds(10000), 3));
  InvalidateRect(later, nullptr, TRUE);  // painted again: told no more than once
  ASSERT_TRUE(testkit::WaitUntil([&] { return !GetUpdateRect(later, nullptr, FALSE); }, testkit::Milliseconds(10000)));

  EXPECT_TRUE(waits(">Instant Message From: Before").empty()) << "made before it was asked";
  const std::vector<std::string> kept = waits(">Instant Message From: Kept");
  ASSERT_EQ(kept.size(), 1u);
  double waited = 0, inGet = 0, sent = 0, calls = 0, painting = 0, posted = 0;
  long long paints = 0;
  ASSERT_EQ(std::sscanf(kept[0].c_str(),
                        "paint taken after %lf ms: in GetMessage %lf (in messages other threads sent %lf, in the "
                        "client's own calls %lf), painting %lf (%lld paints), other posted %lf",
                        &waited, &inGet, &sent, &calls, &painting, &paints, &posted),
            7)
      << kept[0];
  EXPECT_GE(calls, 59.0) << kept[0];
  EXPECT_LE(inGet + painting + posted, waited + 0.03) << kept[0];
  const std::vector<std::string> gone = waits(">Instant Message From: Gone");
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_TRUE(gone[0].starts_with("gone unpainted after ")) << gone[0];
  EXPECT_EQ(waits(">Instant Message From: Later").size(), 1u);
}

TEST(ClientLifetime, EndsWithItsWindowsAndItsClassNames) {
  HWND frame = nullptr;
  {
    PracticeClient client;
    frame = client.Frame();
    HWND parent = client.AddTopLevel("PracticeParent", "parent");
    EXPECT_EQ(testkit::ClassName(client.AddChild(parent, "_AOL_EDIT", "")), "_AOL_EDIT");
    client.OpenChatRoom();
    client.RaiseNotice();
    client.RaiseIdlePrompt();
    EXPECT_TRUE(PracticeClient::IsClientThread(client.ThreadId()));
  }
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_EQ(FindWindowA("AOL Frame25", nullptr), nullptr);
  EXPECT_EQ(FindWindowA("#32770", "America Online"), nullptr);
  EXPECT_EQ(FindWindowA("_AOL_Palette", nullptr), nullptr);

  PracticeClient next;
  HWND room = next.OpenChatRoom();
  EXPECT_EQ(testkit::ClassName(GetWindow(room, GW_CHILD)), "_AOL_Edit")
      << "a class name is spelled anew by the next client";
}

// A caption that shrank to nothing between its length and its read, as a box the program closes
// does, and a window already gone: what the client's log writes of the windows it opened.
LRESULT CALLBACK ShrinkingCaptionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETTEXTLENGTH) return 20;
  if (message == WM_GETTEXT) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(ReadCaption, IsWhatTheReadReturnedAndNothingForAWindowGone) {
  WNDCLASSA shrinking{};
  shrinking.lpfnWndProc = ShrinkingCaptionProc;
  shrinking.hInstance = GetModuleHandleA(nullptr);
  shrinking.lpszClassName = "ShrinkingCaption";
  ASSERT_NE(RegisterClassA(&shrinking), 0);
  const HWND notes = CreateWindowExA(0, "Static", "Notes", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const HWND shrunk =
      CreateWindowExA(0, "ShrinkingCaption", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const HWND gone = CreateWindowExA(0, "Static", "Gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);

  EXPECT_EQ(practice::ReadCaption(notes), "Notes");
  EXPECT_EQ(practice::ReadCaption(shrunk), "") << "no NULs where the length said 20";
  EXPECT_EQ(practice::ReadCaption(gone), std::nullopt);
  DestroyWindow(notes);
  DestroyWindow(shrunk);
  UnregisterClassA("ShrinkingCaption", GetModuleHandleA(nullptr));
}

}  // namespace
