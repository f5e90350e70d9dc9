// The kit against the practice client's real windows, on a thread of their own, so every
// message crosses threads as it crosses processes with the real client.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "clientkit/client_kit.h"
#include "clientkit/win32_window_system.h"
#include "clienttext/punt_patterns.h"
#include "practice_client/practice_client.h"
#include "testing/box_answerer.h"
#include "testing/counting_window_system.h"
#include "testing/message_sequences.h"

using namespace std::string_literals;
using clientkit::ClientKit;
using practice::ImCaptionForm;
using practice::PracticeClient;

namespace {

class KitTest : public testing::Test {
 protected:
  clientkit::Win32WindowSystem win32;
  testkit::BoxAnswerer boxes;
  PracticeClient client;
  ClientKit kit{win32};
};

// The message of a window as the guard reads it: its caption first, then its text control.
std::optional<clientkit::ImMessage> ImMessageOf(ClientKit& kit, HWND window) {
  const std::optional<clientkit::CaptionedIm> im = kit.CaptionedImOf(window);
  if (!im) return {};
  return kit.ImMessageOf(*im);
}

std::optional<std::string> MessageOf(ClientKit& kit, HWND window) {
  const std::optional<clientkit::ImMessage> read = ImMessageOf(kit, window);
  if (!read) return {};
  return read->message;
}

// --- Lookups ---

TEST_F(KitTest, FindsTheFrameAndItsMdiArea) {
  EXPECT_EQ(kit.ClientFrame(), client.Frame());
  EXPECT_EQ(kit.ClientMdiArea(), client.MdiArea());
}

TEST(KitWithoutClient, LookupsGiveNoWindowAndActionsDoNothing) {
  clientkit::Win32WindowSystem win32;
  testkit::BoxAnswerer boxes;
  ClientKit kit{win32};
  EXPECT_EQ(kit.ClientFrame(), nullptr);
  EXPECT_EQ(kit.ClientMdiArea(), nullptr);
  EXPECT_EQ(kit.ChildWithCaption(nullptr, ""), nullptr);
  EXPECT_EQ(kit.ChildWithClass(nullptr, ""), nullptr);
  EXPECT_EQ(kit.WindowCaption(nullptr), "");
  EXPECT_EQ(kit.WindowClassName(nullptr), std::string(250, '\0'));
  EXPECT_EQ(kit.ControlText(nullptr), "");
  EXPECT_EQ(kit.FindOpenIm(), nullptr);
  EXPECT_EQ(kit.ImSenderName(), "");
  EXPECT_EQ(kit.ImMessageText(), "");
  EXPECT_EQ(kit.ChatRoomWindow(), nullptr);
  EXPECT_EQ(kit.CurrentScreenName(), "");
  kit.SetControlText(nullptr, "x");
  kit.SendCharCodeWithoutWaiting(nullptr, 13);
  kit.SendCloseWithoutWaiting(nullptr);
  kit.MinimiseWithoutWaiting(nullptr);
  kit.MoveBelowWithoutWaiting(nullptr);
  kit.AwaitClient();
  kit.PressWithSpaceKey(nullptr);
  kit.PressWithMouse(nullptr);
  kit.SendCloseMessage(nullptr);
  kit.KillImText(nullptr);
  kit.PostChatLine("nobody hears this");
  kit.DismissClientModal();
  EXPECT_FALSE(kit.RequireSignOn());
  ASSERT_EQ(boxes.Seen().size(), 1u);
}

TEST_F(KitTest, ChildWithCaptionTakesTheTopmostPassingChildAndIgnoresCase) {
  HWND parent = client.AddTopLevel("PracticeParent", "parent");
  HWND first = client.AddChild(parent, "PracticeChild", "OKAY then");
  HWND second = client.AddChild(parent, "PracticeChild", "ok");
  HWND grandchildHost = client.AddChild(parent, "PracticeChild", "host");
  client.AddChild(grandchildHost, "PracticeChild", "Deep Down");

  // Children are stacked in the order they were created: the first is at the top.
  EXPECT_EQ(kit.ChildWithCaption(parent, "OK"), first);
  EXPECT_EQ(kit.ChildWithCaption(parent, "ok"), first);
  EXPECT_EQ(kit.ChildWithCaption(parent, "OK then"), nullptr);
  EXPECT_EQ(kit.ChildWithCaption(parent, "okay THEN"), first);
  EXPECT_EQ(kit.ChildWithCaption(parent, "Deep"), nullptr) << "grandchildren are never searched";
  EXPECT_EQ(kit.ChildWithCaption(parent, ""), first);
  client.Destroy(first);
  EXPECT_EQ(kit.ChildWithCaption(parent, "OK"), second);
  EXPECT_EQ(kit.ChildWithCaption(client.AddTopLevel("PracticeParent", "empty"), ""), nullptr);
}

TEST_F(KitTest, ChildWithClassMatchesTheNameAsAPrefix) {
  HWND parent = client.AddTopLevel("PracticeParent", "parent");
  HWND shortClass = client.AddChild(parent, "_AOL_Ed", "too short");
  HWND longer = client.AddChild(parent, "_AOL_EditPlus", "longer");
  HWND capitals = client.AddChild(parent, "_AOL_EDIT", "capitals");

  EXPECT_EQ(kit.ChildWithClass(parent, "_AOL_Edit"), longer);
  client.Destroy(longer);
  EXPECT_EQ(kit.ChildWithClass(parent, "_AOL_Edit"), capitals);
  EXPECT_EQ(kit.ChildWithClass(parent, "_aol_ed"), shortClass);
  EXPECT_EQ(kit.ChildWithClass(parent, ""), shortClass);
  EXPECT_EQ(kit.WindowClassName(capitals), "_AOL_EDIT" + std::string(250 - 9, '\0'));
}

TEST_F(KitTest, ReadsLongCaptionsAndEveryByteValue) {
  std::string every;
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
  const std::string longCaption(10000, 'x');
  HWND parent = client.AddTopLevel("PracticeParent", "parent");
  HWND window = client.AddChild(parent, "PracticeChild", every);
  EXPECT_EQ(kit.WindowCaption(window), every);
  client.SetText(window, longCaption);
  EXPECT_EQ(kit.WindowCaption(window), longCaption);
  EXPECT_EQ(kit.ControlText(window), longCaption);
  EXPECT_EQ(kit.WindowCaption(client.AddChild(parent, "PracticeChild", "")), "");
}

// Changes a window's text between the length query and the read.
class TextChanger final : public clientkit::ForwardingWindowSystem {
 public:
  TextChanger(WindowSystem& inner, PracticeClient& client, HWND window, std::string replacement)
      : ForwardingWindowSystem(inner), client_(client), window_(window), replacement_(std::move(replacement)) {}
  int GetWindowTextLengthA(HWND window) override {
    int length = ForwardingWindowSystem::GetWindowTextLengthA(window);
    client_.SetText(window_, replacement_);
    return length;
  }
  LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    LRESULT result = ForwardingWindowSystem::SendMessageA(window, message, wParam, lParam);
    if (message == WM_GETTEXTLENGTH) client_.SetText(window_, replacement_);
    return result;
  }

