// What the protection tests share: the practice client, the program's kit over it through a
// window system that lets a test step into a tick, and the controls that hold the features'
// state on a hidden form; and the main window's controls for the handlers' tests.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clientkit/client_kit.h"
#include "clientkit/win32_window_system.h"
#include "forms/forms.h"
#include "practice_client/practice_client.h"
#include "protection/advertiser.h"
#include "protection/chance.h"
#include "protection/ignore_list.h"
#include "protection/punt_guard.h"
#include "testing/counting_window_system.h"
#include "testing/expected_texts.h"

namespace protection {

using Lines = std::vector<std::string>;

// A draw that makes ChooseOneOf(k) give n.
RandomDraw Choosing(int n, int k);

// The retort a draw of Choosing(1, 5) picks for an error punt from that sender.
std::string RetortTo(const std::string& sender);

// A tick with an agenda of its own that names no window, so that it reads every IM.
void GuardTick(clientkit::ClientKit& kit, DeniedList denied, const RandomDraw& draw);
void IgnoreTick(clientkit::ClientKit& kit, forms::ListBox& ignoredNames);
using testkit::ImCaption;

// Lets a test step into a tick: handlers run inside the pumps of chat posts, one a pump, as
// timers that come due there would; and an action runs once, right after the window-system call
// of a chosen number, as the client opening a window at that moment of a tick would.
class SteppingWindowSystem final : public clientkit::ForwardingWindowSystem {
 public:
  using ForwardingWindowSystem::ForwardingWindowSystem;
  std::deque<std::function<void()>> insidePumps;  // one a pump, in order

  void ActAfter(std::size_t call, std::function<void()> action);
  std::size_t calls() const { return calls_; }

  void PumpPendingMessages() override;

 private:
  void AfterWindowCall() override;

  std::size_t calls_ = 0;
  std::size_t actAfter_ = 0;
  std::function<void()> action_;
};

// Makes chosen window-manager calls fail, to show which handlers go on past a failure.
class FailingWindowSystem final : public clientkit::ForwardingWindowSystem {
 public:
  using ForwardingWindowSystem::ForwardingWindowSystem;
  bool failScreenNameRead = false;  // the frame lookup by class and title, which only the screen-name read makes
  HWND failShowOf = nullptr;        // a window that cannot be minimised or shown
  std::string failLine;             // a chat line that cannot be put into the edit field
  HWND failTextOf = nullptr;        // a control whose text cannot be read

  HWND FindWindowA(LPCSTR className, LPCSTR title) override;
  BOOL ShowWindow(HWND window, int command) override;
  BOOL ShowWindowAsync(HWND window, int command) override;
  LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Notes how many calls had reached the window manager at the first close request, the kill.
class KillCounter final : public clientkit::ForwardingWindowSystem {
 public:
  // Through the counting decorator as the window system, not a copy of its own forwarding.
  explicit KillCounter(testkit::CountingWindowSystem& counting)
      : ForwardingWindowSystem(static_cast<clientkit::WindowSystem&>(counting)), counting_(counting) {}
  std::size_t callsToTheKill = 0;

  BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    const BOOL result = ForwardingWindowSystem::SendNotifyMessageA(window, message, wParam, lParam);
    if (message == WM_CLOSE && callsToTheKill == 0) callsToTheKill = counting_.calls();
    return result;
  }

 private:
  testkit::CountingWindowSystem& counting_;
};

// The client and the program's side, fresh for each case.
class ProtectionFixture {
 public:
  // Ticks of the guard with the agenda that the program keeps from one tick to the next.
  void Guard(const RandomDraw& draw = Choosing(1, 5)) { GuardTick(kit, {list1, list2}, draw, guardAgenda); }
  void Advert(const RandomDraw& draw) { AdvertTick(kit, advertTicks, list1, draw); }
  void Adverts(int ticks, const RandomDraw& draw);

  static Lines Items(const forms::ListBox& list);
  Lines Transcript() const { return client.ChatTranscript(); }
  // What happened to the client, leaving out its own painting of IM texts: not the program's doing.
  std::vector<practice::ClientEvent> ActedOn() const;
  // The kinds of what happened to one window, in order.
  Lines KindsFor(HWND window, const std::string& caption) const;
  std::size_t Count(std::string_view kind) const { return client.EventsOfKind(kind).size(); }

  practice::PracticeClient client;
  clientkit::Win32WindowSystem windows;
  SteppingWindowSystem stepping{windows};
  clientkit::ClientKit kit{stepping, {.timeout = std::chrono::seconds(5)}};

  forms::Form form{{.caption = "Protection test"}};
  forms::ListBox list1{form, {120, 360, 1695, 450}, {"Arial", 8.25}};  // the denied names
  std::vector<std::string> list2;  // the denied names again, for the guard's duplicate test
  TickAgenda guardAgenda{TickAgenda::First::Held};
  int advertTicks = 0;  // the advertiser's ticks since its last post
};

// The fixture with the main window's buttons, label, text box, timers and menu.
class ProtectionTest : public testing::Test, public ProtectionFixture {
 protected:
  ProtectionTest();

  forms::Button3D ssCommand1{form, {120, 120, 1140, 360}, "Activate", {}, 0x00FFFFFF};
  forms::Label label2{form, {1200, 120, 615, 375}, "", 0x0000FF00, {}};
  forms::TextBox text1{form, {120, 930, 855, 390}, 10, {"Arial", 9}};
  forms::Timer timer1{form, 1, false, [] {}};
  forms::Timer timer3{form, 100, true, [] {}};
  forms::Menu menu{form, {{.caption = "Idle Bot", .checked = true}}};
  forms::Menu::ItemRef idlebot = menu.Find({"Idle Bot"});
};

}  // namespace protection
