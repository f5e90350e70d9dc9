// The shield: runs inside the client's process, on the client's own thread, while the program's
// guard is active. When an IM's text control is made, or its text or its IM's caption changes,
// and the message is a punt, the control is held: its own procedure gets no paint message and
// whatever it draws itself is clipped away, so a punt's rendering never reaches the screen while
// the guard, woken at once, reads, kills and answers it. The shared section shows the program
// which controls the shield watches and which of them it holds: of those, the guard reads only
// the held ones.
//
// Nothing here throws, waits, sends to another process or allocates through operator new: it runs
// in the client's frames. The module is pinned before it subclasses anything, so no subclass can
// outlive its code. Whatever a control, a caption or the shared section says is checked first.
#include <richedit.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string_view>
#include <utility>

#include "clienttext/client_names.h"
#include "clienttext/punt_patterns.h"
#include "clienttext/text.h"
#include "shield/shield_section.h"

namespace {

using clientkit::names::kFrameClass;
using clientkit::names::kImCaption;
using clientkit::names::kImCaptionSpaced;
using clientkit::names::kImTextClass;
using clientkit::names::kMdiClass;

// The check that ends a hold: a held control gets no paint messages, so it needs a trigger of its
// own. An unusual id, so that it is not one of the control's own timers.
constexpr UINT_PTR kReleaseTimer = 0xC0BA5D1E;
// How stale the answer to "is the program guarding" may be: every control and text change shares
// one look per interval, since each look costs requests to Wine's server.
constexpr DWORD kCheckMs = 50;

// --- What the program says ---

struct Snapshot {
  DWORD programProcessId = 0;
  HWND wakeWindow = nullptr;
  UINT_PTR hook = 0;
  bool guarding = false;
};

// The section mapped, for the caller to unmap before it returns: no view outlives a call, so none
// can be unmapped under another thread, and a program that restarts leaves nothing mapped behind.
shield::SharedState* MapSection() noexcept {
  const shield::SectionName name(GetCurrentProcessId());
  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name.text);
  if (mapping == nullptr) return nullptr;
  auto* state = static_cast<shield::SharedState*>(
      MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(shield::SharedState)));
  CloseHandle(mapping);  // a handle of the client's would keep the name alive after the program
  return state;
}

bool ReadSection(Snapshot& snapshot) noexcept {
  shield::SharedState* state = MapSection();
  if (state == nullptr) return false;
  const bool ours = state->magic == shield::kSectionMagic;
  snapshot.programProcessId = state->programProcessId;
  snapshot.wakeWindow = reinterpret_cast<HWND>(static_cast<UINT_PTR>(state->wakeWindow));
  snapshot.hook = static_cast<UINT_PTR>(state->hook);
  snapshot.guarding = state->guarding != 0;
  UnmapViewOfFile(state);
  return ours;
}

// The program's wake window, if the section names one: of the wake class, of the process the
// section names, never of the client's own. A section that names anything else is not trusted.
bool IsWakeWindow(const Snapshot& snapshot) noexcept {
  DWORD owner = 0;
  if (snapshot.wakeWindow == nullptr || GetWindowThreadProcessId(snapshot.wakeWindow, &owner) == 0) return false;
  if (owner != snapshot.programProcessId || owner == GetCurrentProcessId()) return false;
  wchar_t name[std::size(shield::kWakeClass) + 1];
  const int length = GetClassNameW(snapshot.wakeWindow, name, static_cast<int>(std::size(name)));
  return length == static_cast<int>(std::size(shield::kWakeClass)) - 1 && lstrcmpW(name, shield::kWakeClass) == 0;
}

// What the section says of one hook of ours: its guard on and its program there; not now (the
// guard off, or the hook not yet named); or never (no program's section, or another hook's).
enum class Verdict { Guards, NotNow, Never };

Verdict Judge(UINT_PTR hook) noexcept {
  Snapshot snapshot;
  if (hook == 0 || !ReadSection(snapshot)) return Verdict::Never;
  if (snapshot.hook != hook) return snapshot.hook == 0 ? Verdict::NotNow : Verdict::Never;
  return snapshot.guarding && IsWakeWindow(snapshot) ? Verdict::Guards : Verdict::NotNow;
}

// The hook this module serves and the last answer for it. Each is one word, written whole: a
// thread that reads while another writes gets the old answer or the new one.
void* volatile servedHook = nullptr;
volatile LONG served = 0;
volatile LONG lookedAt = 0;  // GetTickCount of the answer
volatile LONG looked = 0;

// --- What the shield tells the program ---

// Set by a write that could not be made: a slot may then show what is no longer so, and the next
// write that can be made clears them all first.
volatile LONG slotsUnsure = 0;
// One more after each time every slot was cleared: a slot written before one is empty since.
volatile LONG clearings = 0;

