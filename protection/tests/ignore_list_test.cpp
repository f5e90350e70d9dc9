// The ignore list: names added on Enter, and the watch that closes the IMs of listed names.
#include <gtest/gtest.h>

#include <atomic>

#include "practice_client/practice_client.h"
#include "protection/ignore_list.h"
#include "protection/settings.h"
#include "protection_fixture.h"
#include "testing/box_answerer.h"

namespace protection {
namespace {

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

using IgnoreListTest = ProtectionTest;

TEST_F(IgnoreListTest, EnterAddsTheTextBoxesNameEvenWhenEmptyOrListedAlready) {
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
TEST_F(IgnoreListTest, IgnoreTickClosesImsOfListedNamesInAnyLetterCase) {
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

TEST_F(IgnoreListTest, IgnoreTickAsksEveryTickWhileTheImStaysAndSelectsTheLastName) {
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

TEST_F(IgnoreListTest, StartIsRefusedOnAnEmptyListAndOtherwiseSwitchesTheWatch) {
  forms::Button3D startStop{form, {120, 120, 855, 375}, "Start", {}, 0x00FFFFFF};
  forms::Timer watch{form, 1, false, [] {}};
  {
    testkit::BoxAnswerer answerer;
    ToggleIgnore(list1, startStop, watch);
    const std::vector<testkit::Box> boxes = answerer.Seen();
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

TEST_F(IgnoreListTest, ClearWhileRunningKeepsTheWatchGoingWithNothingToIgnore) {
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
    testkit::BoxAnswerer answerer;
    ToggleIgnore(list1, startStop, watch);
    EXPECT_EQ(answerer.Seen().size(), 1u) << "Stop is refused on the empty list";
  }
  EXPECT_EQ(startStop.Caption(), "Stop");
  EXPECT_TRUE(watch.Enabled());

  list1.Append("Bob");
  IgnoreTick(kit, list1);
  EXPECT_FALSE(IsWindow(im));
}

}  // namespace
}  // namespace protection
