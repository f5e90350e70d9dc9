// What the program tells the shield inside a client's process: a named section of shared memory
// per client process, made fresh by the program that hooks that client and read by the shield.
//
// Any process of the member's account can open and write the section, so the shield takes no
// message, parameter or target from it on trust: it posts only kWakeMessage, only to a window of
// kWakeClass outside the client's process, and only for the hook that calls it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace shield {

inline constexpr std::uint32_t kSectionMagic = 0xC0BA1703;  // a section filled in with this layout

// The program's wake window, its class and the one message the shield ever posts to it.
inline constexpr wchar_t kWakeClass[] = L"CobaltDoruShieldWake";
inline constexpr UINT kWakeMessage = WM_APP + 0x1D0;

struct SharedState {
  std::uint32_t magic;
  std::uint32_t programProcessId;  // the program that hooked the client
  std::uint64_t wakeWindow;        // that program's window of kWakeClass
  std::uint64_t hook;              // the program's hook: the shield acts for that hook alone
  volatile LONG guarding;          // 1 while the program's guard is active
  volatile LONG wakePosted;        // 1 from the shield's post until the guard's next tick: one post is enough
};

// The section's name for one client process: "Local\CobaltDoruShield-" and the process id in
// decimal, built in place so that the shield allocates nothing.
struct SectionName {
  explicit SectionName(DWORD clientProcessId) noexcept {
    constexpr wchar_t kPrefix[] = L"Local\\CobaltDoruShield-";
    std::size_t at = 0;
    for (const wchar_t c : kPrefix) {
      if (c != L'\0') text[at++] = c;
    }
    wchar_t digits[10];
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<wchar_t>(L'0' + clientProcessId % 10);
      clientProcessId /= 10;
    } while (clientProcessId != 0);
    while (count > 0) text[at++] = digits[--count];
    text[at] = L'\0';
  }
  wchar_t text[48] = {};
};

// The shield's file, beside the program's exe, and the one procedure it exports: the in-context
// hook on the creation of the client's windows.
inline constexpr wchar_t kShieldFileName[] = L"cobalt_doru_shield.dll";
inline constexpr char kHookProcedureName[] = "ShieldWindowCreated";

}  // namespace shield