 private:
  PracticeClient& client_;
  HWND window_;
  std::string replacement_;
};

TEST_F(KitTest, ATextThatChangesWhileReadKeepsTheFirstLength) {
  HWND parent = client.AddTopLevel("PracticeParent", "parent");
  struct Case {
    std::string before, after, caption, control;
  };
  for (const Case& c : {Case{"abcdef", "xy", "xy\0\0\0\0"s, "xy\0   "s}, Case{"abc", "vwxyz", "vwx", "vwx"}}) {
    HWND window = client.AddChild(parent, "PracticeChild", c.before);
    TextChanger changer(win32, client, window, c.after);
    ClientKit changing(changer);
    EXPECT_EQ(changing.WindowCaption(window), c.caption);
    client.SetText(window, c.before);
    EXPECT_EQ(changing.ControlText(window), c.control);
  }
}

// A control may report any length: the kit reads no more than the shield does, and cuts the message
// from that much, so that both judge a longer text by the same first part.
TEST_F(KitTest, AControlTextIsReadUpToTheLengthTheShieldReadsToo) {
  HWND parent = client.AddTopLevel("PracticeParent", "parent");
  const std::string longest(clienttext::kLongestTextRead, 'x');
  HWND window = client.AddChild(parent, "PracticeChild", longest + " tail");
  EXPECT_EQ(kit.ControlText(window), longest);
}

