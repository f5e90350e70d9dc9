// The practice client's script language at the level of text: escapes that let any byte
// through a line of ASCII, the reading of a command line word by word, and the event lines
// the client writes. Shared with the end-to-end harness, which writes commands and reads
// event lines. Texts are Windows-1252 byte strings.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace practice::script {

// A command line the language cannot read; the message says what was wrong.
struct SyntaxError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Decodes \\ \r \n \t and \xHH (two hex digits); any other backslash sequence is an error.
std::string Unescape(std::string_view escaped);

// Writes a text as printable ASCII: a backslash, control characters and bytes from 0x7F up
// become escapes. EscapeText writes a space at either end as \x20 so that the text survives
// trimming; EscapeWord writes every space so, for a word of a command.
std::string EscapeText(std::string_view bytes);
std::string EscapeWord(std::string_view bytes);

// Reads one command line from the left: words end at a space, and the rest of the line, after
// the one space that ends the last word read, is a text that may hold spaces of its own.
class CommandLine {
 public:
  explicit CommandLine(std::string_view line);

  // The next word, unescaped; what names it in the error when it is missing.
  std::string Word(std::string_view what);
  long Number(std::string_view what, long least, long most);
  // A window handle written as in the event lines: 0x-prefixed hexadecimal.
  std::uintptr_t Window(std::string_view what);
  // The rest of the line, unescaped; empty when nothing is left.
  std::string Rest();
  // Fails when words are left over.
  void End() const;

 private:
  std::string_view rest_;
};

// One line of the client's event stream: "<micros> <kind> <window>[ <detail>]", the window
// as 0x-prefixed hexadecimal (0 for none) and the detail escaped with EscapeText.
struct EventLine {
  std::int64_t micros = 0;
  std::string kind;
  std::uintptr_t window = 0;
  std::string detail;
  bool operator==(const EventLine&) const = default;
};

std::string FormatEventLine(const EventLine& event);
// A window handle as the event lines and the commands write it.
std::string WindowWord(std::uintptr_t window);
std::optional<EventLine> ParseEventLine(std::string_view line);

}  // namespace practice::script
