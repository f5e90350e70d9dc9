// What the shield's source files share. The shield runs inside the client's process, on the
// client's own thread, while the program's guard is active: when an IM's text control is made or
// adopted, or its text or its IM's caption changes, or it is about to be painted with a text it was
// not judged by, and the message is a punt, the control is held: its own procedure gets no paint
// message and whatever it draws itself is clipped away, so that a punt's rendering never reaches
// the screen while the guard, woken at once, reads, kills and answers it. The shared section shows
// the program which controls the shield watches and which of them it holds.
//
// Nothing here throws, waits on another process, sends to another process or allocates through
// operator new: it runs in the client's frames. The module is pinned before it subclasses anything,
// so no subclass can outlive its code. Whatever a control, a caption or the section says is checked.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shield/hold_rules.h"
#include "shield/shield_section.h"
#include "shield/window_table.h"

namespace shield::internal {

// How stale the answer to "is the program guarding" may be: every control and text change shares
// one look per interval, since each look costs requests to Wine's server. Also the interval of the
// check that ends holds.
inline constexpr DWORD kCheckMs = 50;

// --- The program's word (program_word.cpp): what the section says, and whether to trust it ---

// Whether the hook Wine calls this module for is the one it serves, with the guard on and the
// program alive; a hook heard for the first time is judged at once. Costs a comparison or a few for
// any number of dead programs' hooks.
bool HookServed(void* hook) noexcept;
// The same for the hook served now, looked at most once per kCheckMs. A question only: what
// begins when serving begins is begun where the module is entered (AdoptUnlessAdopted).
bool GuardsLately() noexcept;
// Whether the guard has shown that it works, for a hold begun at heldSince: the count it raises at
// each tick has moved, or a watched window took a message sent from another thread, within
// kGuardSilenceMs, counted from the hold's start at the earliest. The count is seen at each look
// of GuardsLately, which the hold's check makes first.
bool GuardWorksFor(DWORD heldSince) noexcept;
// A watched window took a message another thread sent: the guard reading and killing IMs inside
// one long tick of a flood, which raises the count once. Also a sign that it works.
void NoteSentFromElsewhere() noexcept;
// The next GuardsLately judges afresh, whatever it answered within the interval.
void LookAgain() noexcept;
// Whether the module serves a hook now (as last looked), and which.
bool Serving() noexcept;
void* ServedHook() noexcept;
// One more each time the module begins to serve, a hook anew or the same one again.
unsigned Servings() noexcept;
// The hook the section names, for the start on the client's thread; 0 when none or no section.
UINT_PTR NamedHook() noexcept;

// Where to wake the guard, and whether this caller is the one to: it set the section's wake flag.
struct Wake {
  DWORD programProcessId = 0;
  HWND wakeWindow = nullptr;
  bool claimed = false;
};
void ClaimWake(SharedState& state, Wake& wake) noexcept;
void PostWake(const Wake& wake) noexcept;  // posted, never sent; only to the program's wake window

// --- The section writer (section_writer.cpp) ---

// The section mapped for the caller to unmap before it returns: no view outlives a call.
SharedState* MapSection() noexcept;
// The section mapped when it is the program's and names the hook served, its slots cleared first
// when they may show what is no longer so; none otherwise. Released by EndWrite.
SharedState* BeginWrite() noexcept;
void EndWrite(SharedState* state) noexcept;
// A write through both, in one look at the section. Whether it was written.
template <typename Write>
bool WriteSection(const Write& write) noexcept {
  SharedState* state = BeginWrite();
  if (state != nullptr) write(*state);
  EndWrite(state);
  return state != nullptr;
}
inline constexpr auto kNothingMore = [](SharedState&) noexcept {};
// One more each time every slot was cleared: a slot written before that is empty since.
LONG Clearings() noexcept;

struct SlotValue {
  HWND control = nullptr;
  HWND im = nullptr;
  LONG claim = 0;  // 0: the slot is cleared
  bool held = false;
};
void WriteSlot(WatchedControl& slot, const SlotValue& value) noexcept;
void CountMissed() noexcept;
// A window renamed into an IM, written to the section's ring and the guard woken, as a hold does.
void ReportRenamed(HWND window) noexcept;

// --- Control text (control_text.cpp) ---

// A text on the process heap: a failed allocation is no text, never an exception.
class HeapText {
 public:
  HeapText() noexcept = default;
  ~HeapText();
  HeapText(const HeapText&) = delete;
  HeapText& operator=(const HeapText&) = delete;