// A Unicode control that claims any length it likes, and notes the largest buffer it was asked
// to fill: the platform's ANSI conversion asks it for as much as it claimed.
struct ClaimingControl {
  static constexpr wchar_t kText[] = L"Eve: h\u00e9llo";
  static inline LRESULT claimed = 0;
  static inline WPARAM largestAsked = 0;

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETTEXTLENGTH) return claimed;
    if (message == WM_GETTEXT) {
      largestAsked = std::max(largestAsked, wParam);
      const std::size_t copied = std::min<std::size_t>(wParam == 0 ? 0 : wParam - 1, std::size(kText) - 1);
      auto* buffer = reinterpret_cast<wchar_t*>(lParam);
      std::copy_n(kText, copied, buffer);
      if (wParam > 0) buffer[copied] = L'\0';
      return static_cast<LRESULT>(copied);
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
};

TEST_F(KitTest, AUnicodeControlIsAskedInItsOwnWidthForNoMoreThanTheCap) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = ClaimingControl::Procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"ClaimingControl";
  RegisterClassW(&windowClass);
  const HWND control = CreateWindowExW(0, L"ClaimingControl", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(control, nullptr);
  for (const LRESULT claimed : {LRESULT{15}, LRESULT{0x7FFFFFFF}, LRESULT{-1}}) {
    SCOPED_TRACE(claimed);
    ClaimingControl::claimed = claimed;
    ClaimingControl::largestAsked = 0;
    const std::string text = kit.ControlText(control);
    EXPECT_LE(ClaimingControl::largestAsked, clienttext::kLongestTextRead + 1);
    if (claimed == 15) {
      EXPECT_EQ(text, "Eve: h\xE9llo") << "converted to the ANSI code page";
    }
  }
  DestroyWindow(control);
}

// A rich-text control keeps a NUL inside its text and counts it: the guard judges the characters
// after it, as the shield does (clienttext::JudgedLength), in either width.
template <typename Char>
struct NulControl {
  static constexpr Char kText[] = {'E', 'v', 'e', ':', ' ', 'h', 'i', '\0', ' ', 't', 'h', 'e', 'r', 'e', '\0'};
  static constexpr std::size_t kLength = std::size(kText) - 1;

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETTEXTLENGTH) return kLength;
    if (message == WM_GETTEXT) {
      const std::size_t copied = std::min<std::size_t>(wParam == 0 ? 0 : wParam - 1, kLength);
      auto* buffer = reinterpret_cast<Char*>(lParam);
      std::copy_n(kText, copied, buffer);
      if (wParam > 0) buffer[copied] = 0;
      return static_cast<LRESULT>(copied);
    }
    return sizeof(Char) == 1 ? DefWindowProcA(window, message, wParam, lParam)
                             : DefWindowProcW(window, message, wParam, lParam);
  }
};

