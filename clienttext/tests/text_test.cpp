#include <gtest/gtest.h>

#include <string>

#include "clienttext/text.h"

using namespace std::string_literals;
using clienttext::WildcardMatch;

namespace {

struct MatchCase {
  std::string text;
  std::string pattern;
  bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << "'" << c.text << "' ~ '" << c.pattern << "'"; }

class WildcardMatchTable : public testing::TestWithParam<MatchCase> {};

TEST_P(WildcardMatchTable, AnswersAsTheTableSays) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(WildcardMatch(c.text, c.pattern), c.matches) << "text '" << c.text << "' pattern '" << c.pattern << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Elements, WildcardMatchTable,
    testing::Values(
        // "*" matches every text, the empty one too; an empty pattern only the empty text.
        MatchCase{"", "*", true}, MatchCase{"anything at all", "*", true}, MatchCase{"", "", true},
        MatchCase{"a", "", false},
        // "* *": any text holding a space, a lone space included, never the empty text.
        MatchCase{"hi there", "* *", true}, MatchCase{" ", "* *", true}, MatchCase{"", "* *", false},
        MatchCase{"nospace", "* *", false}, MatchCase{"tab\there", "* *", false},
        // Anchored at both ends, letter case significant.
        MatchCase{"OK", "OK*", true}, MatchCase{"OKAY", "OK*", true}, MatchCase{"ok", "OK*", false},
        MatchCase{"xOK", "OK*", false}, MatchCase{"OK", "OK", true}, MatchCase{"OKx", "OK", false},
        // Literal Chr(13) text, not a carriage return.
        MatchCase{"boom Chr(13) boom", "*Chr(13)*", true}, MatchCase{"boom\rboom", "*Chr(13)*", false},
        MatchCase{"Chr(32)", "*Chr(32)*", true}, MatchCase{"chr(32)", "*Chr(32)*", false},
        // Trailing NUL characters are ordinary characters a star swallows.
        MatchCase{"Welcome, Bob!\0\0\0"s, "WELCOME, *"s, false}, MatchCase{"WELCOME, BOB!\0\0\0"s, "WELCOME, *", true},
        MatchCase{"MDI\0\0"s, "MDICLIENT", false},
        // One-character elements.
        MatchCase{"abc", "a?c", true}, MatchCase{"ac", "a?c", false}, MatchCase{"a7c", "a#c", true},
        MatchCase{"abc", "a#c", false}, MatchCase{"b", "[abc]", true}, MatchCase{"d", "[abc]", false},
        MatchCase{"d", "[!abc]", true}, MatchCase{"q", "[a-z]", true}, MatchCase{"Q", "[a-z]", false},
        MatchCase{"-", "[a-]", true}, MatchCase{"!", "[a!]", true},
        // Two stars in a row match what one star matches.
        MatchCase{"File Transfer - 3 files", "FILE TRANSFER **", false},
        MatchCase{"FILE TRANSFER - 3", "FILE TRANSFER **", true}, MatchCase{"FILE TRANSFER ", "FILE TRANSFER **", true},
        MatchCase{"FILE TRANSFER", "FILE TRANSFER **", false},
        // Backtracking over several stars.
        MatchCase{"aXbXcXd", "*b*d", true}, MatchCase{"aXbXcXe", "*b*d", false}, MatchCase{"abab", "*ab", true},
        // Every byte value is an ordinary character.
        MatchCase{"\x8B\x9B\x97\xF7", "\x8B*\xF7", true}, MatchCase{"\xFF", "?", true}));

INSTANTIATE_TEST_SUITE_P(MalformedLists, WildcardMatchTable,
                         testing::Values(
                             // An opening bracket without its closing bracket stands for itself, and nothing past
                             // the pattern is read.
                             MatchCase{"[", "[", true}, MatchCase{"[ab", "[ab", true}, MatchCase{"a", "[a", false},
                             // A high-low range holds no character.
                             MatchCase{"m", "[z-a]", false}, MatchCase{"z", "[z-a]", false},
                             // An empty list matches nothing; a negated empty list any one character.
                             MatchCase{"a", "[]", false}, MatchCase{"", "[]", false}, MatchCase{"a", "[!]", true},
                             MatchCase{"", "[!]", false}));

TEST(WildcardMatch, HoldsUpOnLongNearMisses) {
  // A text of many "a"s against a pattern of many stars that needs a final "b" is the
  // classic exponential case for recursive matchers.
  std::string text(20000, 'a');
  std::string pattern;
  for (int i = 0; i < 30; ++i) pattern += "*a";
  EXPECT_FALSE(WildcardMatch(text, pattern + "*b"));
  EXPECT_TRUE(WildcardMatch(text + "b", pattern + "*b"));
}

