// The check that the shield still hears the windows it watches: a client procedure put over ours
// that passes nothing on to ours leaves the shield deaf to that window.
#include <atomic>
#include <utility>

#include "shield_internal.h"

namespace shield::internal {
namespace {

// A walk over the records, an eighth at each step on a timer of an MDI area's (a timer of no
// window would show in the client's loop), so that a window the client put its own procedure on
// is found within 800 ms: a text control, whose slot would vouch for a text the shield no longer
// judges, or an IM window, whose renames and caption changes it would no longer hear. Only the
// windows of the area's thread are looked at, and the timer ends after a round that found none
// watched.
constexpr UINT kHearingStepMs = 100;
constexpr std::size_t kHearingPerStep = kRecords / 8;
// An unusual id, so that it is not one of the area's own timers.
constexpr UINT_PTR kHearingTimer = 0xC0BA4EA5;
std::size_t hearingNext = 0;
bool hearingFoundAny = false;
std::atomic<HWND> hearingArea{nullptr};

// What the shield may have missed meanwhile is judged afresh: the control's text, or the IM's
// caption and its text.
void JudgeAfresh(HWND window, const Shielded& record) noexcept {
  if (record.im) {
    CaptionChanged(window);
  } else {
    Classify(window);
  }
}

// Released and never watched again while the client's procedure stays over ours; an IM window's
// text control then has its slot cleared, so that the guard reads that IM itself.
void LetGo(HWND window) noexcept {
  Show(window);
  Shielded* record = RecordOf(window);
  if (record == nullptr) return;
  record->deaf = true;
  const bool im = record->im;
  TryUnhook(window, *record);
  if (im) CaptionChanged(window);
}

// Ours on top again, passing on to the procedure that took its place.
void ShieldAgainOnTop(HWND window, Shielded& record) noexcept {
  const bool unicode = IsWindowUnicode(window) != FALSE;
  const auto above = reinterpret_cast<WNDPROC>(CurrentProcedure(window, unicode));
  if (above == nullptr) return;
  record.below[record.reshields++] = record.original;
  record.original = {above, unicode};
  const auto ours = reinterpret_cast<LONG_PTR>(OursFor(record));
  if ((unicode ? SetWindowLongPtrW(window, GWLP_WNDPROC, ours) : SetWindowLongPtrA(window, GWLP_WNDPROC, ours)) == 0) {
    record.original = record.below[--record.reshields];
    return;
  }
  JudgeAfresh(window, record);
}

void CheckHearing(HWND window, Shielded& record) noexcept {
  if (record.released || record.hold.Busy()) return;
  if (CurrentProcedure(window, record.original.unicode) == reinterpret_cast<LONG_PTR>(OursFor(record))) return;
  if (Abandoned(window, record)) {
    Forget(window, record);
    return;
  }
  if (!GuardsLately()) return;  // let go at its next message or its hold's check
  record.heard = false;
  // The window is this thread's (HearingStep takes no other), so the probe is a plain call of
  // its procedures: it waits on no other thread or process.
  SendMessageW(window, ProbeMessage(), 0, 0);
  Shielded* still = RecordOf(window);
  if (still == nullptr || still->heard) return;
  if (still->reshields < kMostReshields) {
    ShieldAgainOnTop(window, *still);
  } else {
    LetGo(window);
  }
}

void CALLBACK HearingStep(HWND area, UINT, UINT_PTR, DWORD) noexcept {
  const DWORD thread = GetCurrentThreadId();
  for (std::size_t looked = 0; looked < kHearingPerStep; ++looked) {
    HWND window = nullptr;
    Shielded* record = RecordAt(hearingNext++, window);
    if (record == nullptr || record->released || GetWindowThreadProcessId(window, nullptr) != thread) continue;
    hearingFoundAny = true;
    CheckHearing(window, *record);
  }
  if (hearingNext % kRecords != 0) return;
  if (!std::exchange(hearingFoundAny, false)) {
    KillTimer(area, kHearingTimer);
    hearingArea.store(nullptr);
  }
}

}  // namespace

// Whether ours hears the control: sent by the check, answered by ours alone. A procedure that
// passes on what it does not know passes this on; one that passes nothing on to ours does not.
UINT ProbeMessage() noexcept {
  // Registered once, without a guarded static, which would need the C++ runtime; a race only
  // registers the same name twice, and the system gives the same number.
  static std::atomic<UINT> probe{0};
  UINT number = probe.load(std::memory_order_relaxed);
  if (number == 0) {
    number = RegisterWindowMessageW(L"CobaltDoruShieldHears");
    probe.store(number, std::memory_order_relaxed);
  }
  return number;
}

void StartHearing(HWND window, bool im) noexcept {
  const HWND running = hearingArea.load();
  if (running != nullptr && IsWindow(running)) return;
  const HWND parent = im ? window : GetAncestor(window, GA_PARENT);
  const HWND area = parent == nullptr ? nullptr : GetAncestor(parent, GA_PARENT);
  if (area == nullptr || GetWindowThreadProcessId(area, nullptr) != GetCurrentThreadId()) return;
  if (SetTimer(area, kHearingTimer, kHearingStepMs, &HearingStep) == 0) return;
  hearingNext = 0;
  hearingFoundAny = false;
  hearingArea.store(area);
}

}  // namespace shield::internal