struct SlotValue {
  HWND control = nullptr;
  HWND im = nullptr;
  LONG claim = 0;  // 0: the slot is cleared
  bool held = false;
};

// In the order the program's reader relies on: the claim is 0 while the rest changes.
void WriteSlot(shield::WatchedControl& slot, const SlotValue& value) noexcept {
  InterlockedExchange(&slot.claim, 0);
  slot.control = reinterpret_cast<UINT_PTR>(value.control);
  slot.im = reinterpret_cast<UINT_PTR>(value.im);
  InterlockedExchange(&slot.held, value.held ? 1 : 0);
  std::atomic_thread_fence(std::memory_order_release);
  InterlockedExchange(&slot.claim, value.claim);
}

// Every slot cleared before the section names the hook as served: from then on a slot shows only
// what this module saw while serving it.
void ClearSlots(shield::SharedState& state, UINT_PTR hook) noexcept {
  for (shield::WatchedControl& slot : state.watched) WriteSlot(slot, {});
  std::atomic_thread_fence(std::memory_order_release);
  state.servedHook = hook;
  InterlockedIncrement(&state.published);
  InterlockedIncrement(&clearings);
}

// The section written only when it is the program's (its magic) and names the hook this module
// serves. Whether it was written. Each look at the section costs requests to Wine's server: what
// one event has to write is written in one.
template <typename Write>
bool WriteSection(const Write& write) noexcept {
  const auto hook = reinterpret_cast<UINT_PTR>(servedHook);
  shield::SharedState* state = MapSection();
  const bool ours = state != nullptr && hook != 0 && state->magic == shield::kSectionMagic && state->hook == hook;
  if (ours) {
    const bool unsure = InterlockedExchange(&slotsUnsure, 0) != 0;
    if (unsure || state->servedHook != hook) ClearSlots(*state, hook);
    write(*state);
  } else {
    InterlockedExchange(&slotsUnsure, 1);
  }
  if (state != nullptr) UnmapViewOfFile(state);
  return ours;
}

constexpr auto kNothingMore = [](shield::SharedState&) noexcept {};

// The section says that this module acts for the hook it serves now.
void Serve() noexcept { WriteSection(kNothingMore); }

void BeginAdoption() noexcept;

void Remember(void* hook, bool guards) noexcept {
  const bool starts = guards && (served == 0 || hook != servedHook);
  InterlockedExchangePointer(&servedHook, hook);
  InterlockedExchange(&served, guards ? 1 : 0);
  InterlockedExchange(&lookedAt, static_cast<LONG>(GetTickCount()));
  InterlockedExchange(&looked, 1);
  if (starts) {
    Serve();
    BeginAdoption();
  }
}

bool GuardsLately() noexcept {
  const DWORD now = GetTickCount();
  if (looked != 0 && now - static_cast<DWORD>(lookedAt) < kCheckMs) return served != 0;
  void* hook = servedHook;
  Remember(hook, Judge(reinterpret_cast<UINT_PTR>(hook)) == Verdict::Guards);
  return served != 0;
}

// Hooks found to be no longer any program's: Wine goes on calling the hook of a program that
// died, for every window the client makes, and each then costs a comparison or a few.
constexpr std::size_t kForeignHooks = 16;
void* volatile foreignHooks[kForeignHooks] = {};
volatile LONG nextForeign = 0;

bool IsForeign(void* hook) noexcept {
  return std::any_of(std::begin(foreignHooks), std::end(foreignHooks), [&](void* known) { return known == hook; });
}

// A hook heard for the first time is judged at once: a program started again is served from its
// first window on.
bool HookServed(void* hook) noexcept {
  if (hook == servedHook) return GuardsLately();
  if (IsForeign(hook)) return false;
  const Verdict verdict = Judge(reinterpret_cast<UINT_PTR>(hook));
  if (verdict == Verdict::Never) {
    const auto at = static_cast<std::size_t>(static_cast<DWORD>(InterlockedIncrement(&nextForeign))) % kForeignHooks;
    InterlockedExchangePointer(&foreignHooks[at], hook);
    return false;
  }
  if (verdict == Verdict::Guards) Remember(hook, true);
  return verdict == Verdict::Guards;
}

// Where to wake the guard, and whether this caller is the one to: it set the section's wake flag.
// Once until the guard's next tick: a flood of punts must not flood the program's queue.
struct Wake {
  Snapshot snapshot;
  bool claimed = false;
};

void ClaimWake(shield::SharedState& state, Wake& wake) noexcept {
  wake.snapshot.programProcessId = state.programProcessId;
  wake.snapshot.wakeWindow = reinterpret_cast<HWND>(static_cast<UINT_PTR>(state.wakeWindow));
  wake.claimed = InterlockedExchange(&state.wakePosted, 1) == 0;
}

