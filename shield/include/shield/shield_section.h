// What the program and the shield inside a client's process tell each other: a named section of
// shared memory per client process, made fresh by the program that hooks that client. The program
// says whether it guards and where to post a wake-up; the shield says which IM text controls it
// watches and which of them it holds, so that the guard reads no unchanged IM.
//
// Any process of the member's account can open and write the section, so the shield takes no
// message, parameter or target from it on trust: it posts only kWakeMessage, only to a window of
// kWakeClass outside the client's process, and only for the hook that calls it; it only writes
// what it watches, never reads it back. The program takes what the shield writes as hints: it
// checks every window named, and its slow sweep re-reads every IM whatever the section says.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace shield {

inline constexpr std::uint32_t kSectionMagic = 0xC0BA1705;  // a section filled in with this layout

// The program's wake window, its class and the one message the shield ever posts to it.
inline constexpr wchar_t kWakeClass[] = L"CobaltDoruShieldWake";
inline constexpr UINT kWakeMessage = WM_APP + 0x1D0;

// One IM text control the shield watches: it has seen, and judged, every change to its text and
// its IM's caption since the claim was written. Written by the shield in this order: claim 0,
// then the windows and held, then the claim's number; a reader that finds the claim changed or 0
// around its copy takes nothing from the slot.
struct WatchedControl {
  std::uint64_t control;
  std::uint64_t im;     // the IM window whose text the control is
  volatile LONG claim;  // 0: free or being written; otherwise new for each control the shield takes
  volatile LONG held;   // 1 while the shield holds its text as a punt
};

// As many as the shield can subclass at once: a control beyond them counts as missed.
inline constexpr std::size_t kWatchedSlots = 1024;
// The latest windows renamed into IMs: a reader further behind than this looks at every IM.
inline constexpr std::size_t kRenameRing = 64;

struct SharedState {
  // Written by the program.
  std::uint32_t magic;
  std::uint32_t programProcessId;  // the program that hooked the client
  std::uint64_t wakeWindow;        // that program's window of kWakeClass
  std::uint64_t hook;              // the program's hook: the shield acts for that hook alone
  volatile LONG guarding;          // 1 while the program's guard is active
  volatile LONG wakePosted;        // 1 from the shield's post until the guard's next tick: one post is enough
  volatile LONG
      guardTicks;  // one more at every tick of the program's guard: the shield's sign that the guard is working
  // Written by the shield, for the hook above only.
  std::uint64_t servedHook;  // that hook, once the shield acts for it: it sees every window made since
  volatile LONG published;   // one more after every change to watched
  volatile LONG missed;      // one more for every IM text control the shield could not watch
  WatchedControl watched[kWatchedSlots];
  // A window of the client's MDI area whose caption changed to an IM's, with or without a text
  // control: the platform may raise no event for a caption set. Written before the count.
  volatile LONG renames;               // one more after each window written to renamed
  std::uint64_t renamed[kRenameRing];  // renamed[(renames - 1) % kRenameRing] the latest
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

// The shield's file, beside the program's exe, and the procedures it exports: the in-context hook
// on the creation of the client's windows, and the hook on the client's thread's messages that
// starts it at once (a WH_GETMESSAGE hook).
inline constexpr wchar_t kShieldFileName[] = L"cobalt_doru_shield.dll";
inline constexpr char kHookProcedureName[] = "ShieldWindowCreated";
inline constexpr char kStartProcedureName[] = "ShieldThreadStarted";

}  // namespace shield