TEST(CaseFolding, ChangesAsciiLettersOnly) {
  const std::string mixed = "Ab z\x00\xE9\xC9\x8A#9"s;
  EXPECT_EQ(clienttext::UpperCase(mixed), "AB Z\x00\xE9\xC9\x8A#9"s);
  EXPECT_EQ(clienttext::LowerCase(mixed), "ab z\x00\xE9\xC9\x8A#9"s);
}

TEST(Trim, RemovesSpacesOnlyAtBothEnds) {
  EXPECT_EQ(clienttext::Trim("  Bob Smith  "), "Bob Smith");
  EXPECT_EQ(clienttext::Trim("\tBob\t"), "\tBob\t");
  EXPECT_EQ(clienttext::Trim("    "), "");
  EXPECT_EQ(clienttext::Trim(""), "");
}

struct CutCase {
  std::string caption;
  std::string sender;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << "'" << c.caption << "'"; }

class SenderFromCaptionTable : public testing::TestWithParam<CutCase> {};

TEST_P(SenderFromCaptionTable, CutsAfterTheColonAndOneCharacter) {
  EXPECT_EQ(clienttext::SenderFromCaption(GetParam().caption), GetParam().sender);
}

INSTANTIATE_TEST_SUITE_P(Captions, SenderFromCaptionTable,
                         testing::Values(CutCase{">Instant Message From: Bob", "Bob"},
                                         CutCase{"  Instant Message From: Bob", "Bob"},
                                         CutCase{">Instant Message From:", ""}, CutCase{">Instant Message From: ", ""},
                                         CutCase{">Instant Message From:  Bob ", " Bob "},
                                         CutCase{">Instant Message From:Bob", "ob"}, CutCase{"Untitled", "ntitled"},
                                         CutCase{"", ""}, CutCase{"a:b:c", ":c"}));

TEST(MessageAfterSender, DropsTheNameAndTwoCharacters) {
  EXPECT_EQ(clienttext::MessageAfterSender("Bob: hi there", 3), "hi there");
  EXPECT_EQ(clienttext::MessageAfterSender("Bob: ", 3), "");
  EXPECT_EQ(clienttext::MessageAfterSender("Bob:", 3), "");
  EXPECT_EQ(clienttext::MessageAfterSender("", 0), "");
  EXPECT_EQ(clienttext::MessageAfterSender("xyz", 0), "z");
}

TEST(ScreenNameFromWelcome, TakesPositionTenToTheFirstBang) {
  EXPECT_EQ(clienttext::ScreenNameFromWelcome("Welcome, Bob!\0\0"s), "Bob");
  EXPECT_EQ(clienttext::ScreenNameFromWelcome("WELCOME, Bob!"), "Bob");
  EXPECT_EQ(clienttext::ScreenNameFromWelcome("Welcome, !"), "");
  EXPECT_EQ(clienttext::ScreenNameFromWelcome("Welcome, Bob"), "");
  EXPECT_EQ(clienttext::ScreenNameFromWelcome("Welcome, Bob! Hi!"), "Bob");
  EXPECT_EQ(clienttext::ScreenNameFromWelcome("Hi!"), "");
}

TEST(ContainsIgnoringCase, FindsTheWantedTextAnywhere) {
  EXPECT_TRUE(clienttext::ContainsIgnoringCase("&Send an instant message...", "Send an Instant Message"));
  EXPECT_TRUE(clienttext::ContainsIgnoringCase("anything", ""));
  EXPECT_FALSE(clienttext::ContainsIgnoringCase("Send Mail", "Send an Instant Message"));
}

TEST(BeginsWithIgnoringCase, FoldsOnlyLettersAndNeedsTheWholePrefix) {
  EXPECT_TRUE(clienttext::BeginsWithIgnoringCase(">INSTANT MESSAGE FROM: Bob", ">Instant Message From:"));
  EXPECT_TRUE(clienttext::BeginsWithIgnoringCase("RichCntl", "RICHCNTL"));
  EXPECT_TRUE(clienttext::BeginsWithIgnoringCase("anything", ""));
  EXPECT_FALSE(clienttext::BeginsWithIgnoringCase("RICHCNT", "RICHCNTL")) << "a text shorter than the prefix";
  EXPECT_FALSE(clienttext::BeginsWithIgnoringCase(" >Instant Message From:", ">Instant Message From:"));
  EXPECT_FALSE(clienttext::BeginsWithIgnoringCase("\xC9", "\xE9")) << "letters above the ASCII ones keep their case";
}

}  // namespace