// Posted, never sent: the client's thread must not wait on the program.
void PostWake(const Wake& wake) noexcept {
  if (wake.claimed && IsWakeWindow(wake.snapshot)) PostMessageW(wake.snapshot.wakeWindow, shield::kWakeMessage, 0, 0);
}

// --- Texts, on the process heap: a failed allocation is no text, never an exception ---

class HeapText {
 public:
  HeapText() noexcept = default;
  ~HeapText() {
    if (data_ != nullptr) HeapFree(GetProcessHeap(), 0, data_);
  }
  HeapText(const HeapText&) = delete;
  HeapText& operator=(const HeapText&) = delete;

  bool Reserve(std::size_t bytes) noexcept {
    data_ = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, bytes));
    return data_ != nullptr;
  }
  char* data() noexcept { return data_; }
  void SetLength(std::size_t length) noexcept { length_ = length; }  // in characters of the width read
  std::size_t length() const noexcept { return length_; }
  std::string_view view() const noexcept {
    return data_ == nullptr ? std::string_view{} : std::string_view(data_, length_);
  }

 private:
  char* data_ = nullptr;
  std::size_t length_ = 0;
};

// What a copy reported, within the room it had.
std::size_t Copied(LRESULT copied, std::size_t capacity) noexcept {
  return copied <= 0 ? 0 : std::min(static_cast<std::size_t>(copied), capacity - 1);
}

// The control's text as the guard reads it: through every subclass it has, in ANSI, and no more of
// it than the guard reads. Sent on the control's own thread, which is a plain call. A Unicode
// control is asked in its own width and its answer converted here: Wine's conversion of a length
// asked in ANSI reads the text into a buffer whose size can wrap.
template <typename Char>
bool ReadInWidth(HWND control, HeapText& text) noexcept {
  constexpr bool wide = sizeof(Char) == sizeof(wchar_t);
  const auto send = wide ? SendMessageW : SendMessageA;
  const LRESULT reported = send(control, WM_GETTEXTLENGTH, 0, 0);
  const std::size_t length =
      reported <= 0 ? 0 : std::min(static_cast<std::size_t>(reported), clientkit::kLongestTextRead);
  if (!text.Reserve((length + 1) * sizeof(Char))) return false;
  text.SetLength(Copied(send(control, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data())), length + 1));
  return true;
}

// A text of at most the cap's length in characters, in ANSI, cut to the cap.
bool ToAnsi(const wchar_t* wide, std::size_t length, HeapText& text) noexcept {
  const int wideLength = static_cast<int>(std::min(length, clientkit::kLongestTextRead));
  const int ansiLength = WideCharToMultiByte(CP_ACP, 0, wide, wideLength, nullptr, 0, nullptr, nullptr);
  if (ansiLength < 0 || !text.Reserve(static_cast<std::size_t>(ansiLength) + 1)) return false;
  const int copied = WideCharToMultiByte(CP_ACP, 0, wide, wideLength, text.data(), ansiLength, nullptr, nullptr);
  text.SetLength(copied <= 0 ? 0 : std::min(static_cast<std::size_t>(copied), clientkit::kLongestTextRead));
  return true;
}

bool ReadControlText(HWND control, HeapText& text) noexcept {
  if (!IsWindowUnicode(control)) return ReadInWidth<char>(control, text);
  HeapText wide;
  return ReadInWidth<wchar_t>(control, wide) &&
         ToAnsi(reinterpret_cast<const wchar_t*>(wide.data()), wide.length(), text);
}

// The caption as the guard reads it from another process: the text the window system keeps,
// without a message to the window. A caption longer than the room is not judged at all.
constexpr int kLongestCaption = 1024;

bool ReadCaption(HWND window, HeapText& caption) noexcept {
  HeapText wide;
  if (!wide.Reserve(kLongestCaption * sizeof(wchar_t))) return false;
  auto* wideText = reinterpret_cast<wchar_t*>(wide.data());
  const int length = InternalGetWindowText(window, wideText, kLongestCaption);
  if (length <= 0 || length >= kLongestCaption - 1) return false;
  const int ansiLength = WideCharToMultiByte(CP_ACP, 0, wideText, length, nullptr, 0, nullptr, nullptr);
  if (ansiLength <= 0 || !caption.Reserve(static_cast<std::size_t>(ansiLength))) return false;
  const int copied = WideCharToMultiByte(CP_ACP, 0, wideText, length, caption.data(), ansiLength, nullptr, nullptr);
  caption.SetLength(copied <= 0 ? 0 : static_cast<std::size_t>(copied));
  return true;
}

// --- Which control is an IM's text, and whether it holds a punt ---

