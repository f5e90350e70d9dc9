// What the DLL has in place of the C runtime, which it does not link: its entry point, and the C
// functions that compiled code calls: the four GCC asks of code with no C library (for copies,
// fills and comparisons it makes calls of), and the two that string_view's inline code calls.
// Nothing here runs in a thread of the client's at its start or end.
#include <windows.h>

#include <cstddef>
#include <cstdint>

// The entry the linker looks for by default. It starts nothing: the shield's state is all
// constant-initialised, and it needs no word of a thread's start or end.
extern "C" BOOL WINAPI DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) noexcept {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}

extern "C" void* memcpy(void* to, const void* from, std::size_t count) noexcept {
  auto* target = static_cast<unsigned char*>(to);
  const auto* source = static_cast<const unsigned char*>(from);
  for (std::size_t i = 0; i < count; ++i) target[i] = source[i];
  return to;
}

extern "C" void* memmove(void* to, const void* from, std::size_t count) noexcept {
  auto* target = static_cast<unsigned char*>(to);
  const auto* source = static_cast<const unsigned char*>(from);
  if (reinterpret_cast<std::uintptr_t>(target) <= reinterpret_cast<std::uintptr_t>(source)) {
    for (std::size_t i = 0; i < count; ++i) target[i] = source[i];
  } else {
    for (std::size_t i = count; i != 0; --i) target[i - 1] = source[i - 1];
  }
  return to;
}

extern "C" void* memset(void* to, int value, std::size_t count) noexcept {
  auto* target = static_cast<unsigned char*>(to);
  for (std::size_t i = 0; i < count; ++i) target[i] = static_cast<unsigned char>(value);
  return to;
}

extern "C" int memcmp(const void* left, const void* right, std::size_t count) noexcept {
  const auto* a = static_cast<const unsigned char*>(left);
  const auto* b = static_cast<const unsigned char*>(right);
  for (std::size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// string_view's find calls it.
extern "C" void* memchr(const void* bytes, int wanted, std::size_t count) noexcept {
  const auto* byte = static_cast<const unsigned char*>(bytes);
  for (; count != 0; --count, ++byte) {
    if (*byte == static_cast<unsigned char>(wanted)) return const_cast<unsigned char*>(byte);
  }
  return nullptr;
}

// string_view's length of a C string calls it where the call is not folded, as in a debug build.
extern "C" std::size_t strlen(const char* text) noexcept {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}