  bool Reserve(std::size_t bytes) noexcept;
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

// The control's text as the guard reads it: through every subclass it has, in ANSI, no more than the
// guard reads, and the characters the guard judges (clienttext::JudgedLength).
bool ReadControlText(HWND control, HeapText& text) noexcept;
// The text a WM_SETTEXT of the width given brings, as the guard would read it back: in ANSI, to the
// cap. None (0) is the empty text. False when it does not end in memory this process can read:
// only the control reads such a pointer, and copes with it as it does without the shield.
bool ReadMessageText(LPARAM message, bool unicode, HeapText& converted, std::string_view& text) noexcept;
// The caption as the guard reads it, without a message to the window; false for one too long.
bool ReadCaption(HWND window, HeapText& caption) noexcept;
std::uint64_t HashOf(std::string_view text) noexcept;

// --- The classifier's windows (classifier.cpp): the portable rule on the real window system ---

HWND ImOfTextControl(HWND control) noexcept;
bool IsAreaChild(HWND window) noexcept;
HWND FirstChildOfClass(HWND parent, std::string_view name) noexcept;
HWND ImTextControl(HWND im) noexcept;
// The IM whose text the guard would read the control as, its caption read into the text given;
// none when there is no such IM or its caption is not an IM's. Given the IM an earlier look of the
// same change found, while the control is still its child the windows are not looked at again;
// only the caption, which the change may have set, is read anew.
HWND ImWithCaption(HWND control, HeapText& caption, HWND foundBefore = nullptr) noexcept;

// --- The window table (window_table.cpp) ---

struct Original {
  WNDPROC procedure = nullptr;
  bool unicode = false;
};

// A procedure the client puts over ours that passes nothing on to ours leaves the shield deaf to
// the control: it subclasses again on top, this many times at most, and then lets the control go.
inline constexpr int kMostReshields = 3;

// The message a subclassed control is passing below now: a procedure above that calls ours again
// with it (it kept ours as the one before it) is passed one level further down. All zero when
// idle, so that the tables of records stay in the DLL's zero-filled memory, not in its file.
struct Passing {
  bool now = false;  // a message is being passed
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  int level = 0;
};

// What a judgement was of: the paint gate judges again only when the text, the caption or the IM
// differs from it.
struct Fingerprint {
  HWND im = nullptr;
  std::size_t length = 0;
  std::uint64_t text = 0;
  std::uint64_t caption = 0;
  bool operator==(const Fingerprint&) const = default;
};

// What a text control's slot in the section shows, as this module last wrote it.
struct Published {
  bool shown = false;  // the slot names the control's claim
  HWND im = nullptr;
  bool held = false;
  LONG claim = 0;
  LONG clearing = 0;  // the count of clearings when it was written: after another, the slot is empty
};

// One window the shield has subclassed: an IM's text control, or the IM window, whose caption it
// watches. Only the window's own thread reads or changes it. Every call that can run the window's
// code may free it: the record is then looked up again, never used through a pointer kept across.
struct Shielded {
  Original original;               // the procedure ours passes messages on to
  Original below[kMostReshields];  // before each subclassing again on top, the procedure ours passed to
  int reshields = 0;
  Passing passing;
  bool heard = false;  // the last probe reached ours
  bool deaf = false;   // let go as ours could not be heard: not watched again while the client's stays over it
  bool im = false;
  bool released = false;      // the guard is off but a subclass above ours keeps ours in the chain
  HoldRules hold;             // a text control's: held, dark, and what runs in it now
  HRGN ownRegion = nullptr;   // the region it had before it was dark, given back when it is shown
  unsigned passedOn = 0;      // messages a released record passed on since it last tried to unhook
  LONG claim = 0;             // a text control's: new for each claim and each rename, never 0
  std::uint64_t caption = 0;  // an IM window's: the hash of its caption as last seen
  bool judgedOnce = false;
  Fingerprint judged;  // what the last judgement that stood was of
  Published published;
};

// Text controls and IM windows in tables of their own: a flood leaves hundreds of IMs open, each
// with its window watched, while only the text controls not killed yet take a place beside them.
// A text control's slot in the section is its place in its table.
using TextTable = WindowTable<HWND, Shielded, kWatchedSlots, 32>;
using ImTable = WindowTable<HWND, Shielded, 4 * kWatchedSlots, 32>;
static_assert(TextTable::kSize == kWatchedSlots, "a record's slot in the section is its place in the table");
TextTable& TextRecords() noexcept;
// Both tables as one, for a walk over every record: the text controls', then the IM windows'.
inline constexpr std::size_t kRecords = TextTable::kSize + ImTable::kSize;
Shielded* RecordAt(std::size_t index, HWND& window) noexcept;
Shielded* RecordOf(HWND window) noexcept;
// A new record for the window, of an IM or a text control; none when its table has no room.
Shielded* ClaimRecord(HWND window, bool im) noexcept;
void FreeRecord(Shielded& record) noexcept;
LONG NewClaim() noexcept;

// --- Regions (regions.cpp): nothing the control draws shows while it is dark ---

// As the hold's rules answer.
void Darken(HWND window) noexcept;
// Its region given back, unless the client set one of its own meanwhile: the client's latest stands.
void Lighten(HWND window, Shielded& record) noexcept;

// --- Judging and holding (judge.cpp) ---

// What a change's first look found before the control took it: the IM, and, for a WM_SETTEXT
// whose text is plainly the one the control will hold, that text's fingerprint and verdict.
struct Foreseen {
  HWND im = nullptr;
  bool judged = false;
  bool punt = false;
  Fingerprint of;
};
// The IM of the control and the text the message brings, judged as the guard would read it back.
// Only a plain string is foreseen: one in readable memory, not rich text, which the control may
// parse into anything. Under a limit the control keeps a prefix of it, harmless when the text is,
// since every punt pattern is a substring test.
Foreseen Foresee(HWND control, UINT message, LPARAM lParam, bool unicode) noexcept;

enum class Again { Always, IfChanged };
// The text, as the guard would read it now, decides; with IfChanged, only if it is not the text,
// caption and IM the last judgement was of. A text the change's look foresaw is not judged again.
void Classify(HWND window, Again again = Again::Always, const Foreseen& foreseen = {}) noexcept;
// The hold ends and the control shows what it holds now.
void Show(HWND window) noexcept;
void Release(HWND window) noexcept;
// Whether the shield watches this IM's caption, so that no change to it goes unjudged.
bool WatchesCaption(HWND im) noexcept;
// The slot shows the control as the IM given's text, held or not; with no IM, cleared.
bool ShowInSlot(Shielded& record, HWND im) noexcept;
// The client took the window back (its procedure is the one it had before ours) or it is gone,
// unheard: the record is of nothing, and is freed, its region and slot made good.
bool Abandoned(HWND window, const Shielded& record) noexcept;
void Forget(HWND window, Shielded& record) noexcept;
// How long the guard may show no tick while the shield holds a text for it. A hold lasts while the
// guard works, however long it takes; a guard that does not tick for this long hangs, and the
// member must not keep a blank IM for it. The control is then shown, and its slot still says held,
// so that a guard that comes back reads and kills it. In a flood of 500 punts one tick handles
// many IMs and lasts up to some 12 s on a busy machine, sending the client's windows messages
// all the while: those show that it works.
inline constexpr DWORD kGuardSilenceMs = 10000;

// --- The subclass (subclass.cpp) ---

LONG_PTR CurrentProcedure(HWND window, bool unicode) noexcept;
LRESULT CallOriginal(const Original& original, HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
// Gives the window its own procedure back, unless another subclass came on top of ours.
void TryUnhook(HWND window, Shielded& record) noexcept;
// Subclasses the window, an IM's text control or its IM, once.
void Shield(HWND window, bool im) noexcept;
// The procedure the window had before the shield's first subclass.
const Original& FirstOriginal(const Shielded& record) noexcept;
// Ours for the window: the text control's or the IM window's.
WNDPROC OursFor(const Shielded& record) noexcept;
// The IM window's caption may have changed: its text judged again, and a rename told.
void CaptionChanged(HWND im) noexcept;

// --- Hearing (hearing.cpp): the shield still in the chain of what it watches ---

// Answered by ours alone: a procedure that passes on what it does not know passes it on to ours.
UINT ProbeMessage() noexcept;
// The check, on the MDI area of the window (an IM window, or a text control's IM), unless one
// still runs.
void StartHearing(HWND window, bool im) noexcept;

// --- Adoption (adoption.cpp) ---

// An IM window and its text control, watched from now on as if both had just been made.
void Watch(HWND im, HWND text) noexcept;
// The windows open when the shield begins to serve are taken in bounded steps.
void AdoptionStep() noexcept;
// At the module's entries, while serving: once each time serving began, the section told that
// this module acts for the hook and the open windows' adoption begun (again on the frame's thread
// if serving began on another); then an adoption step.
void AdoptUnlessAdopted() noexcept;

}  // namespace shield::internal