TEST_F(KitTest, ANulInsideAControlTextIsJudgedWithWhatFollowsIt) {
  WNDCLASSA ansiClass{};
  ansiClass.lpfnWndProc = NulControl<char>::Procedure;
  ansiClass.hInstance = GetModuleHandleA(nullptr);
  ansiClass.lpszClassName = "RICHCNTL Nul";
  RegisterClassA(&ansiClass);
  WNDCLASSW wideClass{};
  wideClass.lpfnWndProc = NulControl<wchar_t>::Procedure;
  wideClass.hInstance = GetModuleHandleW(nullptr);
  wideClass.lpszClassName = L"RICHCNTL Nul Unicode";
  RegisterClassW(&wideClass);
  HWND parent = client.AddTopLevel("PracticeParent", ">Instant Message From: Eve");
  const HWND ansi = CreateWindowExA(0, "RICHCNTL Nul", "", WS_CHILD, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
  ASSERT_NE(ansi, nullptr);
  const auto read = ImMessageOf(kit, parent);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->message, "hi\0 there"s);
  EXPECT_TRUE(clienttext::ClassifyPunt(read->message).has_value()) << "its blank is after the NUL";
  const HWND wide =
      CreateWindowExW(0, L"RICHCNTL Nul Unicode", L"", WS_CHILD, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(kit.ControlText(wide), "Eve: hi\0 there"s);
  DestroyWindow(ansi);
  DestroyWindow(wide);
}

// --- Actions, by the messages they send ---

TEST_F(KitTest, ActionsSendTheMessagesOfKeyboardAndMouse) {
  HWND parent = client.AddTopLevel("PracticeParent", "parent");
  struct Case {
    const char* name;
    std::function<void(HWND)> act;
    testkit::Sequence expected;
  };
  const std::vector<Case> cases = {
      {"SetControlText", [&](HWND w) { kit.SetControlText(w, "hi \x8B"); }, testkit::TextSet("hi \x8B")},
      {"SendCharCodeWithoutWaiting",
       [&](HWND w) {
         kit.SendCharCodeWithoutWaiting(w, 13);
         kit.AwaitClient();
       },
       testkit::CharCode(13)},
      {"PressWithSpaceKey", [&](HWND w) { kit.PressWithSpaceKey(w); }, testkit::kSpaceKeyPress},
      {"PressWithMouse", [&](HWND w) { kit.PressWithMouse(w); }, testkit::kMouseClick},
      {"SendCloseMessage", [&](HWND w) { kit.SendCloseMessage(w); }, testkit::kCloseRequest},
      {"SendCloseWithoutWaiting",
       [&](HWND w) {
         kit.SendCloseWithoutWaiting(w);
         kit.AwaitClient();
       },
       testkit::kCloseRequest},
  };
  for (const Case& c : cases) {
    HWND window = client.AddChild(parent, "PracticeChild", "target");
    c.act(window);
    EXPECT_TRUE(testkit::ReceivedExactly(client.MessagesOf(window), c.expected)) << c.name;
  }
}

TEST_F(KitTest, ACloseRequestDestroysAChildAndLeavesItsParent) {
  HWND im = client.DeliverIm("Bob", "hello");
  kit.KillImText(im);
  EXPECT_TRUE(IsWindow(im));
  EXPECT_EQ(kit.ChildWithClass(im, "RICHCNTL"), nullptr);
  EXPECT_EQ(client.EventsOfKind(practice::kTextDestroyed).size(), 1u);
}

TEST_F(KitTest, KeepOnTopMakesAWindowTopmost) {
  HWND own = CreateWindowExA(0, "STATIC", "own", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  kit.KeepOnTop(own);
  EXPECT_TRUE(GetWindowLongA(own, GWL_EXSTYLE) & WS_EX_TOPMOST);
  DestroyWindow(own);
}

// --- Sign-on state and screen name ---

TEST_F(KitTest, SignedOffMeansTheBoxAndFalse) {
  EXPECT_FALSE(kit.RequireSignOn());
  const std::vector<testkit::Box> seen = boxes.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, "Please sign on before using this feature.");
  EXPECT_EQ(seen[0].title, "Online");
  EXPECT_EQ(seen[0].icon, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_EQ(seen[0].buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(kit.CurrentScreenName(), "");
  HWND welcome = client.SignOn("Bob");
  EXPECT_EQ(kit.WelcomeWindow(), welcome);
  EXPECT_TRUE(kit.RequireSignOn());
  EXPECT_EQ(boxes.Seen().size(), 1u);
}

TEST_F(KitTest, TheScreenNameIsCutFromTheWelcomeCaption) {
  struct Case {
    std::string caption, name;
  };
  const std::vector<Case> cases = {
      {"Welcome, Bob!", "Bob"},
      {"WELCOME, Bob!", "Bob"},
      {"Welcome, !", ""},
      {"Welcome, Bob", ""},
      {"Welcome, Bob! Have fun!", "Bob"},
      // The buffer holds 199 characters of caption: a "!" at the 199th is found, at the 200th not.
      {"Welcome, " + std::string(189, 'x') + "!", std::string(189, 'x')},
      {"Welcome, " + std::string(190, 'x') + "!", ""},
  };
  for (const Case& c : cases) {
    client.SignOnCaption(c.caption);
    EXPECT_TRUE(kit.RequireSignOn()) << c.caption;
    EXPECT_EQ(kit.CurrentScreenName(), c.name) << c.caption;
    client.SignOff();
  }
}

TEST_F(KitTest, AFrameWithOneBlankInItsTitleIsSignedOnButHasNoName) {
  client.SetFrameTitle("America Online");
  client.SignOn("Bob");
  EXPECT_TRUE(kit.RequireSignOn());
  EXPECT_EQ(kit.CurrentScreenName(), "");
  EXPECT_TRUE(boxes.Seen().empty());
}

// --- Chat room and chat lines ---

TEST_F(KitTest, ARoomNeedsAllThreeDirectChildren) {
  HWND notRoom = client.AddMdiChild("PracticeRoom", "no list box");
  client.AddChild(notRoom, "_AOL_Edit", "");
  client.AddChild(notRoom, "_AOL_View", "");
  HWND deep = client.AddChild(notRoom, "PracticeChild", "");
  client.AddChild(deep, "_AOL_Listbox", "");
  EXPECT_EQ(kit.ChatRoomWindow(), nullptr);

  HWND lower = client.OpenChatRoom("Lower");
  EXPECT_EQ(kit.ChatRoomWindow(), lower);
  HWND upper = client.AddMdiChild("PracticeRoom", "Upper");
  client.AddChild(upper, "_AOL_EditField", "");
  client.AddChild(upper, "_AOL_View", "");
  client.AddChild(upper, "_AOL_Listbox", "");
  EXPECT_EQ(kit.ChatRoomWindow(), upper)
      << "the room higher in z-order, its edit class merely beginning with _AOL_Edit";
}

TEST_F(KitTest, PostsLinesAsBytesAndEmptyLinesToo) {
  client.OpenChatRoom();
  const std::string prefix = "\x8B\x9B\x97\xF7\x5E\x76\xB4\x29";
  kit.PostChatLine(prefix + "hello");
  kit.PostChatLine("");
  EXPECT_EQ(client.ChatTranscript(), (std::vector<std::string>{prefix + "hello", ""}));
}

// Posts one more line from inside the first pump, as a timer tick would.
class NestedPoster final : public clientkit::ForwardingWindowSystem {
 public:
  using ForwardingWindowSystem::ForwardingWindowSystem;
  ClientKit* kit = nullptr;
  std::vector<std::string> nested;
  void PumpPendingMessages() override {
    ForwardingWindowSystem::PumpPendingMessages();
    if (nested.empty()) return;
    auto lines = std::move(nested);
    nested.clear();
    for (const auto& line : lines) kit->PostChatLine(line);
  }
};

TEST_F(KitTest, ALinePostedDuringAPostWaitsForTheEarlierCarriageReturn) {
  client.OpenChatRoom();
  NestedPoster poster(win32);
  ClientKit posting(poster);
  poster.kit = &posting;
  poster.nested = {"inner one", "inner two"};
  posting.PostChatLine("outer one");
  posting.PostChatLine("outer two");
  EXPECT_EQ(client.ChatTranscript(), (std::vector<std::string>{"outer one", "inner one", "inner two", "outer two"}));
}

TEST_F(KitTest, WithNoRoomALineIsDropped) {
  kit.PostChatLine("lost");
  client.OpenChatRoom();
  EXPECT_TRUE(client.ChatTranscript().empty());
}

// --- Instant-message windows ---

TEST_F(KitTest, TheArrowFormIsFoundBeforeTheSpacedFormWhateverTheirOrder) {
  HWND arrow = client.DeliverIm("First", "one");
  HWND spaced = client.DeliverIm("Second", "two", ImCaptionForm::Spaced);
  EXPECT_EQ(kit.FindOpenIm(), arrow);
  EXPECT_EQ(kit.ImSenderName(), "First");
  EXPECT_EQ(kit.ImMessageText(), "one");
  client.Destroy(arrow);
  EXPECT_EQ(kit.FindOpenIm(), spaced);
  EXPECT_EQ(kit.ImSenderName(), "Second");
  EXPECT_EQ(kit.ImMessageText(), "two");
}

TEST_F(KitTest, ReadsSenderAndMessageAsTheCaptionAndTextGiveThem) {
  struct Case {
    std::string caption, text, sender, message;
  };
  const std::vector<Case> cases = {
      {">INSTANT MESSAGE FROM: Bob", "Bob: hi", "Bob", "hi"},
      {"  Instant Message From: Bob", "Bob: hi there", "Bob", "hi there"},
      {">Instant Message From:", "xy", "", ""},
      {">Instant Message From:  Bob ", " Bob : a", " Bob ", "a"},
      {">Instant Message From: Bob", "Bob:", "Bob", ""},
      {">Instant Message From: Bob", "Bob: ", "Bob", ""},
      {">Instant Message From: Bob", "Bob: \x01\xFF\x8B", "Bob", "\x01\xFF\x8B"},
  };
  for (const Case& c : cases) {
    HWND im = client.DeliverImRaw(c.caption, c.text);
    EXPECT_EQ(kit.ImSenderName(), c.sender) << c.caption;
    EXPECT_EQ(kit.ImMessageText(), c.message) << c.caption;
    client.Destroy(im);
  }
}

// Opens another IM the moment an IM's text has been read, as a busy client would.
class ImOpener final : public clientkit::ForwardingWindowSystem {
 public:
  ImOpener(WindowSystem& inner, PracticeClient& client) : ForwardingWindowSystem(inner), client_(client) {}
  LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    LRESULT result = ForwardingWindowSystem::SendMessageA(window, message, wParam, lParam);
    if (message == WM_GETTEXT && !opened_) {
      opened_ = true;
      client_.DeliverIm("Al", "x");
    }
    return result;
  }

 private:
  PracticeClient& client_;
  bool opened_ = false;
};

TEST_F(KitTest, AMessageIsCutByTheSenderOfItsOwnWindow) {
  client.DeliverIm("Bobby", "CHR(13)");
  ImOpener opener(win32, client);
  ClientKit busy(opener);
  EXPECT_EQ(busy.ImMessageText(), "CHR(13)") << "a shorter name from the new IM would leave ': ' in the message";
}

TEST_F(KitTest, AnImWithoutTextControlReadsEmptyAndIsNotChanged) {
  HWND im = client.DeliverImRaw(">Instant Message From: Bob", "", false);
  EXPECT_EQ(kit.ImMessageText(), "");
  kit.KillImText(im);
  EXPECT_TRUE(IsWindow(im));
  EXPECT_TRUE(client.EventsOfKind(practice::kTextDestroyed).empty());
}

TEST_F(KitTest, FindingAnImCostsTwoCaptionScansWhenNoneIsOpen) {
  for (int i = 0; i < 5; ++i) client.AddMdiChild("PracticeChild", "window " + std::to_string(i));
  testkit::CountingWindowSystem counting(win32);
  ClientKit counted(counting);
  counted.ClientMdiArea();
  const std::size_t areaLookup = counting.calls();
  counting.Reset();
  EXPECT_EQ(counted.FindOpenIm(), nullptr);
  // Per scan: the MDI area afresh, its first child, and for each of the 5 children a caption
  // length, a caption read and a step to the next.
  EXPECT_EQ(counting.calls(), 2 * (areaLookup + 1 + 5 * 3));
}

TEST_F(KitTest, ListsEveryImTheFirstFormFromTheTopThenTheSecond) {
  HWND spacedOld = client.DeliverIm("A", "a", ImCaptionForm::Spaced);
  HWND arrowOld = client.DeliverIm("B", "b");
  client.AddMdiChild("PracticeChild", "Instant Message From: C");
  HWND handled = client.DeliverImRaw(">INSTANT MESSAGE FROM: D", "", false);
  HWND withoutText = client.AddMdiChild("PracticeChild", "  Instant Message From: G");
  client.AddChild(withoutText, "Button", "OK");
  HWND spacedNew = client.DeliverIm("E", "e", ImCaptionForm::Spaced);
  HWND arrowNew = client.DeliverIm("F", "f");
  std::vector<HWND> all;
  for (const clientkit::CaptionedIm& im : kit.ImWindows()) all.push_back(im.window);
  EXPECT_EQ(all, (std::vector<HWND>{arrowNew, handled, arrowOld, spacedNew, withoutText, spacedOld}));
  EXPECT_EQ(kit.ImWindows()[1].caption, ">INSTANT MESSAGE FROM: D");
  EXPECT_EQ(kit.ImWindowsWithChildren(), (std::vector<HWND>{arrowNew, arrowOld, spacedNew, withoutText, spacedOld}));
}

// The window a handle names is looked at again: it may have lost its text, or be another window now.
TEST_F(KitTest, AHeldImMessageComesOnlyFromAnImOfEitherFormWithItsText) {
  EXPECT_EQ(MessageOf(kit, client.DeliverIm("Bobby", "hi there", ImCaptionForm::Spaced)), "hi there");
  EXPECT_EQ(MessageOf(kit, client.DeliverImRaw(">instant message from: Al", "Al: yo")), "yo");
  EXPECT_EQ(MessageOf(kit, client.DeliverImRaw(">Instant Message From: Al", "", false)), std::nullopt);
  EXPECT_EQ(MessageOf(kit, client.OpenSendImWindow()), std::nullopt) << "it holds the member's own text";
  EXPECT_EQ(MessageOf(kit, nullptr), std::nullopt);
}

// One message reads a short text; one that may not have fitted its buffer is read whole all the same.
TEST_F(KitTest, AHeldImMessageIsReadWholeWhateverItsLength) {
  testkit::CountingWindowSystem counting(win32);
  ClientKit counted(counting);
  for (const std::size_t length : {std::size_t{0}, std::size_t{10}, std::size_t{4089}, std::size_t{4090},
                                   std::size_t{4091}, std::size_t{100000}}) {
    const std::string message(length, 'm');
    HWND im = client.DeliverIm("Al", message);  // the control holds "Al: " and the message
    EXPECT_EQ(MessageOf(counted, im), message) << length << " characters";
    client.Destroy(im);
  }
  // A caption longer than one call's buffer is read whole, or the sender's length would cut the text wrongly.
  for (const std::size_t length : {std::size_t{231}, std::size_t{232}, std::size_t{233}, std::size_t{5000}}) {
    const std::string sender(length, 's');
    HWND im = client.DeliverIm(sender, "hi there");
    EXPECT_EQ(MessageOf(counted, im), "hi there") << length << " characters of sender";
    client.Destroy(im);
  }
  HWND im = client.DeliverIm("Al", "short");
  counting.Reset();
  MessageOf(counted, im);
  // The caption, the first child and its class, and the text.
  EXPECT_EQ(counting.calls(), 4u);
}

// --- Idle bot's modal dismissal ---

TEST_F(KitTest, DismissesStrayModalsButNotTheExemptOnes) {
  struct Case {
    std::string child;
    bool pressed;
  };
  const std::vector<Case> cases = {{"Favorite Places", false},     {"favorite places and more", false},
                                   {"File Transfer - 10%", false}, {"File Transfer ", false},
                                   {"File Transfer", true},        {"Keyword", true}};
  for (const Case& c : cases) {
    client.ClearEvents();
    HWND modal = client.RaiseModal("Some Modal", {c.child});
    kit.DismissClientModal();
    EXPECT_EQ(client.EventsOfKind(practice::kPressed).size(), c.pressed ? 1u : 0u) << c.child;
    EXPECT_EQ(IsWindow(modal) != 0, !c.pressed) << c.child;
    if (IsWindow(modal)) client.Destroy(modal);
  }
  HWND buttonless = client.RaiseModal("No buttons", {"Keyword"}, 0);
  kit.DismissClientModal();
  EXPECT_TRUE(IsWindow(buttonless));
}

// --- Sending instant messages ---

// Drops the client's menu commands, as a client whose menu lacks the item would.
class MenuCommandSwallower final : public clientkit::ForwardingWindowSystem {
 public:
  using ForwardingWindowSystem::ForwardingWindowSystem;
  LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) return 0;
    return ForwardingWindowSystem::SendMessageA(window, message, wParam, lParam);
  }
};