bool HasClassPrefix(HWND window, std::string_view prefix, bool whole = false) noexcept {
  char name[256];
  const int length = GetClassNameA(window, name, sizeof name);
  return length > 0 && (!whole || static_cast<std::size_t>(length) == prefix.size()) &&
         clientkit::BeginsWithIgnoringCase(std::string_view(name, static_cast<std::size_t>(length)), prefix);
}

HWND FirstChildOfClass(HWND parent, std::string_view prefix) noexcept {
  HWND child = GetWindow(parent, GW_CHILD);
  while (child != nullptr && !HasClassPrefix(child, prefix)) child = GetWindow(child, GW_HWNDNEXT);
  return child;
}

// The window that would be an IM whose text this control is, as the guard finds them: the first
// "RICHCNTL" child of a window of this thread in the first "MDIClient" of a top-level "AOL
// Frame25". None otherwise. Its caption is not looked at here: it may be set later.
HWND ImOfTextControl(HWND control) noexcept {
  if (!HasClassPrefix(control, kImTextClass)) return nullptr;
  const HWND im = GetAncestor(control, GA_PARENT);
  if (im == nullptr || GetWindowThreadProcessId(im, nullptr) != GetCurrentThreadId()) return nullptr;
  const HWND area = GetAncestor(im, GA_PARENT);
  const HWND frame = area == nullptr ? nullptr : GetAncestor(area, GA_PARENT);
  if (frame == nullptr || GetAncestor(frame, GA_PARENT) != GetDesktopWindow() ||
      !HasClassPrefix(frame, kFrameClass, true)) {
    return nullptr;
  }
  return FirstChildOfClass(frame, kMdiClass) == area && FirstChildOfClass(im, kImTextClass) == control ? im : nullptr;
}

bool IsImCaption(std::string_view caption) noexcept {
  return clientkit::BeginsWithIgnoringCase(caption, kImCaption) ||
         clientkit::BeginsWithIgnoringCase(caption, kImCaptionSpaced);
}

bool IsPunt(std::string_view controlText, std::string_view caption) noexcept {
  const std::size_t senderLength = clientkit::SenderInCaption(caption).size();
  return clientkit::ClassifyPunt(clientkit::MessageInControlText(controlText, senderLength)).has_value();
}

// The IM whose text the guard would read the control as, its caption read into the text given;
// none when there is no such IM or its caption is not an IM's.
HWND ImWithCaption(HWND control, HeapText& caption) noexcept {
  const HWND im = ImOfTextControl(control);
  return im != nullptr && ReadCaption(im, caption) && IsImCaption(caption.view()) ? im : nullptr;
}

// Whether an IM's text may show a punt while a change runs, before the text it leaves is judged.
// What the message carries is not looked at: the control reads it first, and may refuse it.
bool MayBringAPunt(HWND control) noexcept {
  HeapText caption;
  return ImWithCaption(control, caption) != nullptr;
}

// What the guard would make of the control's text now: the IM it read it as the text of, and
// whether it is a punt. No IM when it would not judge it at all.
// What a judgement was of: the paint gate judges again only when the text, the caption or the IM
// differs.
struct Fingerprint {
  HWND im = nullptr;
  std::size_t length = 0;
  std::uint64_t text = 0;
  std::uint64_t caption = 0;
  bool operator==(const Fingerprint&) const = default;
};

// FNV-1a over every character read: a same-length change differs as surely as any other.
std::uint64_t HashOf(std::string_view text) noexcept {
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
  return hash;
}

struct Judgement {
  HWND im = nullptr;
  bool punt = false;
  Fingerprint of;
};

// The message is the control's text without the sender's name and two more characters. Runs
// the control's and any subclass's code: anything may have changed after it.
Judgement JudgeText(HWND control) noexcept {
  HeapText caption;
  const HWND im = ImWithCaption(control, caption);
  HeapText text;
  if (im == nullptr || !ReadControlText(control, text)) return {};
  return {im, IsPunt(text.view(), caption.view()), {im, text.length(), HashOf(text.view()), HashOf(caption.view())}};
}

// --- The subclass ---

struct Original {
  WNDPROC procedure = nullptr;
  bool unicode = false;
};

LRESULT CallOriginal(const Original& original, HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  return original.unicode ? CallWindowProcW(original.procedure, window, message, wParam, lParam)
                          : CallWindowProcA(original.procedure, window, message, wParam, lParam);
}

// What a text control's slot in the section shows, as this module last wrote it.
struct Published {
  bool shown = false;  // the slot names the control's claim
  HWND im = nullptr;
  bool held = false;
  LONG clearing = 0;  // the count of clearings when it was written: after another, the slot is empty
};

