/*
 * Converts between arbitrary bytes and the printable lines of the script language, for commands
 * coming in and for event lines going both ways. Lines are split at spaces first and the pieces
 * unescaped afterwards, so an escaped space cannot split a word. A CommandLine is used up from the
 * front: each read takes what the one before left, so callers must read arguments in their written
 * order. Commands report bad input by throwing SyntaxError, while ParseEventLine gives an empty
 * result.
 */
#include "practice_script/script_text.h"

#include <charconv>

namespace practice::script {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte that a \xHH escape starting at escaped[at] (the x) stands for.
char HexByte(std::string_view escaped, std::size_t at) {
  // A digit beyond the end counts as a bad one, so "\x4" is refused without reading past the text.
  // For "F7" the digits are 15 and 7, and 15 * 16 + 7 = 247.
  const int high = at + 1 < escaped.size() ? HexValue(escaped[at + 1]) : -1;
  const int low = at + 2 < escaped.size() ? HexValue(escaped[at + 2]) : -1;
  if (high < 0 || low < 0) throw SyntaxError("\\x needs two hex digits");
  return static_cast<char>(high * 16 + low);
}

char SimpleEscape(char code) {
  switch (code) {
    case '\\':
      return '\\';
    case 'r':
      return '\r';
    case 'n':
      return '\n';
    case 't':
      return '\t';
    default:
      throw SyntaxError(std::string("unknown escape \\") + code);
  }
}

void AppendEscaped(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\\':
      out += "\\\\";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  // The byte must be unsigned here: as a signed char 0xF7 would be negative and index outside the
  // digits. As it is, the high half gives F and the low half 7, written \xF7.
  if (byte < 0x20 || byte >= 0x7F) {
    out += "\\x";
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
  } else {
    out += static_cast<char>(byte);
  }
}

std::string Escape(std::string_view bytes, bool escapeEverySpace) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Spaces at either end are escaped even in a text, so that they stay visible and cannot be
    // lost at a line's end; " a b " becomes \x20a b\x20.
    const bool atAnEnd = i == 0 || i + 1 == bytes.size();
    if (bytes[i] == ' ' && (escapeEverySpace || atAnEnd)) {
      out += "\\x20";
    } else {
      AppendEscaped(out, static_cast<unsigned char>(bytes[i]));
    }
  }
  return out;
}

// Splits off the text up to the next space; the space itself is dropped.
std::string_view TakeField(std::string_view& rest) {
  const std::size_t space = rest.find(' ');
  const std::string_view field = rest.substr(0, space);
  // The test for npos is needed because npos + 1 wraps to 0, which would hand back the same text
  // again and never use it up. Only one space is dropped, so two in a row make the next field
  // empty.
  rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
  return field;
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view digits, int base = 10) {
  Number value{};
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // from_chars stops quietly at the first character it cannot use, so the end is compared too:
  // "1x" fails although 1 was read. A value too large for the type fails through error.
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::optional<std::uintptr_t> ParseWindow(std::string_view field) {
  // Zero is written without a prefix by WindowWord, so it is accepted before the prefix is asked
  // for. from_chars does not take "0x" itself, hence the cut below.
  if (field == "0") return 0;
  if (!field.starts_with("0x")) return std::nullopt;
  return ParseNumber<std::uintptr_t>(field.substr(2), 16);
}

}  // namespace

std::string Unescape(std::string_view escaped) {
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '\\') {
      out += escaped[i];
    } else if (i + 1 == escaped.size()) {
      throw SyntaxError("a lone backslash ends the line; write \\\\");
    } else if (escaped[i + 1] == 'x') {
      out += HexByte(escaped, i + 1);
      // Moves to the second digit, and the loop's own step goes past it. HexByte has thrown by now
      // if the digits were not there.
      i += 3;
    } else {
      out += SimpleEscape(escaped[++i]);
    }
  }
  return out;
}

std::string EscapeText(std::string_view bytes) { return Escape(bytes, false); }

std::string EscapeWord(std::string_view bytes) { return Escape(bytes, true); }

CommandLine::CommandLine(std::string_view line) : rest_(line) {}

std::string CommandLine::Word(std::string_view what) {
  if (rest_.empty()) throw SyntaxError("missing " + std::string(what));
  const std::string_view word = TakeField(rest_);
  // Comes from two spaces in a row, or from one at the start; it is refused so that a slip in
  // spacing cannot shift the arguments.
  if (word.empty()) throw SyntaxError("empty " + std::string(what) + " (write a space in a word as \\x20)");
  return Unescape(word);
}

long CommandLine::Number(std::string_view what, long least, long most) {
  const std::string word = Word(what);
  const std::optional<long> value = ParseNumber<long>(word);
  if (!value || *value < least || *value > most) {
    throw SyntaxError(std::string(what) + " must be a whole number from " + std::to_string(least) + " to " +
                      std::to_string(most) + ", not \"" + word + "\"");
  }
  return *value;
}

std::uintptr_t CommandLine::Window(std::string_view what) {
  const std::string word = Word(what);
  const std::optional<std::uintptr_t> window = ParseWindow(word);
  if (!window)
    throw SyntaxError(std::string(what) + " must be written as in the event lines (0x1a2b), not \"" + word + "\"");
  return *window;
}

std::string CommandLine::Rest() {
  const std::string text = Unescape(rest_);
  // Emptied so that a second call gives an empty text and End finds nothing left over.
  rest_ = {};
  return text;
}

void CommandLine::End() const {
  // The single space after the last word went with that word, so "signoff " passes, while a second
  // space is left over and throws.
  if (!rest_.empty()) throw SyntaxError("unexpected \"" + std::string(rest_) + "\"");
}

std::string WindowWord(std::uintptr_t window) {
  if (window == 0) return "0";
  // Two digits for each byte and one place for the closing zero, 17 chars for a 64-bit handle.
  // to_chars writes no closing zero, so the array is zeroed and its last place kept out of reach.
  char hex[2 * sizeof(std::uintptr_t) + 1] = {};
  std::to_chars(hex, hex + sizeof hex - 1, window, 16);
  return std::string("0x") + hex;
}

std::string FormatEventLine(const EventLine& event) {
  std::string line = std::to_string(event.micros) + ' ' + event.kind + ' ' + WindowWord(event.window);
  // The kind goes out unescaped and so must hold no space. An empty detail adds no space after the
  // window.
  if (!event.detail.empty()) line += ' ' + EscapeText(event.detail);
  return line;
}

std::optional<EventLine> ParseEventLine(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  EventLine event;
  // The three TakeField calls must stay in this order, for each shortens line; what remains after
  // them is the detail, with its inner spaces.
  const std::optional<std::int64_t> micros = ParseNumber<std::int64_t>(TakeField(line));
  event.kind = std::string(TakeField(line));
  const std::optional<std::uintptr_t> window = ParseWindow(TakeField(line));
  if (!micros || event.kind.empty() || !window) return std::nullopt;
  event.micros = *micros;
  event.window = *window;
  try {
    event.detail = Unescape(line);
  } catch (const SyntaxError&) {
    return std::nullopt;
  }
  return event;
}

}  // namespace practice::script
