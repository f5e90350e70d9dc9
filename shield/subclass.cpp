// The subclass: two window procedures, one for an IM's text control and one for its IM window,
// whose caption decides how the text is cut. Each is a short dispatch to the handlers below.
#include <richedit.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <utility>

#include "clienttext/client_names.h"
#include "clienttext/im_reading.h"
#include "shield_internal.h"

namespace shield::internal {
namespace {

LRESULT CALLBACK TextControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
LRESULT CALLBACK CaptionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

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

// A caption set after the text was has the text judged again.
LRESULT ChangeCaption(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const Original& original) noexcept {
  const LRESULT result = CallOriginal(original, window, message, wParam, lParam);
  CaptionChanged(window);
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

// The hearing check's probe, answered by ours alone.
bool Probed(Shielded& record, UINT message) noexcept {
  if (message != ProbeMessage() || message == 0) return false;
  record.heard = true;
  return true;
}

LRESULT HandleText(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (LRESULT result = 0; Answered(window, message, wParam, lParam, result)) return result;
  Shielded* record = RecordOf(window);
  if (Probed(*record, message)) return 0;
  const Original original = record->original;
  if (IsPaintMessage(message)) return Paint(window, message, wParam, lParam, original);
  if (ChangesText(message)) return ChangeText(window, message, wParam, lParam, original);
  return CallOriginal(original, window, message, wParam, lParam);
}

LRESULT HandleCaption(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (LRESULT result = 0; Answered(window, message, wParam, lParam, result)) return result;
  Shielded* record = RecordOf(window);
  if (Probed(*record, message)) return 0;
  const Original original = record->original;
  if (message == WM_SETTEXT) return ChangeCaption(window, message, wParam, lParam, original);
  return CallOriginal(original, window, message, wParam, lParam);
}

// Subclassed again on top, ours may be called again by a procedure below it that kept ours as the
// one before it: the same message, inside itself, goes one level further down each time, so that
// the chain ends where it ended before.
template <LRESULT (*Handle)(HWND, UINT, WPARAM, LPARAM) noexcept>
LRESULT PassDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  Shielded* record = RecordOf(window);
  if (record == nullptr || record->reshields == 0) return Handle(window, message, wParam, lParam);
  const Passing outer = record->passing;
  const bool again = outer.now && outer.message == message && outer.wParam == wParam && outer.lParam == lParam;
  const int level = again ? outer.level + 1 : 0;
  record->passing = {true, message, wParam, lParam, level};
  const int below = record->reshields - level < 0 ? 0 : record->reshields - level;
  const LRESULT result = level == 0 ? Handle(window, message, wParam, lParam)
                                    : CallOriginal(record->below[below], window, message, wParam, lParam);
  if (Shielded* still = RecordOf(window)) still->passing = outer;
  return result;
}

LRESULT CALLBACK TextControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  return PassDown<HandleText>(window, message, wParam, lParam);
}

LRESULT CALLBACK CaptionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  return PassDown<HandleCaption>(window, message, wParam, lParam);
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

}  // namespace

// A new caption is a rename: a watched text control's claim is new, which tells the program; a
// window renamed into an IM with none is told to it by name.
void CaptionChanged(HWND im) noexcept {
  HeapText caption;
  const bool read = ReadCaption(im, caption);
  const std::uint64_t hash = read ? HashOf(caption.view()) : 0;
  const HWND text = ImTextControl(im);
  Shielded* record = RecordOf(text);
  const bool claimed = record != nullptr && !record->im && !record->released;
  if (Shielded* own = RecordOf(im); own != nullptr && own->im && !own->released) {
    const bool renamed = read && hash != own->caption && clienttext::IsImCaption(caption.view());
    own->caption = hash;
    if (renamed && !claimed) ReportRenamed(im);
  }
  if (!claimed || record->hold.Changing()) return;
  if (!read || hash != record->judged.caption) record->claim = NewClaim();
  Classify(text);
}

WNDPROC OursFor(const Shielded& record) noexcept { return record.im ? &CaptionProc : &TextControlProc; }

namespace {

std::uint64_t CaptionHash(HWND window) noexcept {
  HeapText caption;
  return ReadCaption(window, caption) ? HashOf(caption.view()) : 0;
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
      // Shielded already; released under a subclass of the client's, it watches again, anew,
      // unless it was let go as the shield could not hear it.
      if (known->released && known->deaf) return;
      if (known->released) {
        Shielded anew;
        anew.original = known->original;
        std::copy(std::begin(known->below), std::end(known->below), std::begin(anew.below));
        anew.reshields = known->reshields;
        anew.passing = known->passing;
        anew.im = known->im;
        anew.caption = known->im ? CaptionHash(window) : 0;
        *known = anew;
      }
      if (!known->im && known->claim == 0) known->claim = NewClaim();
      StartHearing(window, im);
      return;
    }
    Forget(window, *known);
  }
  if (!PinModule()) return;
  Shielded* record = ClaimRecord(window, im);
  if (record == nullptr) return;
  const bool unicode = IsWindowUnicode(window) != FALSE;
  record->claim = im ? 0 : NewClaim();
  record->caption = im ? CaptionHash(window) : 0;
  record->original = {reinterpret_cast<WNDPROC>(CurrentProcedure(window, unicode)), unicode};
  const auto ours = reinterpret_cast<LONG_PTR>(OursFor(*record));
  if (record->original.procedure == nullptr ||
      (unicode ? SetWindowLongPtrW(window, GWLP_WNDPROC, ours) : SetWindowLongPtrA(window, GWLP_WNDPROC, ours)) == 0) {
    FreeRecord(*record);
  } else {
    StartHearing(window, im);
  }
}

}  // namespace shield::internal
