// The shield: runs inside the client's process, on the client's own thread, while the program's
// guard is active. When an IM's text control is made, or its text is set, and the message is a
// punt, the control is held: its own procedure gets no paint message until it is destroyed, so a
// punt's rendering code never runs while the guard, woken at once, reads, kills and answers it.
//
// Nothing here throws, waits or allocates through operator new: it runs in the client's frames.
// The module is pinned before it subclasses anything, so no subclass can outlive its code.
#include <richedit.h>
#include <windows.h>

#include <cstdint>
#include <string_view>
#include <utility>

#include "client_names.h"
#include "punt_patterns.h"
#include "shield_section.h"
#include "text.h"

namespace {

using clientkit::names::kImCaption;
using clientkit::names::kImCaptionSpaced;
using clientkit::names::kImTextClass;
using clientkit::names::kMdiClass;

// The check that ends a hold: a held control gets no paint messages, so it needs a trigger of its
// own. An unusual id, so that it is not one of the control's own timers.
constexpr UINT_PTR kReleaseTimer = 0xC0BA5D1E;
constexpr UINT kReleaseCheckMs = 50;

// --- What the program says ---

// The view of the section last seen. A view once published is never unmapped: another of the
// client's threads may be reading it.
void* volatile sectionView = nullptr;

shield::SharedState* Section() noexcept { return static_cast<shield::SharedState*>(sectionView); }

shield::SharedState* MapSection() noexcept {
  const shield::SectionName name(GetCurrentProcessId());
  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name.text);
  if (mapping == nullptr) return nullptr;
  void* view = MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(shield::SharedState));
  CloseHandle(mapping);
  return static_cast<shield::SharedState*>(view);
}

bool GuardSwitchedOn(shield::SharedState* state) noexcept {
  return state != nullptr && state->magic == shield::kSectionMagic && state->guarding != 0;
}

// The switch, and the program still there: a program that was killed never switched it off.
bool Guards(shield::SharedState* state) noexcept {
  if (!GuardSwitchedOn(state)) return false;
  DWORD owner = 0;
  GetWindowThreadProcessId(reinterpret_cast<HWND>(static_cast<UINT_PTR>(state->wakeWindow)), &owner);
  return owner != 0 && owner == state->programProcessId;
}

// The section seen last may be a past one whose name a new section has taken since (a name lives
// as long as a handle to it): when it says no, the section of that name now is looked at, and
// kept when it says something else. Each check heals a stale view.
bool ProgramGuards() noexcept {
  shield::SharedState* seen = Section();
  if (Guards(seen)) return true;
  shield::SharedState* fresh = MapSection();
  if (fresh == nullptr) return false;
  const bool news = seen == nullptr || fresh->magic != seen->magic ||
                    fresh->programProcessId != seen->programProcessId || fresh->wakeWindow != seen->wakeWindow ||
                    fresh->wakeParameter != seen->wakeParameter || fresh->wakeMessage != seen->wakeMessage ||
                    fresh->guarding != seen->guarding;
  if (!news || InterlockedCompareExchangePointer(&sectionView, fresh, seen) != seen) {
    UnmapViewOfFile(fresh);
    return Guards(Section());
  }
  return Guards(fresh);
}

// The same, looked at no more than once per check interval: cheap enough for every message.
// Threads racing here each look for themselves; either answer is a recent one.
bool GuardsLately() noexcept {
  static volatile ULONGLONG lookedAt = 0;
  static volatile LONG answer = 0;
  const ULONGLONG now = GetTickCount64();
  if (lookedAt != 0 && now - lookedAt < kReleaseCheckMs) return answer != 0;
  answer = ProgramGuards() ? 1 : 0;
  lookedAt = now;
  return answer != 0;
}

// Posted, never sent: the client's thread must not wait on the program. Once until the guard's
// next tick, which looks at every IM: a flood of punts must not flood the program's queue.
void WakeGuard() noexcept {
  shield::SharedState* state = Section();
  if (!GuardSwitchedOn(state) || InterlockedExchange(&state->wakePosted, 1) != 0) return;
  if (!PostMessageW(reinterpret_cast<HWND>(static_cast<UINT_PTR>(state->wakeWindow)), state->wakeMessage,
                    static_cast<WPARAM>(state->wakeParameter), 0)) {
    InterlockedExchange(&state->wakePosted, 0);
  }
}