TEST_F(KitTest, RunsTheFirstMenuItemContainingTheText) {
  HWND frame = client.Frame();
  kit.RunMenuCommandByText(frame, "send an INSTANT message");
  ASSERT_EQ(client.EventsOfKind(practice::kMenuCommand).size(), 1u);
  EXPECT_NE(kit.ChildWithCaption(client.MdiArea(), "Send Instant Message"), nullptr);

  client.ClearEvents();
  kit.RunMenuCommandByText(frame, "no such item anywhere");
  ASSERT_EQ(client.EventsOfKind(practice::kMenuCommand).size(), 1u);
  EXPECT_EQ(client.EventsOfKind(practice::kMenuCommand)[0].detail, "0");

  client.ClearEvents();
  kit.RunMenuCommandByText(frame, "");
  HMENU first = GetSubMenu(GetMenu(frame), 0);
  ASSERT_EQ(client.EventsOfKind(practice::kMenuCommand).size(), 1u);
  EXPECT_EQ(client.EventsOfKind(practice::kMenuCommand)[0].detail, std::to_string(GetMenuItemID(first, 0)));
}

TEST_F(KitTest, SendsAnImThroughTheSendWindowAndClosesIt) {
  EXPECT_TRUE(kit.SendInstantMessage("$im_off", "This anti kicks ass!"));
  const auto sent = client.EventsOfKind(practice::kImSent);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].detail, "$im_off\tThis anti kicks ass!");
  EXPECT_EQ(kit.ChildWithCaption(client.MdiArea(), "Send Instant Message"), nullptr);
  EXPECT_TRUE(kit.AwaitClientNoticeOk());
  EXPECT_EQ(client.EventsOfKind(practice::kPressed).size(), 1u);
  EXPECT_EQ(FindWindowA("#32770", "America Online"), nullptr);
}

