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

bool IsReadable(const MEMORY_BASIC_INFORMATION& memory) noexcept {
  constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                              PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  return memory.State == MEM_COMMIT && (memory.Protect & kReadable) != 0 &&
         (memory.Protect & (PAGE_GUARD | PAGE_NOACCESS)) == 0;
}

// The characters of a string that ends within readable memory, or fills the cap there: as many as
// the control will read of it. False for any other, which only the control may read.
template <typename Char>
bool StringLength(const Char* string, std::size_t& length) noexcept {
  length = 0;
  while (length < clienttext::kLongestTextRead) {
    MEMORY_BASIC_INFORMATION memory;
    const Char* at = string + length;
    if (VirtualQuery(at, &memory, sizeof memory) == 0 || !IsReadable(memory)) return false;
    const auto* end = static_cast<const char*>(memory.BaseAddress) + memory.RegionSize;
    const auto room = static_cast<std::size_t>(end - reinterpret_cast<const char*>(at)) / sizeof(Char);
    if (room == 0) return false;  // a character across the end of the region
    const std::size_t look = std::min(room, clienttext::kLongestTextRead - length);
    const Char* nul = std::find(at, at + look, Char{0});
    length += static_cast<std::size_t>(nul - at);
    if (nul != at + look) return true;
  }
  return true;
}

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

bool ReadMessageText(LPARAM message, bool unicode, HeapText& converted, std::string_view& text) noexcept {
  text = {};
  if (message == 0) return true;
  std::size_t length = 0;
  if (!unicode) {
    const auto* ansi = reinterpret_cast<const char*>(message);
    if (!StringLength(ansi, length)) return false;
    text = std::string_view(ansi, length);
    return true;
  }
  const auto* wide = reinterpret_cast<const wchar_t*>(message);
  if (!StringLength(wide, length) || !ToAnsi(wide, length, converted)) return false;
  text = converted.view();
  return true;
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