// --- Texts, on the process heap: a failed allocation is no text, never an exception ---

class HeapText {
 public:
  HeapText() noexcept = default;
  ~HeapText() { Free(); }
  HeapText(const HeapText&) = delete;
  HeapText& operator=(const HeapText&) = delete;

  bool Reserve(std::size_t bytes) noexcept {
    Free();
    data_ = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, bytes));
    return data_ != nullptr;
  }
  char* data() noexcept { return data_; }
  void SetLength(std::size_t length) noexcept { length_ = length; }
  std::string_view view() const noexcept {
    return data_ == nullptr ? std::string_view{} : std::string_view(data_, length_);
  }

 private:
  void Free() noexcept {
    if (data_ != nullptr) HeapFree(GetProcessHeap(), 0, data_);
    data_ = nullptr;
    length_ = 0;
  }
  char* data_ = nullptr;
  std::size_t length_ = 0;
};

// Room for a text of the length a window reported, with its NUL.
std::size_t Capacity(LRESULT length) noexcept { return length <= 0 ? 1 : static_cast<std::size_t>(length) + 1; }
// What a copy reported, within the room it had.
std::size_t Copied(LRESULT copied, std::size_t capacity) noexcept {
  return copied <= 0                                   ? 0
         : static_cast<std::size_t>(copied) < capacity ? static_cast<std::size_t>(copied)
                                                       : capacity - 1;
}

struct Original {
  WNDPROC procedure = nullptr;
  bool unicode = false;
};

LRESULT CallOriginal(const Original& original, HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  return original.unicode ? CallWindowProcW(original.procedure, window, message, wParam, lParam)
                          : CallWindowProcA(original.procedure, window, message, wParam, lParam);
}

// A window of this thread: GetWindowTextA calls its procedure directly, with nothing to wait for.
bool ReadCaption(HWND window, HeapText& caption) noexcept {
  const std::size_t capacity = Capacity(GetWindowTextLengthA(window));
  if (!caption.Reserve(capacity)) return false;
  caption.SetLength(Copied(GetWindowTextA(window, caption.data(), static_cast<int>(capacity)), capacity));
  return true;
}

// The control's text as the guard reads it, in ANSI, from the control's own procedure.
bool ReadControlText(HWND control, const Original& original, HeapText& text) noexcept {
  const std::size_t capacity = Capacity(CallOriginal(original, control, WM_GETTEXTLENGTH, 0, 0));
  if (!original.unicode) {
    if (!text.Reserve(capacity)) return false;
    text.SetLength(
        Copied(CallOriginal(original, control, WM_GETTEXT, capacity, reinterpret_cast<LPARAM>(text.data())), capacity));
    return true;
  }
  HeapText wide;
  if (!wide.Reserve(capacity * sizeof(wchar_t))) return false;
  const auto* wideText = reinterpret_cast<const wchar_t*>(wide.data());
  const int wideLength = static_cast<int>(
      Copied(CallOriginal(original, control, WM_GETTEXT, capacity, reinterpret_cast<LPARAM>(wide.data())), capacity));
  const int ansiLength = WideCharToMultiByte(CP_ACP, 0, wideText, wideLength, nullptr, 0, nullptr, nullptr);
  const std::size_t ansiCapacity = Capacity(ansiLength);
  if (!text.Reserve(ansiCapacity)) return false;
  text.SetLength(Copied(WideCharToMultiByte(CP_ACP, 0, wideText, wideLength, text.data(), ansiLength, nullptr, nullptr),
                        ansiCapacity));
  return true;
}

// --- Which control is an IM's text, and whether it holds a punt ---

bool HasClassPrefix(HWND window, std::string_view prefix) noexcept {
  char name[256];
  const int length = GetClassNameA(window, name, sizeof name);
  return length > 0 &&
         clientkit::BeginsWithIgnoringCase(std::string_view(name, static_cast<std::size_t>(length)), prefix);
}

// The IM window whose first "RICHCNTL" child this is, the IM a child of the MDI area and of this
// thread; none otherwise. Its caption is not looked at here.
HWND ImOfTextControl(HWND control) noexcept {
  if (!HasClassPrefix(control, kImTextClass)) return nullptr;
  const HWND im = GetAncestor(control, GA_PARENT);
  if (im == nullptr || GetWindowThreadProcessId(im, nullptr) != GetCurrentThreadId()) return nullptr;
  const HWND area = GetAncestor(im, GA_PARENT);
  if (area == nullptr || !HasClassPrefix(area, kMdiClass)) return nullptr;
  HWND first = GetWindow(im, GW_CHILD);
  while (first != nullptr && !HasClassPrefix(first, kImTextClass)) first = GetWindow(first, GW_HWNDNEXT);
  return first == control ? im : nullptr;
}

