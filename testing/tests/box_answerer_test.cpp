/*
 * Checks that BoxAnswerer presses a button in message boxes and records what each showed.
 * MessageBoxA returns only once its box is closed, so a test gets past the call only if the box
 * was answered while it ran, and the result shows which button was pressed.
 */
#include "testing/box_answerer.h"

#include <gtest/gtest.h>

#include <thread>

#include "practice_client/practice_client.h"

using testkit::BoxAnswerer;

namespace {

TEST(BoxAnswererTest, AnswersEachBoxAndKeepsWhatItSaid) {
  BoxAnswerer answerer;
  EXPECT_EQ(MessageBoxA(nullptr, "Please sign on before using this feature.", "Online", MB_ICONINFORMATION), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "Add some names to ignore first!", "Cobalt Doru", MB_OK), IDOK);
  const auto boxes = answerer.Seen();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].title, "Online");
  EXPECT_EQ(boxes[0].text, "Please sign on before using this feature.");
  EXPECT_TRUE(boxes[0].hasIcon);
  EXPECT_EQ(boxes[0].icon, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_EQ(boxes[0].buttons, std::vector<std::string>{"OK"});
  // MessageBoxA runs its box on the calling thread.
  EXPECT_EQ(boxes[0].threadId, GetCurrentThreadId());
  EXPECT_EQ(boxes[1].text, "Add some names to ignore first!");
  EXPECT_FALSE(boxes[1].hasIcon);
}

TEST(BoxAnswererTest, PressesTheButtonAskedForOrElseTheFirst) {
  struct Case {
    UINT type;
    int answer, result;
  };
  // The first box has a No button and gets it pressed; the second has no Yes, so its first button,
  // OK, is pressed instead.
  for (const Case& c : {Case{MB_YESNO | MB_ICONQUESTION, IDNO, IDNO}, Case{MB_OKCANCEL, IDYES, IDOK}}) {
    BoxAnswerer answerer({.title = {}, .answer = c.answer, .press = true});
    EXPECT_EQ(MessageBoxA(nullptr, "Really?", "Question", c.type), c.result) << c.type;
  }
}

TEST(BoxAnswererTest, LeavesThePracticeClientsOwnDialogAlone) {
  practice::PracticeClient client;
  BoxAnswerer answerer;
  HWND notice = client.RaiseNotice();
  EXPECT_EQ(MessageBoxA(nullptr, "Please sign on before using this feature.", "Online", MB_ICONINFORMATION), IDOK);
  EXPECT_TRUE(IsWindow(notice));
  ASSERT_EQ(answerer.Seen().size(), 1u);
  EXPECT_EQ(answerer.Seen()[0].title, "Online");
  EXPECT_TRUE(client.EventsOfKind(practice::kPressed).empty());
}

TEST(BoxAnswererTest, AnswersOnlyTheTitleItIsGiven) {
  BoxAnswerer online({.title = "Online", .answer = IDOK, .press = true});
  std::thread other([] { MessageBoxA(nullptr, "from elsewhere", "Other", MB_OK); });
  // Gives online the time to answer the box, if it wrongly would.
  Sleep(200);
  EXPECT_TRUE(online.Seen().empty());
  {
    BoxAnswerer any;
    EXPECT_TRUE(any.WaitForBoxes(1, std::chrono::seconds(5)));
    // The thread is held in MessageBoxA until its box is answered, so a join before the wait above
    // would not return.
    other.join();
    EXPECT_EQ(any.Seen()[0].text, "from elsewhere");
  }
  EXPECT_TRUE(online.Seen().empty());
}

}  // namespace
