// What the shield tells the program: the controls it watches and holds, in the section, written
// only when the section is the program's and names the hook this module serves, and never read back.
#include "shield_internal.h"

namespace shield::internal {
namespace {

// Set by a write that could not be made: a slot may then show what is no longer so, and the next
// write that can be made clears them all first.
std::atomic<bool> slotsUnsure{false};
std::atomic<LONG> clearings{0};

// Every slot cleared before the section names the hook as served: from then on a slot shows only
// what this module saw while serving it.
void ClearSlots(SharedState& state, UINT_PTR hook) noexcept {
  for (WatchedControl& slot : state.watched) WriteSlot(slot, {});
  std::atomic_thread_fence(std::memory_order_release);
  state.servedHook = hook;
  InterlockedIncrement(&state.published);
  clearings.fetch_add(1);
}

}  // namespace

SharedState* MapSection() noexcept {
  const SectionName name(GetCurrentProcessId());
  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name.text);
  if (mapping == nullptr) return nullptr;
  auto* state =
      static_cast<SharedState*>(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(SharedState)));
  CloseHandle(mapping);  // a handle of the client's would keep the name alive after the program
  return state;
}

SharedState* BeginWrite() noexcept {
  const auto hook = reinterpret_cast<UINT_PTR>(ServedHook());
  SharedState* state = MapSection();
  const bool ours = state != nullptr && hook != 0 && state->magic == kSectionMagic && state->hook == hook;
  if (!ours) {
    slotsUnsure.store(true);
    if (state != nullptr) UnmapViewOfFile(state);
    return nullptr;
  }
  if (slotsUnsure.exchange(false) || state->servedHook != hook) ClearSlots(*state, hook);
  return state;
}

void EndWrite(SharedState* state) noexcept {
  if (state != nullptr) UnmapViewOfFile(state);
}

LONG Clearings() noexcept { return clearings.load(); }

// In the order the program's reader relies on: the claim is 0 while the rest changes.
void WriteSlot(WatchedControl& slot, const SlotValue& value) noexcept {
  InterlockedExchange(&slot.claim, 0);
  slot.control = reinterpret_cast<UINT_PTR>(value.control);
  slot.im = reinterpret_cast<UINT_PTR>(value.im);
  InterlockedExchange(&slot.held, value.held ? 1 : 0);
  std::atomic_thread_fence(std::memory_order_release);
  InterlockedExchange(&slot.claim, value.claim);
}

void CountMissed() noexcept {
  WriteSection([](SharedState& state) noexcept { InterlockedIncrement(&state.missed); });
}

void ReportRenamed(HWND window) noexcept {
  Wake wake;
  WriteSection([&](SharedState& state) noexcept {
    state.renamed[static_cast<std::uint32_t>(state.renames) % kRenameRing] = reinterpret_cast<UINT_PTR>(window);
    std::atomic_thread_fence(std::memory_order_release);
    InterlockedIncrement(&state.renames);
    ClaimWake(state, wake);
  });
  PostWake(wake);
}

}  // namespace shield::internal
