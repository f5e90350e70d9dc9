// What the program says in the section, and whether the shield believes it: the hook it serves, the
// guard's state, the program's life and where to post its wake-up. Any process of the member's
// account can write the section, so nothing here is taken from it on trust.
#include <algorithm>
#include <iterator>

#include "shield_internal.h"

namespace shield::internal {
namespace {

struct Snapshot {
  DWORD programProcessId = 0;
  HWND wakeWindow = nullptr;
  UINT_PTR hook = 0;
  bool guarding = false;
  LONG guardTicks = 0;
};

bool ReadSection(Snapshot& snapshot) noexcept {
  SharedState* state = MapSection();
  if (state == nullptr) return false;
  const bool ours = state->magic == kSectionMagic;
  snapshot.programProcessId = state->programProcessId;
  snapshot.wakeWindow = reinterpret_cast<HWND>(static_cast<UINT_PTR>(state->wakeWindow));
  snapshot.hook = static_cast<UINT_PTR>(state->hook);
  snapshot.guarding = state->guarding != 0;
  snapshot.guardTicks = state->guardTicks;
  UnmapViewOfFile(state);
  return ours;
}

// The program's wake window, if the section names one: of the wake class, of the process the
// section names, never of the client's own. A section that names anything else is not trusted.
bool IsWakeWindow(DWORD programProcessId, HWND wakeWindow) noexcept {
  DWORD owner = 0;
  if (wakeWindow == nullptr || GetWindowThreadProcessId(wakeWindow, &owner) == 0) return false;
  if (owner != programProcessId || owner == GetCurrentProcessId()) return false;
  wchar_t name[std::size(kWakeClass) + 1];
  const int length = GetClassNameW(wakeWindow, name, static_cast<int>(std::size(name)));
  return length == static_cast<int>(std::size(kWakeClass)) - 1 && lstrcmpW(name, kWakeClass) == 0;
}

// What the section says of one hook of ours: its guard on and its program there; not now (the
// guard off, or the hook not yet named); or never (no program's section, or another hook's).
enum class Verdict { Guards, NotNow, Never };

Verdict Judge(UINT_PTR hook, Snapshot& snapshot) noexcept {
  if (hook == 0 || !ReadSection(snapshot)) return Verdict::Never;
  if (snapshot.hook != hook) return snapshot.hook == 0 ? Verdict::NotNow : Verdict::Never;
  return snapshot.guarding && IsWakeWindow(snapshot.programProcessId, snapshot.wakeWindow) ? Verdict::Guards
                                                                                           : Verdict::NotNow;
}

// The hook this module serves and the last answer for it, each written whole.
std::atomic<void*> servedHook{nullptr};
std::atomic<bool> served{false};
std::atomic<DWORD> lookedAt{0};  // GetTickCount of the answer
std::atomic<bool> looked{false};

// The program's process, opened once when serving of a hook begins (a handle to query it, which
// waits on nothing): the hook is that program's, and serves no longer once it is gone, whatever the
// section says after it, another process named there included.
std::atomic<HANDLE> program{nullptr};
std::atomic<DWORD> programId{0};
std::atomic<void*> programHook{nullptr};

void OpenProgram(void* hook, DWORD id) noexcept {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  programId.store(id);
  programHook.store(hook);
  if (HANDLE old = program.exchange(process); old != nullptr) CloseHandle(old);
}

// A process that could not be opened leaves the section's word alone to decide, as it can.
bool ProgramAlive() noexcept {
  HANDLE process = program.load();
  DWORD code = 0;
  return process == nullptr || (GetExitCodeProcess(process, &code) && code == STILL_ACTIVE);
}

bool HooksProgram(void* hook, DWORD programProcessId) noexcept {
  return hook != programHook.load() || (programProcessId == programId.load() && ProgramAlive());
}

std::atomic<unsigned> servings{0};

// The guard's tick count as last looked at, and when it was last seen to move.
std::atomic<LONG> ticksSeen{0};
std::atomic<DWORD> ticksMovedAt{0};
std::atomic<DWORD> wokenAt{0};  // when a quiet guard was last woken by a hold's check
std::atomic<DWORD> sentAt{0};   // when a watched window last took a message another thread sent

void NoteTicks(LONG ticks) noexcept {
  if (ticksSeen.exchange(ticks) != ticks) ticksMovedAt.store(GetTickCount());
}

void Remember(void* hook, bool guards, DWORD programProcessId) noexcept {
  const bool starts = guards && (!served.load() || hook != servedHook.load());
  if (starts && hook != programHook.load()) OpenProgram(hook, programProcessId);
  servedHook.store(hook);
  served.store(guards);
  lookedAt.store(GetTickCount());
  looked.store(true);
  if (starts) servings.fetch_add(1);
}

// Hooks found to be no longer any program's: Wine goes on calling the hook of a program that
// died, for every window the client makes. An open table, a few probes each; a hook it has no
// room for is judged at most once per interval, all of them together.
constexpr std::size_t kForeignHooks = 1024;
constexpr std::size_t kForeignProbes = 8;
std::atomic<void*> foreignHooks[kForeignHooks] = {};
std::atomic<DWORD> overflowLookedAt{0};

std::size_t ForeignHome(void* hook) noexcept { return WindowTable<void*, char, kForeignHooks>::Home(hook); }

bool IsForeign(void* hook) noexcept {
  for (std::size_t probe = 0; probe < kForeignProbes; ++probe) {
    void* known = foreignHooks[(ForeignHome(hook) + probe) % kForeignHooks].load();
    if (known == hook) return true;
    if (known == nullptr) return false;
  }
  return false;
}

bool RoomForForeign(void* hook) noexcept {
  for (std::size_t probe = 0; probe < kForeignProbes; ++probe) {
    if (foreignHooks[(ForeignHome(hook) + probe) % kForeignHooks].load() == nullptr) return true;
  }
  return false;
}

void NoteForeign(void* hook) noexcept {
  for (std::size_t probe = 0; probe < kForeignProbes; ++probe) {
    void* free = nullptr;
    if (foreignHooks[(ForeignHome(hook) + probe) % kForeignHooks].compare_exchange_strong(free, hook)) return;
  }
}

}  // namespace

bool GuardsLately() noexcept {
  const DWORD now = GetTickCount();
  if (looked.load() && now - lookedAt.load() < kCheckMs) return served.load();
  void* hook = servedHook.load();
  Snapshot snapshot;
  const bool guards = Judge(reinterpret_cast<UINT_PTR>(hook), snapshot) == Verdict::Guards &&
                      HooksProgram(hook, snapshot.programProcessId);
  Remember(hook, guards, snapshot.programProcessId);
  if (guards) NoteTicks(snapshot.guardTicks);
  return served.load();
}

void NoteSentFromElsewhere() noexcept { sentAt.store(GetTickCount()); }

// An idle guard ticks only when woken: a hold's check that finds it quiet wakes it, once per
// interval for all holds together, and the section's wake flag lets no more than one post wait.
bool GuardWorksFor(DWORD heldSince) noexcept {
  const DWORD now = GetTickCount();
  const DWORD quiet = std::min({now - ticksMovedAt.load(), now - sentAt.load(), now - heldSince});
  if (quiet >= 2 * kCheckMs && now - wokenAt.load() >= kCheckMs) {
    wokenAt.store(now);
    Wake wake;
    WriteSection([&](SharedState& state) noexcept { ClaimWake(state, wake); });
    PostWake(wake);
  }
  return quiet < kGuardSilenceMs;
}

void LookAgain() noexcept { looked.store(false); }

bool HookServed(void* hook) noexcept {
  if (hook == nullptr) return false;
  if (hook == servedHook.load()) return GuardsLately();
  // The section names one hook at a time: while it names the one served, no other is a program's.
  if (served.load() && GuardsLately()) return false;
  if (IsForeign(hook)) return false;
  if (!RoomForForeign(hook)) {
    const DWORD now = GetTickCount();
    if (now - overflowLookedAt.exchange(now) < kCheckMs) return false;
  }
  Snapshot snapshot;
  const Verdict verdict = Judge(reinterpret_cast<UINT_PTR>(hook), snapshot);
  if (verdict == Verdict::Never) NoteForeign(hook);
  if (verdict != Verdict::Guards || !HooksProgram(hook, snapshot.programProcessId)) return false;
  Remember(hook, true, snapshot.programProcessId);
  return true;
}

bool Serving() noexcept { return served.load() && servedHook.load() != nullptr; }

void* ServedHook() noexcept { return servedHook.load(); }

unsigned Servings() noexcept { return servings.load(); }

UINT_PTR NamedHook() noexcept {
  Snapshot snapshot;
  return ReadSection(snapshot) ? snapshot.hook : 0;
}

// Once until the guard's next tick: a flood of punts must not flood the program's queue.
void ClaimWake(SharedState& state, Wake& wake) noexcept {
  wake.programProcessId = state.programProcessId;
  wake.wakeWindow = reinterpret_cast<HWND>(static_cast<UINT_PTR>(state.wakeWindow));
  wake.claimed = InterlockedExchange(&state.wakePosted, 1) == 0;
}

// Posted, never sent: the client's thread must not wait on the program.
void PostWake(const Wake& wake) noexcept {
  if (wake.claimed && IsWakeWindow(wake.programProcessId, wake.wakeWindow)) {
    PostMessageW(wake.wakeWindow, kWakeMessage, 0, 0);
  }
}

}  // namespace shield::internal
