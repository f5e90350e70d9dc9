// The script language's text code: escapes that carry any byte, command lines read word by
// word, and event lines that come back as they went out.
#include <gtest/gtest.h>

#include <string>

#include "practice_script/script_text.h"

using namespace std::string_literals;
using practice::script::CommandLine;
using practice::script::EscapeText;
using practice::script::EscapeWord;
using practice::script::EventLine;
using practice::script::FormatEventLine;
using practice::script::ParseEventLine;
using practice::script::SyntaxError;
using practice::script::Unescape;

namespace {

std::string EveryByte() {
  std::string bytes;
  // The counter is an int because a char type of 8 bits could not reach 256, and the loop would
  // not end.
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

bool PrintableAscii(const std::string& text) {
  for (const char c : text) {
    // Holds whether char is signed or not: a byte such as 0xF7 is either negative, and below 0x20,
    // or above 0x7E.
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

}  // namespace

TEST(Unescape, DecodesEachEscape) {
  struct Case {
    std::string escaped, bytes;
  };
  // The case with a zero byte needs the s suffix, since a plain literal would end at the zero and
  // expect an empty string. Chr(13) is no escape and stays seven characters.
  const Case cases[] = {
      {"plain text", "plain text"},    {"\\x8B\\x9B\\x97\\xf7^v\\xB4)", "\x8B\x9B\x97\xF7^v\xB4)"},
      {"a\\rb\\nc\\td", "a\rb\nc\td"}, {"back\\\\slash", "back\\slash"},
      {"\\x00\\x20", "\0 "s},          {"Chr(13)", "Chr(13)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Unescape(c.escaped), c.bytes) << c.escaped;
}

TEST(Unescape, RefusesMalformedEscapes) {
  // In turn: an unknown letter, one digit too few, digits that are not hex, a backslash with
  // nothing after it, and no digits at all.
  for (const char* bad : {"\\q", "\\x4", "\\xZZ", "ends in \\", "\\x"}) {
    EXPECT_THROW(Unescape(bad), SyntaxError) << bad;
  }
}

TEST(Escape, CarriesEveryByteThroughPrintableAscii) {
  // The 256 bytes end in 0xFF, so their own space is an inner one; the space added here puts one
  // at the end as well, where EscapeText treats it differently.
  const std::string bytes = EveryByte() + " ";
  for (const auto escape : {EscapeText, EscapeWord}) {
    const std::string escaped = escape(bytes);
    EXPECT_TRUE(PrintableAscii(escaped)) << escaped;
    EXPECT_EQ(Unescape(escaped), bytes);
  }
}

TEST(Escape, TextKeepsInnerSpacesAndWordKeepsNone) {
  EXPECT_EQ(EscapeText(" a b "), "\\x20a b\\x20");
  EXPECT_EQ(EscapeWord(" a b "), "\\x20a\\x20b\\x20");
}

TEST(CommandLine, WordsEndAtASpaceAndTheRestIsOneText) {
  CommandLine line("im Bob  hello  there ");
  EXPECT_EQ(line.Word("command"), "im");
  EXPECT_EQ(line.Word("sender"), "Bob");
  // The first space after Bob ends the word and is dropped; the second belongs to the text, as
  // does the one at the end.
  EXPECT_EQ(line.Rest(), " hello  there ");
  EXPECT_EQ(line.Rest(), "");
}

TEST(CommandLine, WordsAndTextsTakeEscapes) {
  CommandLine line("im Big\\x20Bob \\x8B\\r");
  // Called only to move past the command word, so its result is not looked at.
  line.Word("command");
  EXPECT_EQ(line.Word("sender"), "Big Bob");
  EXPECT_EQ(line.Rest(), "\x8B\r");
}

TEST(CommandLine, NumbersAreWholeAndInRange) {
  CommandLine line("burst 10 3 250");
  line.Word("command");
  EXPECT_EQ(line.Number("N", 0, 100), 10);
  EXPECT_EQ(line.Number("M", 1, 100), 3);
  EXPECT_EQ(line.Number("K", 0, 100000), 250);
  line.End();
  // -1 and 101 are out of range, 1x has a tail, the empty line has no word, and " 5" begins with
  // an empty one.
  for (const char* bad : {"-1", "1x", "", "101", " 5"}) {
    CommandLine numbers(bad);
    EXPECT_THROW(numbers.Number("N", 0, 100), SyntaxError) << bad;
  }
}

TEST(CommandLine, WindowsAreWrittenAsTheEventLinesWriteThem) {
  // 6699 is 0x1A2B in decimal: the same window, refused for want of its prefix. The mixed case in
  // the first word shows that hex digits are read in either case, though WindowWord writes small
  // letters.
  CommandLine line("close 0x1a2B 6699");
  line.Word("command");
  EXPECT_EQ(line.Window("window"), 0x1A2Bu);
  EXPECT_THROW(line.Window("window"), SyntaxError) << "a window needs its 0x";
  EXPECT_EQ(practice::script::WindowWord(0x1A2B), "0x1a2b");
  EXPECT_EQ(practice::script::WindowWord(0), "0");
}

TEST(CommandLine, MissingOrLeftOverWordsAreErrors) {
  CommandLine empty("");
  EXPECT_THROW(empty.Word("sender"), SyntaxError);
  CommandLine extra("signoff now");
  extra.Word("command");
  EXPECT_THROW(extra.End(), SyntaxError);
  // Word takes "im" and one space, which leaves " Bob"; the next word is therefore empty, and not
  // Bob.
  CommandLine doubled("im  Bob");
  doubled.Word("command");
  EXPECT_THROW(doubled.Word("sender"), SyntaxError);
}

TEST(EventLines, ComeBackAsTheyWentOut) {
  // The details try the edges: a space at the end, no detail, a single space, a tab, and all byte
  // values. One time is negative, which the signed parse has to accept.
  const EventLine events[] = {
      {123456, "chat-line", 0x2A04C, "\x8B\x9B\x97\xF7^v\xB4)Cobalt Doru by ZeNiK "},
      {7, "focus", 0x10, ""},
      {-5, "echo", 0, " "},
      {1, "im-sent", 0x1, "$im_off\tThis anti kicks ass!"},
      {2, "error", 0, EveryByte()},
  };
  for (const EventLine& event : events) {
    const std::string line = FormatEventLine(event);
    EXPECT_TRUE(PrintableAscii(line)) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(ParseEventLine(line), event) << line;
    // A return within the detail goes out as \r in two characters, so a raw one at the end can
    // only belong to the line end.
    EXPECT_EQ(ParseEventLine(line + "\r"), event) << "a CRLF line end is read as a line end";
  }
}

TEST(EventLines, ReadsTheDocumentedForm) {
  const std::optional<EventLine> event = ParseEventLine("1500 minimised 0x1f >Instant Message From: Bob");
  ASSERT_TRUE(event);
  EXPECT_EQ(*event, (EventLine{1500, "minimised", 0x1F, ">Instant Message From: Bob"}));
}

TEST(EventLines, RefusesWhatIsNoEventLine) {
  // Too few fields in the first three, then a time that is no number, a window without its prefix,
  // and a detail with an unknown escape, which must give an empty result and not an exception.
  for (const char* bad : {"", "12", "12 kind", "x kind 0", "12 kind 1f", "12 kind 0 bad\\q"}) {
    EXPECT_FALSE(ParseEventLine(bad)) << bad;
  }
}
