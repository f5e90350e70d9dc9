// The messages a practice-client window records, as named sequences: what a space-key press or
// a mouse click sends, and so on. One call compares what a window received with one of them, and
// a failure names the messages, WM_KEYUP(VK_SPACE) rather than 257, 32, 0.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "practice_client/practice_client.h"

namespace testkit {

inline std::string MessageName(UINT message) {
  switch (message) {
    case WM_SETTEXT:
      return "WM_SETTEXT";
    case WM_CHAR:
      return "WM_CHAR";
    case WM_KEYDOWN:
      return "WM_KEYDOWN";
    case WM_KEYUP:
      return "WM_KEYUP";
    case WM_LBUTTONDOWN:
      return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP:
      return "WM_LBUTTONUP";
    case WM_CLOSE:
      return "WM_CLOSE";
    case WM_COMMAND:
      return "WM_COMMAND";
  }
  char number[32];
  std::snprintf(number, sizeof number, "message 0x%04X", message);
  return number;
}

inline std::string KeyName(WPARAM key) {
  switch (key) {
    case VK_SPACE:
      return "VK_SPACE";
    case VK_RETURN:
      return "VK_RETURN";
  }
  return std::to_string(key);
}

// The bytes in double quotes, each outside printable ASCII as \xNN.
inline std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      quoted += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      quoted += escaped;
    }
  }
  return quoted + "\"";
}

inline bool IsKey(UINT message) { return message == WM_KEYDOWN || message == WM_KEYUP; }
// The messages whose first parameter means something even when it is zero.
inline bool TakesWParam(UINT message) { return IsKey(message) || message == WM_CHAR || message == WM_COMMAND; }

}  // namespace testkit

// In the practice client's namespace, where GoogleTest looks for the printer of its type.
namespace practice {

// The message by name with the parameters that it carries: WM_KEYUP(VK_SPACE), WM_SETTEXT("hi"),
// WM_CHAR(13), WM_CLOSE. Any other field that is not zero shows too, so two different messages
// never print alike.
inline void PrintTo(const RecordedMessage& message, std::ostream* out) {
  std::vector<std::string> parameters;
  if (testkit::TakesWParam(message.message) || message.wParam != 0) {
    parameters.push_back(testkit::IsKey(message.message) ? testkit::KeyName(message.wParam)
                                                         : std::to_string(message.wParam));
  }
  if (message.lParam != 0) parameters.push_back("lParam " + std::to_string(message.lParam));
  if (message.message == WM_SETTEXT || !message.text.empty()) parameters.push_back(testkit::Quoted(message.text));
  *out << testkit::MessageName(message.message);
  if (parameters.empty()) return;
  *out << "(";
  for (std::size_t i = 0; i < parameters.size(); ++i) *out << (i == 0 ? "" : ", ") << parameters[i];
  *out << ")";
}

}  // namespace practice

namespace testkit {

using Sequence = std::vector<practice::RecordedMessage>;

inline const Sequence kSpaceKeyPress = {{WM_KEYDOWN, VK_SPACE, 0, ""}, {WM_KEYUP, VK_SPACE, 0, ""}};
inline const Sequence kMouseClick = {{WM_LBUTTONDOWN, 0, 0, ""}, {WM_LBUTTONUP, 0, 0, ""}};
inline const Sequence kCloseRequest = {{WM_CLOSE, 0, 0, ""}};

inline Sequence TextSet(const std::string& text) { return {{WM_SETTEXT, 0, 0, text}}; }
inline Sequence CharCode(WPARAM code) { return {{WM_CHAR, code, 0, ""}}; }
inline Sequence MenuCommand(WPARAM id) { return {{WM_COMMAND, id, 0, ""}}; }

// The parts one after the other.
inline Sequence Join(std::initializer_list<Sequence> parts) {
  Sequence joined;
  for (const Sequence& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

inline Sequence Repeated(const Sequence& part, int times) {
  Sequence repeated;
  for (int i = 0; i < times; ++i) repeated.insert(repeated.end(), part.begin(), part.end());
  return repeated;
}

// A chat line as the edit field receives it: the text set, then the carriage return that sends it.
inline Sequence ChatLinePost(const std::string& line) { return Join({TextSet(line), CharCode(13)}); }

inline std::string Listed(const Sequence& messages) {
  std::ostringstream out;
  out << "{";
  for (std::size_t i = 0; i < messages.size(); ++i) {
    out << (i == 0 ? " " : ", ");
    practice::PrintTo(messages[i], &out);
  }
  out << (messages.empty() ? "}" : " }");
  return out.str();
}

inline std::string Described(const Sequence& messages, std::size_t index) {
  if (index >= messages.size()) return "nothing";
  std::ostringstream out;
  practice::PrintTo(messages[index], &out);
  return out.str();
}

// Success when the window received exactly the expected messages, in order; otherwise the
// failure names the first difference and lists both sequences.
inline testing::AssertionResult ReceivedExactly(const Sequence& received, const Sequence& expected) {
  std::size_t first = 0;
  while (first < received.size() && first < expected.size() && received[first] == expected[first]) ++first;
  if (first == received.size() && first == expected.size()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "message " << first + 1 << " differs: expected " << Described(expected, first)
                                     << ", received " << Described(received, first)
                                     << "\n  expected: " << Listed(expected) << "\n  received: " << Listed(received);
}

}  // namespace testkit