// One window the shield has subclassed: an IM's text control, or the IM window, whose caption it
// watches. A record is claimed and freed on its window's own thread, and only that thread reads
// or changes it. Every call that can run the window's code may free it: the record is then
// looked up again, never used through a pointer kept across the call.
struct Shielded {
  HWND volatile window = nullptr;  // none: never used; kFreed: free again
  Original original;
  bool im = false;
  bool released = false;     // the guard is off but a subclass above ours keeps ours in the chain
  bool held = false;         // a punt: no paint message reaches the control's procedure
  int changing = 0;          // text changes in progress, nested ones counted
  bool withheld = false;     // a paint was asked for while the text was being changed
  bool dark = false;         // its window region is the empty one, so that no drawing shows
  HRGN ownRegion = nullptr;  // the region it had before, given back when it is shown again
  bool timed = false;        // the release check's timer runs
  unsigned passedOn = 0;     // messages a released record passed on since it last tried to unhook
  LONG claim = 0;            // a text control's: new for each claim, never 0
  int judging = 0;           // reads of its text in progress: a paint meanwhile waits for the verdict
  unsigned judgements = 0;   // one more at each judgement begun: an older one that ends later is stale
  bool judgedOnce = false;
  Fingerprint judged;  // what the last judgement that stood was of
  Published published;
};

// An open table, looked up in a few probes from the window's hash, rather than window properties,
// which cost Wine a request to its server on every message. A window beyond its room is left to
// the guard alone.
constexpr std::size_t kTableSize = 1024;
constexpr std::size_t kProbes = 8;
const HWND kFreed = reinterpret_cast<HWND>(~UINT_PTR{0});
Shielded shieldedWindows[kTableSize];
static_assert(kTableSize == shield::kWatchedSlots, "a record's slot in the section is its place in the table");

std::size_t Home(HWND window) noexcept {
  const auto bits = static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(window) >> 1);
  return (bits * 2654435761u) >> 22;  // the top 10 bits: kTableSize slots
}

void* volatile* Slot(Shielded& record) noexcept { return reinterpret_cast<void* volatile*>(&record.window); }

Shielded* RecordOf(HWND window) noexcept {
  if (window == nullptr) return nullptr;
  for (std::size_t probe = 0; probe < kProbes; ++probe) {
    Shielded& record = shieldedWindows[(Home(window) + probe) % kTableSize];
    if (record.window == window) return &record;
    if (record.window == nullptr) return nullptr;
  }
  return nullptr;
}

LONG NewClaim() noexcept {
  static volatile LONG claims = 0;
  LONG claim = InterlockedIncrement(&claims);
  while (claim == 0) claim = InterlockedIncrement(&claims);
  return claim;
}

// Claimed clean: nothing of the window that had the record before stays.
Shielded* Claim(HWND window, bool im) noexcept {
  for (std::size_t probe = 0; probe < kProbes; ++probe) {
    Shielded& record = shieldedWindows[(Home(window) + probe) % kTableSize];
    for (HWND free : {static_cast<HWND>(nullptr), kFreed}) {
      if (record.window == free && InterlockedCompareExchangePointer(Slot(record), window, free) == free) {
        record.original = {};
        record.im = im;
        record.released = record.held = record.withheld = record.dark = record.timed = false;
        record.changing = 0;
        record.ownRegion = nullptr;
        record.passedOn = 0;
        record.claim = im ? 0 : NewClaim();
        record.published = {};
        return &record;
      }
    }
  }
  return nullptr;
}

void Free(Shielded& record) noexcept { InterlockedExchangePointer(Slot(record), kFreed); }

// The control's slot made to show it, as the IM given's text, held or not; with no IM, cleared:
// the program then reads that IM itself. Written only when that changes what the slot shows, and
// then with what else is given to write. Whether it was written.
template <typename Also>
bool ShowInSlot(Shielded& record, HWND im, const Also& also) noexcept {
  const LONG clearing = clearings;
  if (record.published.clearing != clearing) record.published = {false, nullptr, false, clearing};
  const Published wanted{im != nullptr, im, im != nullptr && record.held, clearing};
  const Published& now = record.published;
  if (now.shown == wanted.shown && now.im == wanted.im && now.held == wanted.held) return false;
  const auto index = static_cast<std::size_t>(&record - shieldedWindows);
  if (index >= shield::kWatchedSlots) return false;
  const SlotValue value = wanted.shown ? SlotValue{record.window, im, record.claim, wanted.held} : SlotValue{};
  const bool written = WriteSection([&](shield::SharedState& state) noexcept {
    WriteSlot(state.watched[index], value);
    InterlockedIncrement(&state.published);
    also(state);
  });
  if (written) record.published = wanted;
  return written;
}

// Whether the shield watches this IM's caption, so that no change to it goes unjudged.
bool WatchesCaption(HWND im) noexcept {
  const Shielded* record = RecordOf(im);
  return record != nullptr && record->im && !record->released;
}

