// The guard and the ignore watch take every IM, whatever stands above it: one of the other
// caption form, a harmless one, one already handled, or one that the client opens while a tick
// is looking. Tick by tick in this process, where the test chooses the moment, and end to end
// through the practice client.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "chat_lines.h"
#include "ignore_list.h"
#include "practice_client.h"
#include "punt_guard.h"
#include "robustness.h"
#include "win32_window_system.h"

namespace robustness {
namespace {

using Lines = std::vector<std::string>;
using practice::ClientEvent;

const std::string kRetort = ", Error Punt?  Whats that.";

std::string RetortTo(const std::string& sender) { return kPrefix + sender + kRetort; }

// Runs an action once, right after the window-system call of a chosen number: the client
// opening a window at that moment of a tick.
class ActingAtCall final : public clientkit::ForwardingWindowSystem {
 public:
  using ForwardingWindowSystem::ForwardingWindowSystem;

  void ActAfter(std::size_t call, std::function<void()> action) {
    calls_ = 0;
    actAfter_ = call;
    action_ = std::move(action);
  }
  std::size_t calls() const { return calls_; }

  HWND FindWindowA(LPCSTR className, LPCSTR title) override {
    return Counted(ForwardingWindowSystem::FindWindowA(className, title));
  }
  HWND GetWindow(HWND window, UINT relation) override {
    return Counted(ForwardingWindowSystem::GetWindow(window, relation));
  }
  int GetWindowTextLengthA(HWND window) override {
    return Counted(ForwardingWindowSystem::GetWindowTextLengthA(window));
  }
  int GetWindowTextA(HWND window, LPSTR buffer, int maxCount) override {
    return Counted(ForwardingWindowSystem::GetWindowTextA(window, buffer, maxCount));
  }
  int GetClassNameA(HWND window, LPSTR buffer, int maxCount) override {
    return Counted(ForwardingWindowSystem::GetClassNameA(window, buffer, maxCount));
  }
  LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return Counted(ForwardingWindowSystem::SendMessageA(window, message, wParam, lParam));
  }
  BOOL ShowWindow(HWND window, int command) override {
    return Counted(ForwardingWindowSystem::ShowWindow(window, command));
  }

 private:
  template <typename Result>
  Result Counted(Result result) {
    if (++calls_ == actAfter_ && action_) std::exchange(action_, nullptr)();
    return result;
  }

  std::size_t calls_ = 0;
  std::size_t actAfter_ = 0;
  std::function<void()> action_;
};

// The client with a chat room, and the program's kit and controls.
class EveryIm : public testing::Test {
 protected:
  EveryIm() { client.OpenChatRoom(); }

  void Guard() {
    protection::GuardTick(kit, {list1, list2}, [] { return 0.1; });
  }
  void Ignore() { protection::IgnoreTick(kit, ignoreList); }

  // What happened to the windows with that caption, in order, their opening and the client's own
  // painting left out.
  Lines DoneTo(const std::string& caption) const {
    Lines kinds;
    for (const ClientEvent& event : client.Events()) {
      if (event.detail == caption && event.kind != practice::kImOpened && event.kind != practice::kTextPainted) {
        kinds.push_back(event.kind);
      }
    }
    return kinds;
  }
  // Closes every IM window the test opened, and forgets what happened.
  void StartAfresh() {
    for (const HWND im : opened) client.Destroy(im);
    opened.clear();
    list1.Clear();
    list2.clear();
    client.ClearEvents();
    transcriptBefore = client.ChatTranscript().size();
  }
  HWND Deliver(const std::string& sender, const std::string& message, ImCaptionForm form = ImCaptionForm::Arrow) {
    return opened.emplace_back(client.DeliverIm(sender, message, form));
  }
  Lines NewChatLines() const {
    const Lines all = client.ChatTranscript();
    return {all.begin() + static_cast<std::ptrdiff_t>(transcriptBefore), all.end()};
  }

