// The subclass: two window procedures, one for an IM's text control and one for its IM window,
// whose caption decides how the text is cut. Each is a short dispatch to the handlers below.
#include <richedit.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <utility>

#include "shield_internal.h"

namespace shield::internal {
namespace {

LRESULT CALLBACK TextControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
LRESULT CALLBACK CaptionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

WNDPROC OursFor(const Shielded& record) noexcept { return record.im ? &CaptionProc : &TextControlProc; }

bool IsPaintMessage(UINT message) noexcept {
  switch (message) {
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_NCPAINT:
    case WM_PRINT:
    case WM_PRINTCLIENT:
      return true;
    default:
      return false;
  }
}

// The messages by which a control's text is known to change: the early warning, which darkens an
// IM's text until the text they leave is judged. Keys are left to the paint gate: most move the
// caret only, and what any other way changes is judged before it is painted.
bool ChangesText(UINT message) noexcept {
  switch (message) {
    case WM_SETTEXT:
    case EM_REPLACESEL:
    case EM_SETTEXTEX:
    case EM_STREAMIN:
    case WM_PASTE:
    case EM_PASTESPECIAL:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case EM_REDO:
      return true;
    default:
      return false;
  }
}

// Answered here, as if done: the control's own rendering code does not run.
LRESULT Withhold(HWND window, UINT message) noexcept {
  if (message == WM_PAINT) ValidateRect(window, nullptr);
  return message == WM_ERASEBKGND ? TRUE : 0;
}

// The paint gate: whatever way the text changed, by a message the shield knows, one it does not, or
// none, it is judged before it is painted. A paint while the text changes or is read waits too. The
// frame and background paints that a paint let through sends (BeginPaint's) are of the text just
// judged: a control that changed it inside its own paint would draw it there whatever came first.
LRESULT Paint(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const Original& original) noexcept {
  Shielded* record = RecordOf(window);
  PaintStep step = record->hold.Paint(false);
  if (step == PaintStep::JudgeFirst) {
    Classify(window, Again::IfChanged);
    record = RecordOf(window);
    if (record == nullptr || record->released) return CallOriginal(original, window, message, wParam, lParam);
    step = record->hold.Paint(true);
  }
  if (step == PaintStep::Withhold) return Withhold(window, message);
  const LRESULT result = CallOriginal(original, window, message, wParam, lParam);
  if (Shielded* still = RecordOf(window)) still->hold.PaintEnded();
  return result;
}

// An IM's text is dark while it changes (other controls, such as the one a member types an IM into,
// would flicker), unless the message plainly brings a harmless text: then the client draws it as it
// would without the shield, and the text the control holds after is judged all the same. Each
// change inside another is looked at too: the control may set a punt itself before it takes the
// text it was given.
LRESULT ChangeText(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const Original& original) noexcept {
  Shielded* record = RecordOf(window);
  const Foreseen foreseen =
      record->hold.LooksAtChange() ? Foresee(window, message, lParam, original.unicode) : Foreseen{};
  const bool mayBringAPunt = foreseen.im != nullptr && !(foreseen.judged && !foreseen.punt);
  if (record->hold.ChangeBegins(mayBringAPunt).darken) Darken(window);
  const LRESULT result = CallOriginal(original, window, message, wParam, lParam);
  record = RecordOf(window);
  if (record == nullptr || record->released || !record->hold.ChangeEnds()) return result;
  Classify(window, Again::Always, foreseen);
  return result;
}

// A caption set after the text was has the text judged again; a new caption is a rename, which the
// program hears of by a new claim.
LRESULT ChangeCaption(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const Original& original) noexcept {
  const LRESULT result = CallOriginal(original, window, message, wParam, lParam);
  const HWND text = ImTextControl(window);
  Shielded* record = RecordOf(text);
  if (record == nullptr || record->im || record->released || record->hold.Changing()) return result;
  HeapText caption;
  if (!ReadCaption(window, caption) || HashOf(caption.view()) != record->judged.caption) record->claim = NewClaim();
  Classify(text);
  return result;
}

// A released record costs a look-up per message; it tries to unhook again now and then.
constexpr unsigned kMessagesBetweenUnhooks = 4096;

// What both procedures do first: a window with no record, one being destroyed, one released, and
// one let go as the guard is off or the program gone. Whether the message was answered so.
bool Answered(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) noexcept {
  Shielded* record = RecordOf(window);
  if (record == nullptr) {
    result = IsWindowUnicode(window) ? DefWindowProcW(window, message, wParam, lParam)
                                     : DefWindowProcA(window, message, wParam, lParam);
    return true;
  }
  if (InSendMessage()) NoteSentFromElsewhere();
  const Original original = record->original;
  if (message == WM_NCDESTROY) {
    Release(window);
    if (Shielded* still = RecordOf(window)) FreeRecord(*still);  // under another subclass: gone all the same
  } else if (record->released) {
    if (++record->passedOn >= kMessagesBetweenUnhooks) TryUnhook(window, *record);
  } else if (!GuardsLately()) {
    // Held or not, the window is let go as it next hears anything.
    Release(window);
  } else {
    return false;
  }
  result = CallOriginal(original, window, message, wParam, lParam);
  return true;
}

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

LRESULT HandleText(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (LRESULT result = 0; Answered(window, message, wParam, lParam, result)) return result;
  Shielded* record = RecordOf(window);
  if (message == ProbeMessage() && message != 0) {
    record->heard = true;
    return 0;
  }
  const Original original = record->original;
  if (IsPaintMessage(message)) return Paint(window, message, wParam, lParam, original);
  if (ChangesText(message)) return ChangeText(window, message, wParam, lParam, original);
  return CallOriginal(original, window, message, wParam, lParam);
}

// Subclassed again on top, ours may be called again by a procedure below it that kept ours as the
// one before it: the same message, inside itself, goes one level further down each time, so that
// the chain ends where it ended before.
LRESULT CALLBACK TextControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  Shielded* record = RecordOf(window);
  if (record == nullptr || record->reshields == 0) return HandleText(window, message, wParam, lParam);
  const Passing outer = record->passing;
  const bool again = outer.now && outer.message == message && outer.wParam == wParam && outer.lParam == lParam;
  const int level = again ? outer.level + 1 : 0;
  record->passing = {true, message, wParam, lParam, level};
  const int below = record->reshields - level < 0 ? 0 : record->reshields - level;
  const LRESULT result = level == 0 ? HandleText(window, message, wParam, lParam)
                                    : CallOriginal(record->below[below], window, message, wParam, lParam);
  if (Shielded* still = RecordOf(window)) still->passing = outer;
  return result;
}

LRESULT CALLBACK CaptionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (LRESULT result = 0; Answered(window, message, wParam, lParam, result)) return result;
  const Original original = RecordOf(window)->original;
  if (message == WM_SETTEXT) return ChangeCaption(window, message, wParam, lParam, original);
  return CallOriginal(original, window, message, wParam, lParam);
}

