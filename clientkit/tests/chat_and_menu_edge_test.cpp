// Edge cases of chat posts and menu commands that only a close look at the messages tells apart:
// a failing post among posts queued inside it, an empty line, and the blank-filled menu buffer.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "clientkit/client_kit.h"
#include "clientkit/win32_window_system.h"
#include "practice_client/practice_client.h"

namespace {

using clientkit::ClientKit;
using practice::PracticeClient;
using practice::RecordedMessage;
using Lines = std::vector<std::string>;

// Posts other handlers' lines from inside the first pump, as timer ticks would, and fails to
// put one chosen line into the edit field.
class NestedPostsWithAFailure final : public clientkit::ForwardingWindowSystem {
 public:
  using ForwardingWindowSystem::ForwardingWindowSystem;
  ClientKit* kit = nullptr;
  std::vector<Lines> nested;  // each the lines of one handler
  std::string failing;

  LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SETTEXT && failing == reinterpret_cast<const char*>(lParam))
      throw std::runtime_error("line not set");
    return ForwardingWindowSystem::SendMessageA(window, message, wParam, lParam);
  }
  void PumpPendingMessages() override {
    ForwardingWindowSystem::PumpPendingMessages();
    for (Lines& lines : std::exchange(nested, {})) kit->PostChatLines(std::move(lines));
  }
};

TEST(FailingChatPost, DropsOnlyItsOwnLinesAndTheQueuedOnesGoOutAtOnce) {
  struct Case {
    const char* what;
    Lines own;
    std::vector<Lines> nested;
    std::string failing;
    bool callerHearsOfIt;
    Lines transcript;
  };
  const Case cases[] = {
      {"the caller's own line fails",
       {"outer one", "bad", "outer three"},
       {{"inner one", "inner two"}, {"inner three"}},
       "bad",
       true,
       {"outer one", "inner one", "inner two", "inner three"}},
      {"a queued handler's line fails",
       {"outer one", "outer two"},
       {{"bad", "inner two"}, {"inner three"}},
       "bad",
       false,
       {"outer one", "outer two", "inner three"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PracticeClient client;
    client.OpenChatRoom();
    clientkit::Win32WindowSystem win32;
    NestedPostsWithAFailure windows(win32);
    ClientKit kit(windows);
    windows.kit = &kit;
    windows.nested = c.nested;
    windows.failing = c.failing;
    bool heard = false;
    try {
      kit.PostChatLines(c.own);
    } catch (const std::runtime_error&) {
      heard = true;
    }
    EXPECT_EQ(heard, c.callerHearsOfIt);
    EXPECT_EQ(client.ChatTranscript(), c.transcript) << "before any other post";
    kit.PostChatLine("later");
    EXPECT_EQ(client.ChatTranscript().back(), "later");
  }
}

TEST(EmptyChatLine, EmptiesTheEditFieldAndSendsTheCarriageReturn) {
  PracticeClient client;
  const HWND room = client.OpenChatRoom();
  clientkit::Win32WindowSystem windows;
  ClientKit kit(windows);
  const HWND edit = kit.ChildWithClass(room, "_AOL_Edit");
  client.SetText(edit, "half-typed by the member");
  const std::size_t before = client.MessagesOf(edit).size();

  kit.PostChatLine("");

  const std::vector<RecordedMessage> received = client.MessagesOf(edit);
  ASSERT_GE(received.size(), before + 2);
  EXPECT_EQ(received[before], (RecordedMessage{WM_SETTEXT, 0, 0, ""}));
  EXPECT_EQ(received[before + 1].message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(received[before + 1].wParam, static_cast<WPARAM>('\r'));
  EXPECT_EQ(client.ChatTranscript(), Lines{""});
}

// A window of this thread with a menu bar of one drop-down, keeping the commands it receives.
std::vector<WPARAM> commandsReceived;

LRESULT CALLBACK KeepCommands(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == WM_COMMAND) commandsReceived.push_back(wParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND WindowWithMenu(const Lines& items) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = KeepCommands;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "MenuCommandTarget";
  RegisterClassA(&windowClass);
  HMENU dropDown = CreatePopupMenu();
  for (std::size_t i = 0; i < items.size(); ++i) AppendMenuA(dropDown, MF_STRING, 101 + i, items[i].c_str());
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(dropDown), "File");
  return CreateWindowExA(0, "MenuCommandTarget", "menu owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, bar,
                         windowClass.hInstance, nullptr);
}

TEST(MenuCommandByText, ASingleBlankRunsTheFirstItemWhoseBufferHoldsABlank) {
  const std::string full(99, 'x');  // fills the buffer up to its closing 0: no blank left
  struct Case {
    const char* what;
    Lines items;
    WPARAM run;
  };
  const Case cases[] = {
      {"the blank filling after a shorter text", {full, std::string(120, 'y'), std::string(98, 'z')}, 103},
      {"a blank inside a text of full length", {full, std::string(50, 'a') + " " + std::string(48, 'b')}, 102},
      {"no blank anywhere", {full, std::string(150, 'c')}, 0},
  };
  clientkit::Win32WindowSystem windows;
  ClientKit kit(windows);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HWND window = WindowWithMenu(c.items);
    commandsReceived.clear();
    kit.RunMenuCommandByText(window, " ");
    EXPECT_EQ(commandsReceived, std::vector<WPARAM>{c.run});
    DestroyWindow(window);
  }
}

}  // namespace