LRESULT CALLBACK ShieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

LONG_PTR CurrentProcedure(HWND window, bool unicode) noexcept {
  return unicode ? GetWindowLongPtrW(window, GWLP_WNDPROC) : GetWindowLongPtrA(window, GWLP_WNDPROC);
}

// Nothing the control draws shows, by any means, until it is lit again. The record's state is set
// before each call that sends the control messages.
void Darken(HWND window) noexcept {
  Shielded* record = RecordOf(window);
  if (record == nullptr || record->dark) return;
  HRGN own = CreateRectRgn(0, 0, 0, 0);
  if (own != nullptr && GetWindowRgn(window, own) == ERROR) {
    DeleteObject(own);
    own = nullptr;
  }
  HRGN empty = CreateRectRgn(0, 0, 0, 0);
  if (empty == nullptr) {
    if (own != nullptr) DeleteObject(own);
    return;
  }
  record->dark = true;
  record->ownRegion = own;
  if (SetWindowRgn(window, empty, FALSE) == 0) DeleteObject(empty);
}

void Lighten(Shielded& record) noexcept {
  if (!record.dark) return;
  record.dark = false;
  HRGN own = std::exchange(record.ownRegion, nullptr);
  if (SetWindowRgn(record.window, own, TRUE) == 0 && own != nullptr) DeleteObject(own);
}

// Everything the control missed, drawn again: frame, background and text.
void Repaint(HWND window) noexcept { RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME); }

// The hold ends and the control shows what it holds now.
void Show(HWND window) noexcept {
  Shielded* record = RecordOf(window);
  if (record == nullptr) return;
  const bool missed = record->held || record->withheld;
  record->held = record->withheld = false;
  if (std::exchange(record->timed, false)) KillTimer(window, kReleaseTimer);
  Lighten(*record);
  if (missed) Repaint(window);
}

// Gives the window its own procedure back, unless another subclass came on top of ours: then ours
// stays in the chain, released, and passes everything on (the module is pinned, so it stays valid).
void TryUnhook(Shielded& record) noexcept {
  const HWND window = record.window;
  const Original original = record.original;
  ShowInSlot(record, nullptr, kNothingMore);
  record.released = true;
  record.passedOn = 0;
  if (CurrentProcedure(window, original.unicode) != reinterpret_cast<LONG_PTR>(&ShieldProc)) return;
  if (original.unicode) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original.procedure));
  } else {
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original.procedure));
  }
  Free(record);
}

void Release(HWND window) noexcept {
  Show(window);
  if (Shielded* record = RecordOf(window)) TryUnhook(*record);
}

// Shown held as the guard is woken, in the same look at the section: the guard then reads that IM.
void Hold(HWND window, HWND im) noexcept {
  Darken(window);
  Shielded* record = RecordOf(window);
  if (record == nullptr) return;
  record->held = true;
  // Without its timer the hold still ends: any message to the control looks at the guard too.
  if (!record->timed) record->timed = SetTimer(window, kReleaseTimer, kCheckMs, nullptr) != 0;
  Wake wake;
  const auto claimWake = [&](shield::SharedState& state) noexcept { ClaimWake(state, wake); };
  if (!ShowInSlot(*record, im, claimWake)) WriteSection(claimWake);
  PostWake(wake);
}

enum class Again { Always, IfChanged };