TEST_F(KitTest, ASendWindowOpenedByHandIsFilledAndSent) {
  client.OpenSendImWindow();
  MenuCommandSwallower swallower(win32);
  ClientKit byHand(swallower);
  byHand.SendInstantMessage("Bob", "hi");
  ASSERT_EQ(client.EventsOfKind(practice::kImSent).size(), 1u);
  EXPECT_EQ(client.EventsOfKind(practice::kImSent)[0].detail, "Bob\thi");
}

TEST_F(KitTest, ASendWindowWithTooFewIconsIsClosedUnsent) {
  HWND window = client.AddMdiChild("PracticeSendIm", "Send Instant Message");
  client.AddChild(window, "_AOL_Edit", "");
  client.AddChild(window, "RICHCNTL", "");
  std::vector<HWND> icons;
  for (int i = 0; i < 9; ++i) icons.push_back(client.AddChild(window, "_AOL_Icon", "icon"));
  MenuCommandSwallower swallower(win32);
  ClientKit byHand(swallower);
  byHand.SendInstantMessage("Bob", "hi");
  for (HWND icon : icons) EXPECT_TRUE(testkit::ReceivedExactly(client.MessagesOf(icon), {}));
  EXPECT_TRUE(testkit::ReceivedExactly(client.MessagesOf(window), testkit::kCloseRequest));
}

