// The shield's portable parts, natively and under Wine alike: its table of windows, and the rule of
// which window is an IM's text control and what of its text is judged, on a window tree of the
// test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "clienttext/im_reading.h"
#include "shield/classifier.h"
#include "shield/window_table.h"

using namespace std::string_literals;

namespace {

// --- The table ---

struct Key;
using Handle = Key*;
Handle HandleAt(std::uintptr_t value) { return reinterpret_cast<Handle>(value); }

struct Record {
  int value = 0;
};

using Table = shield::WindowTable<Handle, Record, 64, 4>;

// Handles whose home is the same place: they compete for its probes.
std::vector<Handle> Colliding(std::size_t count) {
  std::vector<Handle> found;
  const std::size_t home = Table::Home(HandleAt(0x1000));
  for (std::uintptr_t value = 0x1000; found.size() < count; value += 4) {
    if (Table::Home(HandleAt(value)) == home) found.push_back(HandleAt(value));
  }
  return found;
}

TEST(WindowTable, ItsHashReachesEveryPlaceOfItsSize) {
  static_assert(Table::kBits == 6);
  std::vector<bool> reached(Table::kSize);
  for (std::uintptr_t value = 4; value < 4 * 4096; value += 4) {
    const std::size_t home = Table::Home(HandleAt(value));
    ASSERT_LT(home, Table::kSize);
    reached[home] = true;
  }
  EXPECT_EQ(std::count(reached.begin(), reached.end(), true), static_cast<long>(Table::kSize));
}

TEST(WindowTable, ARecordIsFoundUntilFreedAndNewWhenClaimedAgain) {
  Table table;
  const Handle window = HandleAt(0x2468);
  EXPECT_EQ(table.Find(window), nullptr);
  Record* record = table.Claim(window);
  ASSERT_NE(record, nullptr);
  record->value = 7;
  EXPECT_EQ(table.Find(window), record);
  EXPECT_EQ(table.WindowOf(*record), window);
  EXPECT_EQ(table.Find(nullptr), nullptr);
  table.Free(*record);
  EXPECT_EQ(table.Find(window), nullptr);
  Record* again = table.Claim(window);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->value, 0) << "nothing of the record before stays";
}

TEST(WindowTable, AWindowBeyondItsProbesHasNoRecordAndAFreedPlaceIsWalkedPast) {
  Table table;
  const std::vector<Handle> windows = Colliding(5);
  std::vector<Record*> records;
  for (std::size_t at = 0; at < 4; ++at) records.push_back(table.Claim(windows[at]));
  EXPECT_EQ(std::count(records.begin(), records.end(), nullptr), 0);
  EXPECT_EQ(table.Claim(windows[4]), nullptr) << "its probes are all taken";
  EXPECT_EQ(table.Find(windows[4]), nullptr);
  table.Free(*records[1]);
  EXPECT_EQ(table.Find(windows[3]), records[3]) << "found past the freed place";
  EXPECT_EQ(table.Claim(windows[4]), records[1]) << "which a new window takes";
  EXPECT_EQ(table.Find(windows[1]), nullptr);
  for (const Handle window : {windows[0], windows[2], windows[3], windows[4]}) EXPECT_NE(table.Find(window), nullptr);
}

// --- The classifier ---

struct FakeWindow {
  std::string className;
  FakeWindow* parent = nullptr;
  std::vector<FakeWindow*> children;
  bool otherThread = false;
};

struct FakeWindows {
  FakeWindow desktop;
  std::vector<std::unique_ptr<FakeWindow>> all;

  FakeWindow* Add(FakeWindow* parent, std::string className, bool otherThread = false) {
    all.push_back(std::make_unique<FakeWindow>(FakeWindow{std::move(className), parent, {}, otherThread}));
    parent->children.push_back(all.back().get());
    return all.back().get();
  }

