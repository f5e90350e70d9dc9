// The subclass: two window procedures, one for an IM's text control and one for its IM window,
// whose caption decides how the text is cut. Each is a short dispatch to the handlers below.
#include <richedit.h>

#include "clienttext/client_names.h"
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
  if (record->painting == 0 && !record->held && record->changing == 0 && record->judging == 0) {
    Classify(window, Again::IfChanged);
    record = RecordOf(window);
    if (record == nullptr || record->released) return CallOriginal(original, window, message, wParam, lParam);
  }
  if (record->held || record->changing > 0 || record->judging > 0) {
    if (!record->held) record->withheld = true;
    return Withhold(window, message);
  }
  ++record->painting;
  const LRESULT result = CallOriginal(original, window, message, wParam, lParam);
  if (Shielded* still = RecordOf(window)) --still->painting;
  return result;
}

// What the message carries is not looked at: the control reads it first, and may refuse it. An IM's
// text is dark meanwhile (other controls, such as the one a member types an IM into, would flicker).
LRESULT ChangeText(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const Original& original) noexcept {
  Shielded* record = RecordOf(window);
  if (record->changing++ == 0) {
    HeapText caption;
    if (ImWithCaption(window, caption) != nullptr) Darken(window);
  }
  const LRESULT result = CallOriginal(original, window, message, wParam, lParam);
  record = RecordOf(window);
  if (record == nullptr || record->released || --record->changing > 0) return result;
  Classify(window);
  return result;
}

// A caption set after the text was has the text judged again; a new caption is a rename, which the
// program hears of by a new claim.
LRESULT ChangeCaption(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const Original& original) noexcept {
  const LRESULT result = CallOriginal(original, window, message, wParam, lParam);
  const HWND text = FirstChildOfClass(window, clienttext::names::kImTextClass);
  Shielded* record = RecordOf(text);
  if (record == nullptr || record->im || record->released || record->changing > 0) return result;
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
  const Original original = record->original;
  if (message == WM_NCDESTROY) {
    Release(window);
    if (Shielded* still = RecordOf(window)) Records().Free(*still);  // under another subclass: gone all the same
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

LRESULT CALLBACK TextControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (LRESULT result = 0; Answered(window, message, wParam, lParam, result)) return result;
  const Original original = RecordOf(window)->original;
  if (IsPaintMessage(message)) return Paint(window, message, wParam, lParam, original);
  if (ChangesText(message)) return ChangeText(window, message, wParam, lParam, original);
  return CallOriginal(original, window, message, wParam, lParam);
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

}  // namespace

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
  Records().Free(record);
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
        anew.im = known->im;
        *known = anew;
      }
      if (!known->im && known->claim == 0) known->claim = NewClaim();
      return;
    }
    Forget(window, *known);
  }
  if (!PinModule()) return;
  Shielded* record = Records().Claim(window);
  if (record == nullptr) return;
  const bool unicode = IsWindowUnicode(window) != FALSE;
  record->im = im;
  record->claim = im ? 0 : NewClaim();
  record->original = {reinterpret_cast<WNDPROC>(CurrentProcedure(window, unicode)), unicode};
  const auto ours = reinterpret_cast<LONG_PTR>(OursFor(*record));
  if (record->original.procedure == nullptr ||
      (unicode ? SetWindowLongPtrW(window, GWLP_WNDPROC, ours) : SetWindowLongPtrA(window, GWLP_WNDPROC, ours)) == 0) {
    Records().Free(*record);
  }
}

}  // namespace shield::internal