// The text, as the guard would read it now, decides; the slot shows the verdict while the shield
// watches both the control and its IM's caption, and nothing otherwise. A judgement begun inside
// this one (the control changed its text while it was read) is of a later text, and stands.
void Classify(HWND window, Again again = Again::Always) noexcept {
  Shielded* record = RecordOf(window);
  if (record == nullptr) return;
  const unsigned judgement = ++record->judgements;
  ++record->judging;
  const Judgement verdict = JudgeText(window);
  record = RecordOf(window);
  if (record == nullptr) return;
  --record->judging;
  if (record->released || record->changing > 0 || record->judgements != judgement) return;
  if (again == Again::IfChanged && record->judgedOnce && record->judged == verdict.of) {
    if (record->withheld && !record->held) Show(window);
    return;
  }
  record->judgedOnce = true;
  record->judged = verdict.of;
  const HWND im = verdict.im != nullptr && WatchesCaption(verdict.im) ? verdict.im : nullptr;
  if (verdict.punt) {
    Hold(window, im);
    return;
  }
  Show(window);
  record = RecordOf(window);
  if (record != nullptr && !record->released) ShowInSlot(*record, im, kNothingMore);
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

// The new text is classified before anything of it can show: a paint the control asks for waits
// for the verdict, and an IM's text that may be a punt is dark meanwhile (other controls, such as
// the one a member types an IM into, would flicker at every key).
LRESULT ChangeText(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const Original& original) noexcept {
  Shielded* record = RecordOf(window);
  if (record->changing++ == 0 && MayBringAPunt(window)) Darken(window);
  const LRESULT result = CallOriginal(original, window, message, wParam, lParam);
  record = RecordOf(window);
  if (record == nullptr || record->released || --record->changing > 0) return result;
  Classify(window);
  return result;
}

// The IM's caption decides how its text is cut, and whether it is an IM at all: a caption set
// after the text was has the text classified again.
LRESULT ChangeCaption(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const Original& original) noexcept {
  const LRESULT result = CallOriginal(original, window, message, wParam, lParam);
  const HWND text = FirstChildOfClass(window, kImTextClass);
  const Shielded* record = RecordOf(text);
  if (record != nullptr && !record->im && !record->released && record->changing == 0) Classify(text);
  return result;
}

// The paint gate: whatever way the text changed, by a message the shield knows, one it does not or
// none, it is judged before it is painted.
LRESULT Paint(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const Original& original) noexcept {
  Shielded* record = RecordOf(window);
  if (!record->held && record->changing == 0 && record->judging == 0) {
    Classify(window, Again::IfChanged);
    record = RecordOf(window);
    if (record == nullptr || record->released) return CallOriginal(original, window, message, wParam, lParam);
  }
  if (record->held || record->changing > 0 || record->judging > 0) {
    if (!record->held) record->withheld = true;
    return Withhold(window, message);
  }
  return CallOriginal(original, window, message, wParam, lParam);
}

// A released record costs a look-up per message; it tries to unhook again now and then.
constexpr unsigned kMessagesBetweenUnhooks = 4096;

LRESULT CALLBACK ShieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  Shielded* record = RecordOf(window);
  if (record == nullptr) {
    return IsWindowUnicode(window) ? DefWindowProcW(window, message, wParam, lParam)
                                   : DefWindowProcA(window, message, wParam, lParam);
  }
  const Original original = record->original;
  if (message == WM_NCDESTROY) {
    Release(window);
    if (Shielded* still = RecordOf(window)) Free(*still);  // under another subclass: gone all the same
    return CallOriginal(original, window, message, wParam, lParam);
  }
  if (record->released) {
    if (++record->passedOn >= kMessagesBetweenUnhooks) TryUnhook(*record);
    return CallOriginal(original, window, message, wParam, lParam);
  }
  if (message == WM_TIMER && wParam == kReleaseTimer) {
    // A held text changed by a way no message shows, or its control moved to another window, is
    // judged again: the hold may end, or move to the new IM.
    if (!GuardsLately())
      Release(window);
    else
      Classify(window, Again::IfChanged);
    return 0;
  }
  // Held or not, once the guard is off or the program gone, the window is let go as it next
  // hears anything: a hold whose timer could not be set ends all the same.
  if (!GuardsLately()) {
    Release(window);
    return CallOriginal(original, window, message, wParam, lParam);
  }
  if (record->im) {
    if (message == WM_SETTEXT) return ChangeCaption(window, message, wParam, lParam, original);
    return CallOriginal(original, window, message, wParam, lParam);
  }
  if (IsPaintMessage(message)) return Paint(window, message, wParam, lParam, original);
  if (ChangesText(message)) return ChangeText(window, message, wParam, lParam, original);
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

void Shield(HWND window, bool im) noexcept {
  if (RecordOf(window) != nullptr || !PinModule()) return;  // shielded already
  Shielded* record = Claim(window, im);
  if (record == nullptr) return;
  const bool unicode = IsWindowUnicode(window) != FALSE;
  record->original = {reinterpret_cast<WNDPROC>(CurrentProcedure(window, unicode)), unicode};
  const LONG_PTR ours = reinterpret_cast<LONG_PTR>(&ShieldProc);
  if (record->original.procedure == nullptr ||
      (unicode ? SetWindowLongPtrW(window, GWLP_WNDPROC, ours) : SetWindowLongPtrA(window, GWLP_WNDPROC, ours)) == 0) {
    Free(*record);
  }
}


// An IM window and its text control, watched from now on as if both had just been made.
void Watch(HWND im, HWND text) noexcept {
  Shield(im, true);
  Shield(text, false);
  // Without its record, or its IM's, no slot ever shows it: the program is told it missed one.
  if (RecordOf(text) == nullptr || !WatchesCaption(im)) {
    WriteSection([](shield::SharedState& state) noexcept { InterlockedIncrement(&state.missed); });
  }
  if (RecordOf(text) != nullptr) Classify(text);
}

// --- Adoption: the windows already open when the shield begins to serve ---

// Each step looks at this many windows of the MDI area, so that no call keeps the client long; the
// next step follows on a timer of the thread's. The area's children are walked in order: a window
// closed under the walk sends it back to the first child (those watched already cost a look-up),
// a few times at most.
constexpr int kAdoptedPerStep = 32;
constexpr int kAdoptionRestarts = 8;

struct Adoption {
  DWORD thread = 0;  // the frame's, and the only one that takes steps
  HWND area = nullptr;
  HWND next = nullptr;  // none: nothing more to adopt
  int restarts = 0;
  UINT_PTR timer = 0;
};
Adoption adoption;

void EndAdoption() noexcept {
  if (adoption.timer != 0) KillTimer(nullptr, adoption.timer);
  adoption = {};
}

// The first "AOL Frame25" of this thread, as the guard finds the client's frame.
HWND FrameOfThisThread() noexcept {
  for (HWND frame = FindWindowExA(nullptr, nullptr, kFrameClass, nullptr); frame != nullptr;
       frame = FindWindowExA(nullptr, frame, kFrameClass, nullptr)) {
    if (GetWindowThreadProcessId(frame, nullptr) == GetCurrentThreadId()) return frame;
  }
  return nullptr;
}

bool InArea(HWND window) noexcept {
  return window != nullptr && IsWindow(window) && GetAncestor(window, GA_PARENT) == adoption.area;
}

bool RestartAdoption() noexcept {
  if (++adoption.restarts > kAdoptionRestarts || !IsWindow(adoption.area)) return false;
  adoption.next = GetWindow(adoption.area, GW_CHILD);
  return true;
}

void CALLBACK AdoptOnTimer(HWND, UINT, UINT_PTR, DWORD) noexcept;

void AdoptionStep() noexcept {
  if (adoption.next == nullptr || adoption.thread != GetCurrentThreadId()) return;
  if (!GuardsLately()) {
    EndAdoption();
    return;
  }
  for (int looked = 0; looked < kAdoptedPerStep && adoption.next != nullptr; ++looked) {
    const HWND child = adoption.next;
    if (!InArea(child)) {
      if (!RestartAdoption()) break;
      continue;
    }
    adoption.next = GetWindow(child, GW_HWNDNEXT);
    const HWND text = FirstChildOfClass(child, kImTextClass);
    if (text != nullptr && ImOfTextControl(text) == child) Watch(child, text);
  }
  if (adoption.next == nullptr || adoption.restarts > kAdoptionRestarts) {
    EndAdoption();
  } else if (adoption.timer == 0) {
    adoption.timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &AdoptOnTimer);
  }
}