  practice::PracticeClient client;
  clientkit::Win32WindowSystem windows;
  ActingAtCall acting{windows};
  clientkit::ClientKit kit{acting};
  forms::Form form{{.caption = "Every IM test"}};
  forms::ListBox list1{form, {120, 360, 1695, 450}, {"Arial", 8.25}};
  std::vector<std::string> list2;
  forms::ListBox ignoreList{form, {120, 960, 1695, 450}, {"Arial", 8.25}};
  std::vector<HWND> opened;
  std::size_t transcriptBefore = 0;
};

const Lines kHandled = {practice::kTextDestroyed, practice::kMinimised};

// What opens after the punt stands above it in the z-order; the first form is looked for first
// wherever it stands.
TEST_F(EveryIm, APuntIsHandledWhateverImStandsAboveIt) {
  struct Case {
    const char* what;
    ImCaptionForm puntForm;
    std::function<void()> before, after;
  };
  const auto nothing = [] {};
  const Case cases[] = {
      {"a handled IM of the first form beside a punt of the second", ImCaptionForm::Spaced,
       [&] {
         Deliver("Earlier", "a b");
         Guard();
       },
       nothing},
      {"a harmless IM of the first form above a punt of the second", ImCaptionForm::Spaced, nothing,
       [&] { Deliver("Friend", "hello"); }},
      {"a harmless IM of the same form", ImCaptionForm::Arrow, nothing, [&] { Deliver("Friend", "hello"); }},
      {"a harmless IM of the second form", ImCaptionForm::Spaced, nothing,
       [&] { Deliver("Friend", "hello", ImCaptionForm::Spaced); }},
      {"harmless IMs of both forms", ImCaptionForm::Arrow, nothing,
       [&] {
         Deliver("Friend", "hello", ImCaptionForm::Spaced);
         Deliver("Friend", "hello");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    c.before();
    list1.Clear();
    list2.clear();
    const HWND punt = Deliver("Punter", "you got punted", c.puntForm);
    c.after();
    transcriptBefore = client.ChatTranscript().size();

    Guard();

    EXPECT_EQ(DoneTo(ImCaption("Punter", c.puntForm)), kHandled);
    EXPECT_TRUE(IsIconic(punt));
    EXPECT_EQ(list2, Lines{"Punter"});
    EXPECT_EQ(NewChatLines(), (Lines{kGuardBanner, RetortTo("Punter")}));
    EXPECT_TRUE(DoneTo(ImCaption("Friend")).empty());
    EXPECT_TRUE(DoneTo(ImCaption("Friend", ImCaptionForm::Spaced)).empty());
  }
}

// The first form from the top of the z-order, then the second: the IM that opened last is on top.
TEST_F(EveryIm, OneTickHandlesEveryPuntTheFirstFormFirstAndEachFromTheTop) {
  Deliver("ArrowOld", "a b");
  Deliver("SpacedOld", "a b", ImCaptionForm::Spaced);
  Deliver("Friend", "hello");
  Deliver("ArrowNew", "a b");
  Deliver("SpacedNew", "a b", ImCaptionForm::Spaced);

  Guard();

  const Lines order = {"ArrowNew", "ArrowOld", "SpacedNew", "SpacedOld"};
  EXPECT_EQ(list2, order);
  Lines pairs;
  for (const std::string& sender : order) pairs.insert(pairs.end(), {kGuardBanner, RetortTo(sender)});
  EXPECT_EQ(NewChatLines(), pairs);
  EXPECT_TRUE(DoneTo(ImCaption("Friend")).empty());
}

// Whatever call of the tick the client opens an IM after, the tick never takes the text of one
// window for another's: no harmless IM is killed, its sender denied or answered, and the punt is
// handled once, by this tick or the next.
TEST_F(EveryIm, AnImOpenedDuringAGuardTickNeverMakesItActOnTheWrongWindow) {
  struct Case {
    const char* what;
    std::string below, belowMessage;
    std::string opening, openingMessage;
  };
  const Case cases[] = {
      {"a punt opened above a harmless IM", "Friendly", "hello", "Bad", "a b"},
      {"a harmless IM opened above a punt", "Bad", "a b", "Friendly", "hello"},
  };
  for (const Case& c : cases) {
    StartAfresh();
    Deliver(c.below, c.belowMessage);
    acting.ActAfter(0, nullptr);
    Guard();
    const std::size_t tickCalls = acting.calls();
    for (std::size_t call = 1; call <= tickCalls; ++call) {
      SCOPED_TRACE(std::string(c.what) + ", after call " + std::to_string(call) + " of " + std::to_string(tickCalls));
      StartAfresh();
      Deliver(c.below, c.belowMessage);
      acting.ActAfter(call, [&] { Deliver(c.opening, c.openingMessage); });
      Guard();
      Guard();

      EXPECT_TRUE(DoneTo(ImCaption("Friendly")).empty());
      EXPECT_EQ(DoneTo(ImCaption("Bad")), kHandled);
      EXPECT_EQ(list2, Lines{"Bad"});
      EXPECT_EQ(NewChatLines(), (Lines{kGuardBanner, RetortTo("Bad")}));
    }
  }
}

TEST_F(EveryIm, TheIgnoreWatchClosesEveryListedImWhateverStandsAboveIt) {
  ignoreList.Append("friend");
  ignoreList.Append("Pest");
  Deliver("Pest", "hi", ImCaptionForm::Spaced);
  Deliver("Someone", "hi");
  Deliver("pest", "hi");
  Deliver("Other", "hi", ImCaptionForm::Spaced);

  Ignore();

  EXPECT_EQ(DoneTo(ImCaption("Pest", ImCaptionForm::Spaced)), Lines{practice::kClosed});
  EXPECT_EQ(DoneTo(ImCaption("pest")), Lines{practice::kClosed});
  EXPECT_TRUE(DoneTo(ImCaption("Someone")).empty());
  EXPECT_TRUE(DoneTo(ImCaption("Other", ImCaptionForm::Spaced)).empty());
  EXPECT_EQ(ignoreList.Selected(), 1);
}

// The sender is read from the window that is closed, so an IM opened during the tick never has
// another closed in its place.
TEST_F(EveryIm, AnImOpenedDuringAnIgnoreTickNeverHasTheWrongOneClosed) {
  ignoreList.Append("Pest");
  const auto deliverFriend = [&] { Deliver("Friendly", "hi"); };
  acting.ActAfter(0, nullptr);
  deliverFriend();
  Ignore();
  const std::size_t tickCalls = acting.calls();
  for (std::size_t call = 1; call <= tickCalls; ++call) {
    SCOPED_TRACE("after call " + std::to_string(call) + " of " + std::to_string(tickCalls));
    StartAfresh();
    deliverFriend();
    acting.ActAfter(call, [&] { Deliver("Pest", "hi"); });
    Ignore();
    Ignore();
    EXPECT_TRUE(DoneTo(ImCaption("Friendly")).empty());
    EXPECT_EQ(DoneTo(ImCaption("Pest")), Lines{practice::kClosed});
  }
}

// --- End to end ---

class EveryImEndToEnd : public RobustnessTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartClient());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(Activate());
    linesBefore = ChatLines().size();
  }
  bool Killed(const std::string& caption) const {
    return client
        ->WaitForEvent([&](const e2e::EventLine& e) { return e.kind == "text-destroyed" && e.detail == caption; })
        .has_value();
  }
  Lines Touched(const std::string& caption) const {
    Lines kinds;
    for (const e2e::EventLine& event : client->Events()) {
      if (event.detail == caption && event.kind != "im-opened" && event.kind != "text-painted") {
        kinds.push_back(event.kind);
      }
    }
    return kinds;
  }