TEST_F(KitTest, WaitsEndByTheirTimeOutOrCancelAndDoNothingMore) {
  MenuCommandSwallower swallower(win32);
  ClientKit impatient(swallower, clientkit::WaitBounds{std::chrono::milliseconds(200), nullptr});
  EXPECT_FALSE(impatient.SendInstantMessage("Bob", "hi"));
  EXPECT_FALSE(impatient.AwaitClientNoticeOk());
  EXPECT_TRUE(client.EventsOfKind(practice::kImSent).empty());

  std::atomic<bool> cancel{true};
  ClientKit cancelled(swallower, clientkit::WaitBounds{std::chrono::hours(1), &cancel});
  EXPECT_FALSE(cancelled.SendInstantMessage("Bob", "hi"));
  EXPECT_FALSE(cancelled.AwaitClientNoticeOk());
  EXPECT_TRUE(cancelled.Cancelled());
  EXPECT_FALSE(impatient.Cancelled());
  EXPECT_TRUE(client.EventsOfKind(practice::kPressed).empty());
}

TEST_F(KitTest, ANoticeWithoutOkEndsTheWaitAndStays) {
  HWND notice = client.RaiseNotice();
  client.Destroy(kit.ChildWithCaption(notice, "OK"));
  kit.AwaitClientNoticeOk();
  EXPECT_TRUE(IsWindow(notice));
  HWND real = client.RaiseNotice();
  client.Destroy(notice);
  kit.AwaitClientNoticeOk();
  EXPECT_FALSE(IsWindow(real));
  EXPECT_EQ(client.EventsOfKind(practice::kPressed).size(), 1u);
}

}  // namespace