bool IsImCaption(std::string_view caption) noexcept {
  return clientkit::BeginsWithIgnoringCase(caption, kImCaption) ||
         clientkit::BeginsWithIgnoringCase(caption, kImCaptionSpaced);
}

// The message is the control's text without the sender's name and two more characters.
bool HoldsAPunt(HWND control, const Original& original) noexcept {
  const HWND im = ImOfTextControl(control);
  HeapText caption;
  if (im == nullptr || !ReadCaption(im, caption) || !IsImCaption(caption.view())) return false;
  HeapText text;
  if (!ReadControlText(control, original, text)) return false;
  const std::size_t senderLength = clientkit::SenderInCaption(caption.view()).size();
  return clientkit::ClassifyPunt(clientkit::MessageInControlText(text.view(), senderLength)).has_value();
}

// --- The subclass ---

// One control the shield has subclassed. A record is claimed and freed on its control's own
// thread, and only that thread reads or changes it; others merely pass over it.
struct Shielded {
  HWND volatile window = nullptr;  // none: a free record
  Original original;
  bool held = false;      // a punt: no paint message reaches the control's procedure
  bool changing = false;  // its text is being replaced: a paint waits for the new text's verdict
  bool withheld = false;  // a paint was asked for while the text was being replaced
};

// A fixed table searched without a lock, rather than window properties, which cost Wine a request
// to its server on every message. A control beyond its room is left to the guard alone.
constexpr std::size_t kMostShielded = 512;
Shielded shieldedControls[kMostShielded];

void* volatile* Slot(Shielded& record) noexcept { return reinterpret_cast<void* volatile*>(&record.window); }

Shielded* RecordOf(HWND window) noexcept {
  if (window == nullptr) return nullptr;
  for (Shielded& record : shieldedControls) {
    if (record.window == window) return &record;
  }
  return nullptr;
}

Shielded* Claim(HWND window) noexcept {
  for (Shielded& record : shieldedControls) {
    if (record.window == nullptr && InterlockedCompareExchangePointer(Slot(record), window, nullptr) == nullptr) {
      return &record;
    }
  }
  return nullptr;
}

void Free(Shielded& record) noexcept {
  record.original = {};
  record.held = record.changing = record.withheld = false;
  InterlockedExchangePointer(Slot(record), nullptr);
}

LRESULT CALLBACK ShieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

LONG_PTR CurrentProcedure(HWND window, bool unicode) noexcept {
  return unicode ? GetWindowLongPtrW(window, GWLP_WNDPROC) : GetWindowLongPtrA(window, GWLP_WNDPROC);
}

// Gives the control its own procedure back, unless another subclass came on top of ours: then
// ours stays in the chain and passes everything on (the module is pinned, so it stays valid).
void Unshield(Shielded& record) noexcept {
  const HWND window = record.window;
  KillTimer(window, kReleaseTimer);
  record.held = record.changing = record.withheld = false;
  const Original original = record.original;
  if (CurrentProcedure(window, original.unicode) != reinterpret_cast<LONG_PTR>(&ShieldProc)) return;
  if (original.unicode) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original.procedure));
  } else {
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original.procedure));
  }
  Free(record);
}

// Everything the control missed, drawn again: frame, background and text.
void Repaint(HWND window) noexcept { RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME); }

void Release(Shielded& record) noexcept {
  const HWND window = record.window;
  const bool missedPaint = record.held || record.withheld;
  Unshield(record);
  if (missedPaint) Repaint(window);
}

void CALLBACK CheckHold(HWND window, UINT /*message*/, UINT_PTR /*timer*/, DWORD /*time*/) noexcept {
  Shielded* record = RecordOf(window);
  if (record == nullptr || !record->held) {
    KillTimer(window, kReleaseTimer);
    return;
  }
  if (!ProgramGuards()) Release(*record);
}

void Hold(Shielded& record) noexcept {
  record.held = true;
  SetTimer(record.window, kReleaseTimer, kReleaseCheckMs, CheckHold);
  WakeGuard();
}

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

