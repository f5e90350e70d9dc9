// The windows already open when the shield begins to serve a hook, taken as if made then: every
// MDI child of the client's frame, its first text control and its caption.
#include <utility>

#include "clienttext/client_names.h"
#include "shield_internal.h"

namespace shield::internal {
namespace {

using clienttext::names::kFrameClass;
using clienttext::names::kMdiClass;

// Each step looks at no more than this many windows of the MDI area and watches no more than this
// many IMs (some hundred microseconds each under Wine), so that no call keeps the client long; the
// next step follows on a timer of the MDI area's, which dies with it. The area's children are
// walked in order, each looked at again before it is touched, and walked again while a pass found
// one not yet watched: a window raised or activated under the walk moves behind it, and the next
// pass finds it (those watched already cost a look-up). Each pass after the first needs an IM
// watched anew, so the passes end. A window closed under the walk sends it back to the first
// child, a few times at most; the rest is then the guard's.
constexpr int kLookedAtPerStep = 32;
constexpr int kWatchedPerStep = 4;
constexpr int kAdoptionRestarts = 8;
// An unusual id, so that it is not one of the area's own timers.
constexpr UINT_PTR kAdoptionTimer = 0xC0BAAD07;

// The frame's thread's alone: only it takes steps.
struct Adoption {
  DWORD thread = 0;
  HWND area = nullptr;
  HWND next = nullptr;    // none: nothing more to adopt
  bool firstPass = true;  // takes every IM: one watched for an earlier hook is shown for this one
  bool foundNew = false;  // in this pass: another pass follows
  int restarts = 0;
  bool timed = false;
};
Adoption adoption;
// The serving whose windows were adopted, and the one the section was told of: serving begun on
// another thread of the client is adopted when the frame's thread next runs the shield.
std::atomic<unsigned> adoptedFor{0};
std::atomic<unsigned> announced{0};

void EndAdoption() noexcept {
  if (adoption.timed) KillTimer(adoption.area, kAdoptionTimer);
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

// The pass ended: another while this one watched an IM anew.
void EndPass() noexcept {
  adoption.firstPass = false;
  if (!std::exchange(adoption.foundNew, false)) return;
  adoption.next = IsWindow(adoption.area) ? GetWindow(adoption.area, GW_CHILD) : nullptr;
}

bool Watched(HWND im, HWND text) noexcept {
  const Shielded* record = RecordOf(text);
  return record != nullptr && !record->released && WatchesCaption(im);
}

void CALLBACK AdoptOnTimer(HWND, UINT, UINT_PTR, DWORD) noexcept { AdoptionStep(); }

}  // namespace

void Watch(HWND im, HWND text) noexcept {
  Shield(im, true);
  Shield(text, false);
  // Without its record, or its IM's, no slot ever shows it: the program is told it missed one.
  if (RecordOf(text) == nullptr || !WatchesCaption(im)) CountMissed();
  if (RecordOf(text) != nullptr) Classify(text);
}

void AdoptionStep() noexcept {
  if (adoption.next == nullptr || adoption.thread != GetCurrentThreadId()) return;
  if (!GuardsLately()) {
    EndAdoption();
    return;
  }
  bool walking = true;
  int watched = 0;
  for (int looked = 0; looked < kLookedAtPerStep && watched < kWatchedPerStep && walking && adoption.next != nullptr;
       ++looked) {
    const HWND child = adoption.next;
    if (!InArea(child)) {
      walking = RestartAdoption();
      continue;
    }
    adoption.next = GetWindow(child, GW_HWNDNEXT);
    const HWND text = ImTextControl(child);
    // One with no text control has its caption watched all the same: a rename may make it an IM.
    if (text == nullptr && IsAreaChild(child)) Shield(child, true);
    if (text != nullptr && ImOfTextControl(text) == child && (adoption.firstPass || !Watched(child, text))) {
      const bool known = Watched(child, text);
      Watch(child, text);
      ++watched;
      // One that cannot be watched is counted missed, and asks for no other pass.
      adoption.foundNew = adoption.foundNew || (!known && Watched(child, text));
    }
    if (adoption.next == nullptr) EndPass();
  }
  if (!walking || adoption.next == nullptr) {
    EndAdoption();
  } else if (!adoption.timed) {
    adoption.timed = SetTimer(adoption.area, kAdoptionTimer, USER_TIMER_MINIMUM, &AdoptOnTimer) != 0;
  }
}

namespace {

// On the frame's thread, whose MDI area holds the IMs.
void BeginAdoption() noexcept {
  const HWND frame = FrameOfThisThread();
  const HWND area = frame == nullptr ? nullptr : FirstChildOfClass(frame, kMdiClass);
  if (area == nullptr) return;
  adoptedFor.store(Servings());
  EndAdoption();
  adoption.thread = GetCurrentThreadId();
  adoption.area = area;
  adoption.next = GetWindow(area, GW_CHILD);
  AdoptionStep();
}

}  // namespace

void AdoptUnlessAdopted() noexcept {
  const unsigned serving = Servings();
  if (announced.exchange(serving) != serving) WriteSection(kNothingMore);
  if (adoptedFor.load() != serving) BeginAdoption();
  AdoptionStep();
}

}  // namespace shield::internal