// Once per process, before the first subclass: the module then stays for the process's life.
bool PinModule() noexcept {
  static std::atomic<bool> pinned{false};
  if (pinned.load()) return true;
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                          reinterpret_cast<LPCWSTR>(&TextControlProc), &module)) {
    return false;
  }
  pinned.store(true);
  return true;
}

// The check that the shield still hears its text controls: a walk over their table, an eighth at
// each step on a timer of an MDI area's (a timer of no window would show in the client's loop), so
// that a control the client put its own procedure on is found within 800 ms. Only the windows of
// the area's thread are looked at, and the timer ends after a round that found none watched.
constexpr UINT kHearingStepMs = 100;
constexpr std::size_t kHearingPerStep = kWatchedSlots / 8;
// An unusual id, so that it is not one of the area's own timers.
constexpr UINT_PTR kHearingTimer = 0xC0BA4EA5;
std::size_t hearingNext = 0;
bool hearingFoundAny = false;
std::atomic<HWND> hearingArea{nullptr};

void LetGo(HWND window) noexcept {
  Show(window);
  if (Shielded* record = RecordOf(window)) TryUnhook(window, *record);
}

// Ours on top again, passing on to the procedure that took its place; the text judged afresh, as
// it may have changed unheard.
void ShieldAgainOnTop(HWND window, Shielded& record) noexcept {
  const bool unicode = IsWindowUnicode(window) != FALSE;
  const auto above = reinterpret_cast<WNDPROC>(CurrentProcedure(window, unicode));
  if (above == nullptr) return;
  record.below[record.reshields++] = record.original;
  record.original = {above, unicode};
  const auto ours = reinterpret_cast<LONG_PTR>(&TextControlProc);
  if ((unicode ? SetWindowLongPtrW(window, GWLP_WNDPROC, ours) : SetWindowLongPtrA(window, GWLP_WNDPROC, ours)) == 0) {
    record.original = record.below[--record.reshields];
    return;
  }
  Classify(window);
}

void CheckHearing(HWND window, Shielded& record) noexcept {
  if (record.im || record.released || record.hold.Busy()) return;
  if (CurrentProcedure(window, record.original.unicode) == reinterpret_cast<LONG_PTR>(&TextControlProc)) return;
  if (Abandoned(window, record)) {
    Forget(window, record);
    return;
  }
  if (!GuardsLately()) return;  // let go at its next message or its hold's check
  record.heard = false;
  // The control is this thread's (HearingStep takes no other), so the probe is a plain call of
  // its procedures: it waits on no other thread or process.
  SendMessageW(window, ProbeMessage(), 0, 0);
  Shielded* still = RecordOf(window);
  if (still == nullptr || still->heard) return;
  if (still->reshields < kMostReshields) {
    ShieldAgainOnTop(window, *still);
  } else {
    LetGo(window);  // the slot cleared: the guard reads that IM itself
  }
}