  std::size_t linesBefore = 0;
};

TEST_F(EveryImEndToEnd, APuntOfTheSecondFormIsKilledWhileAHandledImOfTheFirstStaysOpen) {
  client->Send(ImCommand("First", "you got punted"));
  ASSERT_TRUE(Killed(ImCaption("First")));
  client->Send(ImCommand("Second", "you got punted", ImCaptionForm::Spaced));
  ASSERT_TRUE(Killed(ImCaption("Second", ImCaptionForm::Spaced)));
  QuietSpell();

  EXPECT_EQ(Touched(ImCaption("First")), (Lines{"text-destroyed", "minimised"}));
  EXPECT_EQ(Touched(ImCaption("Second", ImCaptionForm::Spaced)), (Lines{"text-destroyed", "minimised"}));
  EXPECT_EQ(program->DeniedNames(), (Lines{"First", "Second"}));
  EXPECT_TRUE(AreBannerAndRetortPairs(GuardLines(ChatLines(), linesBefore), {"First", "Second"}, PuntKind::Error));
}

// The two open in one step of the client, so no tick ever sees the punt on top.
TEST_F(EveryImEndToEnd, APuntWithAHarmlessImOpenedAboveItInTheSameStepIsKilled) {
  for (const ImCaptionForm friendForm : {ImCaptionForm::Arrow, ImCaptionForm::Spaced}) {
    const std::string punter = friendForm == ImCaptionForm::Arrow ? "Punter" : "Punter2";
    client->Send("together 2\n" + ImCommand(punter, "you got punted", ImCaptionForm::Spaced) + "\n" +
                 ImCommand("Friend", "hello", friendForm));
    EXPECT_TRUE(Killed(ImCaption(punter, ImCaptionForm::Spaced)));
  }
  QuietSpell();

  EXPECT_TRUE(Touched(ImCaption("Friend")).empty());
  EXPECT_TRUE(Touched(ImCaption("Friend", ImCaptionForm::Spaced)).empty());
  EXPECT_EQ(program->DeniedNames(), (Lines{"Punter", "Punter2"}));
  EXPECT_TRUE(AreBannerAndRetortPairs(GuardLines(ChatLines(), linesBefore), {"Punter", "Punter2"}, PuntKind::Error));
}

}  // namespace
}  // namespace robustness