void CALLBACK AdoptOnTimer(HWND, UINT, UINT_PTR, DWORD) noexcept { AdoptionStep(); }

// On the thread that began serving, if it made the client's frame: every MDI child there is
// taken, its first text control and its caption, as when they are made.
void BeginAdoption() noexcept {
  const HWND frame = FrameOfThisThread();
  const HWND area = frame == nullptr ? nullptr : FirstChildOfClass(frame, kMdiClass);
  if (area == nullptr) return;
  EndAdoption();
  adoption.thread = GetCurrentThreadId();
  adoption.area = area;
  adoption.next = GetWindow(area, GW_CHILD);
  AdoptionStep();
}

}  // namespace

// Runs on the client's thread while each of its windows is made, after WM_CREATE: before the
// window can paint. Called for every hook of ours in the process, a dead program's included.
// Exported by this name only (no decoration), for the program to find.
extern "C" __declspec(dllexport) void CALLBACK
    ShieldWindowCreated(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object, LONG child, DWORD /*thread*/,
                        DWORD /*time*/) noexcept {
  if (event != EVENT_OBJECT_CREATE || object != OBJID_WINDOW || child != CHILDID_SELF || window == nullptr) return;
  // Delivered out of context, the call would be in the program's own process, on a window of
  // another: the section of that name is none, and the hook is then foreign.
  if (!HookServed(hook)) return;
  AdoptionStep();
  const HWND im = ImOfTextControl(window);
  if (im != nullptr) Watch(im, window);
}

// The program's hook on the messages of the client's thread, set while it waits for the shield to
// serve: in-context window events run only while the client makes a window, and this one runs at
// the next message the thread takes, so the shield adopts what is open at once. It serves the hook
// the section names, judged as any other.
extern "C" __declspec(dllexport) LRESULT CALLBACK ShieldThreadStarted(int code, WPARAM wParam, LPARAM lParam) noexcept {
  static DWORD lookedAtSection = 0;  // the client's thread's alone: one look per interval
  const DWORD now = GetTickCount();
  if (code == HC_ACTION) {
    if (served != 0 && GuardsLately()) {
      AdoptionStep();
    } else if (Snapshot snapshot;
               now - std::exchange(lookedAtSection, now) >= kCheckMs && ReadSection(snapshot) && snapshot.hook != 0) {
      HookServed(reinterpret_cast<void*>(snapshot.hook));
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
