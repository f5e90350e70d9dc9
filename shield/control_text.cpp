// The control's text and its IM's caption, read as the guard reads them from outside the client.
#include <algorithm>
#include <cstring>

#include "clienttext/im_reading.h"
#include "clienttext/punt_patterns.h"
#include "shield_internal.h"

namespace shield::internal {
namespace {

// Sent on the control's own thread, which is a plain call, through every subclass it has. A
// Unicode control is asked in its own width and its answer converted here: Wine's conversion of a
// length asked in ANSI reads the text into a buffer whose size can wrap.
template <typename Char>
bool ReadInWidth(HWND control, HeapText& text) noexcept {
  constexpr bool wide = sizeof(Char) == sizeof(wchar_t);
  const auto send = wide ? SendMessageW : SendMessageA;
  const LRESULT reported = send(control, WM_GETTEXTLENGTH, 0, 0);
  const std::size_t length =
      reported <= 0 ? 0 : std::min(static_cast<std::size_t>(reported), clienttext::kLongestTextRead);
  if (!text.Reserve((length + 1) * sizeof(Char))) return false;
  const LRESULT answered = send(control, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()));
  text.SetLength(clienttext::JudgedLength(answered, length + 1));
  return true;
}

// A text of at most the cap's length in characters, in ANSI, cut to the cap.
bool ToAnsi(const wchar_t* wide, std::size_t length, HeapText& text) noexcept {
  const int wideLength = static_cast<int>(std::min(length, clienttext::kLongestTextRead));
  const int ansiLength = WideCharToMultiByte(CP_ACP, 0, wide, wideLength, nullptr, 0, nullptr, nullptr);
  if (ansiLength < 0 || !text.Reserve(static_cast<std::size_t>(ansiLength) + 1)) return false;
  const int copied = WideCharToMultiByte(CP_ACP, 0, wide, wideLength, text.data(), ansiLength, nullptr, nullptr);
  text.SetLength(copied <= 0 ? 0 : std::min(static_cast<std::size_t>(copied), clienttext::kLongestTextRead));
  return true;
}

// A caption longer than the room is not judged at all: such an IM is left to the guard.
constexpr int kLongestCaption = 1024;

}  // namespace

HeapText::~HeapText() {
  if (data_ != nullptr) HeapFree(GetProcessHeap(), 0, data_);
}

// Zeroed: a control that answers more than it wrote leaves NULs, as the guard's buffer would.
bool HeapText::Reserve(std::size_t bytes) noexcept {
  data_ = static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
  return data_ != nullptr;
}

bool ReadControlText(HWND control, HeapText& text) noexcept {
  if (!IsWindowUnicode(control)) return ReadInWidth<char>(control, text);
  HeapText wide;
  return ReadInWidth<wchar_t>(control, wide) &&
         ToAnsi(reinterpret_cast<const wchar_t*>(wide.data()), wide.length(), text);
}

// The text the window system keeps, without a message to the window.
bool ReadCaption(HWND window, HeapText& caption) noexcept {
  HeapText wide;
  if (!wide.Reserve(kLongestCaption * sizeof(wchar_t))) return false;
  auto* wideText = reinterpret_cast<wchar_t*>(wide.data());
  const int length = InternalGetWindowText(window, wideText, kLongestCaption);
  if (length <= 0 || length >= kLongestCaption - 1) return false;
  const int ansiLength = WideCharToMultiByte(CP_ACP, 0, wideText, length, nullptr, 0, nullptr, nullptr);
  if (ansiLength <= 0 || !caption.Reserve(static_cast<std::size_t>(ansiLength))) return false;
  const int copied = WideCharToMultiByte(CP_ACP, 0, wideText, length, caption.data(), ansiLength, nullptr, nullptr);
  caption.SetLength(copied <= 0 ? 0 : static_cast<std::size_t>(copied));
  return true;
}

// Over every character read, a word at a time (the paint gate hashes every text it is shown): a
// same-length change differs as surely as any other.
std::uint64_t HashOf(std::string_view text) noexcept {
  constexpr std::uint64_t kPrime = 0x100000001B3u;
  std::uint64_t hash = 0xCBF29CE484222325u ^ text.size();
  std::size_t at = 0;
  for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    hash = (hash ^ word) * kPrime;
    hash ^= hash >> 29;
  }
  for (; at < text.size(); ++at) hash = (hash ^ static_cast<unsigned char>(text[at])) * kPrime;
  return hash;
}

}  // namespace shield::internal