  FakeWindow* Parent(FakeWindow* window) const { return window->parent; }
  FakeWindow* FirstChild(FakeWindow* window) const {
    return window->children.empty() ? nullptr : window->children.front();
  }
  FakeWindow* Next(FakeWindow* window) const {
    const auto& siblings = window->parent->children;
    const auto at = std::find(siblings.begin(), siblings.end(), window);
    return at + 1 == siblings.end() ? nullptr : *(at + 1);
  }
  bool IsTopLevel(FakeWindow* window) const { return window->parent == &desktop; }
  bool OnThisThread(FakeWindow* window) const { return !window->otherThread; }
  // As the platform's: cut to the room, its NUL included.
  std::size_t ClassName(FakeWindow* window, char* buffer, std::size_t room) const {
    const std::size_t copied = std::min(window->className.size(), room - 1);
    std::memcpy(buffer, window->className.data(), copied);
    buffer[copied] = '\0';
    return copied;
  }
};

TEST(Classifier, AnImsTextIsItsFirstRichTextChildInTheFirstMdiAreaOfTheClientsFrame) {
  FakeWindows windows;
  FakeWindow* frame = windows.Add(&windows.desktop, "AOL Frame25");
  FakeWindow* area = windows.Add(frame, "MDIClient");
  FakeWindow* im = windows.Add(area, "AOL Child");
  FakeWindow* text = windows.Add(im, "RichCntl Unicode");  // the prefix, in other letter case
  FakeWindow* second = windows.Add(im, "RICHCNTL");
  FakeWindow* long_ = windows.Add(windows.Add(area, "AOL Child"), "RICHCNTL" + std::string(300, 'x'));
  FakeWindow* otherThread = windows.Add(windows.Add(area, "AOL Child", true), "RICHCNTL");
  FakeWindow* secondArea = windows.Add(windows.Add(windows.Add(frame, "MDIClient"), "AOL Child"), "RICHCNTL");
  FakeWindow* otherFrame = windows.Add(
      windows.Add(windows.Add(windows.Add(&windows.desktop, "AOL Frame25x"), "MDIClient"), "AOL Child"), "RICHCNTL");
  FakeWindow* notTopLevel =
      windows.Add(windows.Add(windows.Add(windows.Add(frame, "AOL Frame25"), "MDIClient"), "AOL Child"), "RICHCNTL");
  FakeWindow* shortClass = windows.Add(windows.Add(area, "AOL Child"), "RICHCNT");

  EXPECT_EQ(shield::ImOfTextControl(windows, text), im);
  EXPECT_EQ(shield::ImOfTextControl(windows, long_), long_->parent) << "a long class, read as far as it fits";
  for (FakeWindow* none : {second, otherThread, secondArea, otherFrame, notTopLevel, shortClass, im}) {
    SCOPED_TRACE(none->className);
    EXPECT_EQ(shield::ImOfTextControl(windows, none), nullptr);
  }
}

TEST(Classifier, TheTextIsJudgedAsTheGuardJudgesIt) {
  struct Case {
    std::string text;
    const char* caption;
    bool punt;
  };
  for (const Case& c : {Case{"Bob: hello there", ">Instant Message From: Bob", true},
                        Case{"Bob: hello", ">Instant Message From: Bob", false},
                        Case{"Bob: hello", "  instant message from: Al", true},  // cut after "Bo"
                        Case{"Bob: hi\0 there"s, ">Instant Message From: Bob", true},
                        Case{"Bob: hi\0there"s, ">Instant Message From: Bob", false}}) {
    SCOPED_TRACE(c.text + " / " + c.caption);
    EXPECT_EQ(shield::IsPunt(c.text, c.caption), c.punt);
  }
  EXPECT_TRUE(clienttext::IsImCaption(">INSTANT MESSAGE FROM: Bob"));
  EXPECT_TRUE(clienttext::IsImCaption("  Instant Message From:"));
  EXPECT_FALSE(clienttext::IsImCaption(" Instant Message From: Bob"));
}

TEST(Classifier, TheCharactersJudgedAreThoseTheControlSaysItCopiedWithinTheRoom) {
  EXPECT_EQ(clienttext::JudgedLength(5, 10), 5u);
  EXPECT_EQ(clienttext::JudgedLength(9, 10), 9u);
  EXPECT_EQ(clienttext::JudgedLength(10, 10), 9u) << "its NUL takes the last place";
  EXPECT_EQ(clienttext::JudgedLength(0x7FFFFFFF, 10), 9u);
  EXPECT_EQ(clienttext::JudgedLength(-1, 10), 0u);
  EXPECT_EQ(clienttext::JudgedLength(3, 0), 0u);
}

}  // namespace