void CALLBACK HearingStep(HWND area, UINT, UINT_PTR, DWORD) noexcept {
  const DWORD thread = GetCurrentThreadId();
  for (std::size_t looked = 0; looked < kHearingPerStep; ++looked) {
    HWND window = nullptr;
    Shielded* record = TextRecords().At(hearingNext++, window);
    if (record == nullptr || record->im || record->released || GetWindowThreadProcessId(window, nullptr) != thread) {
      continue;
    }
    hearingFoundAny = true;
    CheckHearing(window, *record);
  }
  if (hearingNext % kWatchedSlots != 0) return;
  if (!std::exchange(hearingFoundAny, false)) {
    KillTimer(area, kHearingTimer);
    hearingArea.store(nullptr);
  }
}

// On the area of the control's IM, unless one still runs.
void StartHearing(HWND control) noexcept {
  const HWND running = hearingArea.load();
  if (running != nullptr && IsWindow(running)) return;
  const HWND im = GetAncestor(control, GA_PARENT);
  const HWND area = im == nullptr ? nullptr : GetAncestor(im, GA_PARENT);
  if (area == nullptr || GetWindowThreadProcessId(area, nullptr) != GetCurrentThreadId()) return;
  if (SetTimer(area, kHearingTimer, kHearingStepMs, &HearingStep) == 0) return;
  hearingNext = 0;
  hearingFoundAny = false;
  hearingArea.store(area);
}

}  // namespace

const Original& FirstOriginal(const Shielded& record) noexcept {
  return record.reshields > 0 ? record.below[0] : record.original;
}

LONG_PTR CurrentProcedure(HWND window, bool unicode) noexcept {
  return unicode ? GetWindowLongPtrW(window, GWLP_WNDPROC) : GetWindowLongPtrA(window, GWLP_WNDPROC);
}

LRESULT CallOriginal(const Original& original, HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  return original.unicode ? CallWindowProcW(original.procedure, window, message, wParam, lParam)
                          : CallWindowProcA(original.procedure, window, message, wParam, lParam);
}

// Under a subclass the client made over ours, ours stays in the chain, released, and passes
// everything on (the module is pinned, so it stays valid).
void TryUnhook(HWND window, Shielded& record) noexcept {
  const Original original = record.original;
  const auto ours = reinterpret_cast<LONG_PTR>(OursFor(record));
  ShowInSlot(record, nullptr);
  record.released = true;
  record.passedOn = 0;
  if (CurrentProcedure(window, original.unicode) != ours) return;
  const auto own = reinterpret_cast<LONG_PTR>(original.procedure);
  if (original.unicode) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, own);
  } else {
    SetWindowLongPtrA(window, GWLP_WNDPROC, own);
  }
  FreeRecord(record);
}

// A record of a window the client took back (or of a window gone unheard, whose handle a new one
// has) is freed first, and the window shielded anew.
void Shield(HWND window, bool im) noexcept {
  if (Shielded* known = RecordOf(window)) {
    if (!Abandoned(window, *known)) {
      // Shielded already; released under a subclass of the client's, it watches again, anew.
      if (known->released) {
        Shielded anew;
        anew.original = known->original;
        std::copy(std::begin(known->below), std::end(known->below), std::begin(anew.below));
        anew.reshields = known->reshields;
        anew.passing = known->passing;
        anew.im = known->im;
        *known = anew;
      }
      if (!known->im && known->claim == 0) known->claim = NewClaim();
      if (!known->im) StartHearing(window);
      return;
    }
    Forget(window, *known);
  }
  if (!PinModule()) return;
  Shielded* record = ClaimRecord(window, im);
  if (record == nullptr) return;
  const bool unicode = IsWindowUnicode(window) != FALSE;
  record->claim = im ? 0 : NewClaim();
  record->original = {reinterpret_cast<WNDPROC>(CurrentProcedure(window, unicode)), unicode};
  const auto ours = reinterpret_cast<LONG_PTR>(OursFor(*record));
  if (record->original.procedure == nullptr ||
      (unicode ? SetWindowLongPtrW(window, GWLP_WNDPROC, ours) : SetWindowLongPtrA(window, GWLP_WNDPROC, ours)) == 0) {
    FreeRecord(*record);
  } else if (!im) {
    StartHearing(window);
  }
}

}  // namespace shield::internal