// Answered here, as if done: the control's own rendering code does not run.
LRESULT Withhold(HWND window, UINT message) noexcept {
  if (message == WM_PAINT) ValidateRect(window, nullptr);
  return message == WM_ERASEBKGND ? TRUE : 0;
}

// The messages that set or replace what the control shows; the text they leave is read after.
bool ChangesText(UINT message) noexcept {
  switch (message) {
    case WM_SETTEXT:
    case EM_REPLACESEL:
    case EM_SETTEXTEX:
    case EM_STREAMIN:
      return true;
    default:
      return false;
  }
}

// The new text is classified before the control may paint it: a paint it asks for meanwhile waits.
LRESULT ChangeText(Shielded& record, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  const HWND window = record.window;
  const Original original = record.original;
  if (!ProgramGuards()) {
    Release(record);
    return CallOriginal(original, window, message, wParam, lParam);
  }
  record.changing = true;
  const LRESULT result = CallOriginal(original, window, message, wParam, lParam);
  // Found again: the control may have been destroyed, or released, meanwhile.
  Shielded* after = RecordOf(window);
  if (after == nullptr) return result;
  after->changing = false;
  const bool withheld = std::exchange(after->withheld, false);
  if (!after->held && HoldsAPunt(window, original)) {
    Hold(*after);
  } else if (!after->held && withheld) {
    Repaint(window);
  }
  return result;
}

LRESULT CALLBACK ShieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  Shielded* record = RecordOf(window);
  if (record == nullptr) {
    return IsWindowUnicode(window) ? DefWindowProcW(window, message, wParam, lParam)
                                   : DefWindowProcA(window, message, wParam, lParam);
  }
  const Original original = record->original;
  if (message == WM_NCDESTROY) {
    Unshield(*record);
    if (RecordOf(window) == record) Free(*record);  // still under another subclass: gone all the same
    return CallOriginal(original, window, message, wParam, lParam);
  }
  if (IsPaintMessage(message) && (record->held || record->changing)) {
    if (!record->held) record->withheld = true;
    return Withhold(window, message);
  }
  if (ChangesText(message)) return ChangeText(*record, message, wParam, lParam);
  // Once the guard is off or the program gone, the controls that are not held go back to their
  // own procedures as they next hear anything.
  if (!record->held && !GuardsLately()) Unshield(*record);
  return CallOriginal(original, window, message, wParam, lParam);
}

// Once per process, before the first subclass: the module then stays for the process's life.
bool PinModule() noexcept {
  static volatile LONG pinned = 0;
  if (pinned != 0) return true;
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                          reinterpret_cast<LPCWSTR>(&ShieldProc), &module)) {
    return false;
  }
  InterlockedExchange(&pinned, 1);
  return true;
}

void Shield(HWND control) noexcept {
  if (RecordOf(control) != nullptr || !PinModule()) return;  // shielded already, by a second hook of ours
  Shielded* record = Claim(control);
  if (record == nullptr) return;
  const bool unicode = IsWindowUnicode(control) != FALSE;
  record->original = {reinterpret_cast<WNDPROC>(CurrentProcedure(control, unicode)), unicode};
  const LONG_PTR ours = reinterpret_cast<LONG_PTR>(&ShieldProc);
  if (record->original.procedure == nullptr || (unicode ? SetWindowLongPtrW(control, GWLP_WNDPROC, ours)
                                                        : SetWindowLongPtrA(control, GWLP_WNDPROC, ours)) == 0) {
    Free(*record);
    return;
  }
  if (HoldsAPunt(control, record->original)) Hold(*record);
}

}  // namespace

// Runs on the client's thread while each of its windows is made, after WM_CREATE: before the
// window can paint. Exported by this name only (no decoration), for the program to find.
extern "C" __declspec(dllexport) void CALLBACK
    ShieldWindowCreated(HWINEVENTHOOK /*hook*/, DWORD event, HWND window, LONG object, LONG child, DWORD /*thread*/,
                        DWORD /*time*/) noexcept {
  if (event != EVENT_OBJECT_CREATE || object != OBJID_WINDOW || child != CHILDID_SELF || window == nullptr) return;
  // The class first: every window the client makes comes here. Delivered out of context, the
  // call would be in the program's own process, on a window of another: nothing to do there.
  if (ImOfTextControl(window) == nullptr || GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return;
  if (!ProgramGuards()) return;
  Shield(window);
}
