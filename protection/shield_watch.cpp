#include "protection/shield_watch.h"

#include <algorithm>

namespace protection {

namespace {

// The safety net reads two of the MDI area's windows every tenth of a second: about 15 window
// calls a step, 150 a second, whatever is open, and once round 200 IMs in about 10 s. It is there
// for what the shield cannot see (a text changed through the control's object interface, sending
// no message) and for a shield that fails; the shield holds a punt it saw, unpainted, however long
// the guard takes.
constexpr std::chrono::milliseconds kNetInterval{100};
constexpr std::size_t kNetWindowsPerStep = 2;

bool SameControl(const ShieldedControl& a, const ShieldedControl& b) {
  return a.control == b.control && a.im == b.im && a.claim == b.claim;
}

void Unwatched(ShieldWatch& watch, clientkit::WindowHandle im) {
  if (std::ranges::find(watch.unwatched, im) == watch.unwatched.end()) watch.unwatched.push_back(im);
}

void Forget(ShieldWatch& watch) {
  watch.serving = watch.synced = false;
  watch.known = {};
  watch.held.clear();
  watch.unwatched.clear();
  watch.netCursor = nullptr;
}

// A control gone from the word is no longer watched, by whatever cause: its IM, if it still has a
// text, is read on every tick from now on.
void Heard(ShieldWatch& watch, const ShieldReport& now) {
  if (now.attachment != watch.known.attachment || now.missed != watch.known.missed) watch.synced = false;
  for (const ShieldedControl& before : watch.known.controls) {
    if (std::ranges::none_of(now.controls, [&](const ShieldedControl& c) { return SameControl(c, before); })) {
      Unwatched(watch, before.im);
    }
  }
  watch.known = now;
  watch.held.clear();
  for (const ShieldedControl& control : now.controls) {
    if (control.held) watch.held.push_back(control.im);
  }
}

bool Watched(const ShieldWatch& watch, clientkit::WindowHandle im, clientkit::WindowHandle control) {
  return std::ranges::any_of(watch.known.controls,
                             [&](const ShieldedControl& c) { return c.im == im && c.control == control; });
}

}  // namespace

bool HearShield(ShieldWatch& watch, NamedWindows& named) {
  const ShieldReport* now = watch.read ? watch.read() : nullptr;
  if (now == nullptr) {
    Forget(watch);
    return false;
  }
  if (!watch.serving) {
    Forget(watch);
    watch.serving = true;
  }
  if (now->attachment != watch.known.attachment || now->published != watch.known.published ||
      now->missed != watch.known.missed) {
    Heard(watch, *now);
  }
  // The held IMs go first, a few a tick, as any named window; the others wait for the next ticks.
  const auto first = watch.held.begin() + static_cast<std::ptrdiff_t>(std::min(kMostVisited, watch.held.size()));
  for (auto im = std::make_reverse_iterator(first); im != watch.held.rend(); ++im) NameFirst(named, *im);
  watch.held.erase(watch.held.begin(), first);
  if (named.lost) {
    named.lost = false;
    watch.synced = false;
  }
  return watch.synced;
}

void Sorted(ShieldWatch& watch, clientkit::WindowHandle im, ImFound found, clientkit::WindowHandle control) {
  if (!watch.serving) return;
  if (found == ImFound::Text && !Watched(watch, im, control)) {
    Unwatched(watch, im);
  } else {
    std::erase(watch.unwatched, im);
  }
}

void MarkSynced(ShieldWatch& watch) { watch.synced = watch.serving; }

bool SafetyNetDue(const ShieldWatch& watch) { return std::chrono::steady_clock::now() >= watch.netDue; }

std::vector<clientkit::WindowHandle> SafetyNetStep(ShieldWatch& watch, clientkit::ClientKit& kit) {
  watch.netDue = std::chrono::steady_clock::now() + kNetInterval;
  std::vector<clientkit::WindowHandle> step;
  clientkit::WindowSystem& windows = kit.windows();
  const clientkit::WindowHandle area = kit.ClientMdiArea();
  // Where it stopped, unless that window has gone from the area since: then from the top again.
  clientkit::WindowHandle next = nullptr;
  if (area != nullptr) {
    const bool resumes = watch.netCursor != nullptr && windows.GetParent(watch.netCursor) == area;
    next = resumes ? windows.GetWindow(watch.netCursor, GW_HWNDNEXT) : windows.GetWindow(area, GW_CHILD);
  }
  while (next != nullptr) {
    step.push_back(next);
    if (step.size() == kNetWindowsPerStep) break;
    next = windows.GetWindow(next, GW_HWNDNEXT);
  }
  watch.netCursor = step.empty() || next == nullptr ? nullptr : step.back();
  return step;
}

}  // namespace protection
