#include "named_windows.h"

#include <algorithm>

namespace protection {

namespace {

// A punt's IM and its text control are made within a few milliseconds: a few ticks cover it.
constexpr int kTries = 8;
// A flood names more windows than a tick can take first; the sweep finds the others.
constexpr std::size_t kMostNamed = 64;
// Each tick goes first to the windows named first, as many as a few new IMs make; the rest wait
// for the next tick, and the sweep of this one finds them meanwhile. Going to all of a flood's
// first would make each tick longer, its posts later, and the next tick's backlog larger.
constexpr std::size_t kMostVisited = 4;

}  // namespace

void NameWindow(NamedWindows& named, clientkit::WindowHandle window) {
  if (window == nullptr || named.pending.size() >= kMostNamed) return;
  if (std::ranges::any_of(named.pending, [&](const NamedWindow& n) { return n.window == window; })) return;
  named.pending.push_back({window, kTries});
}

void HearNamedWindows(NamedWindows& named) {
  if (!named.heard) return;
  for (const clientkit::WindowHandle window : named.heard()) NameWindow(named, window);
}

std::vector<clientkit::WindowHandle> VisitNamedIms(clientkit::ClientKit& kit, NamedWindows& named,
                                                   const std::function<bool(clientkit::WindowHandle im)>& handle) {
  struct Visit {
    clientkit::WindowHandle im;
    bool complete;
  };
  std::vector<Visit> visits;
  std::vector<clientkit::WindowHandle> visited;
  HearNamedWindows(named);
  if (named.pending.empty()) return visited;
  const clientkit::WindowHandle area = kit.ClientMdiArea();
  // Taken out first: what is heard while these are looked at is for the next visit.
  const auto visitedNow =
      named.pending.begin() + static_cast<std::ptrdiff_t>(std::min(kMostVisited, named.pending.size()));
  std::vector<NamedWindow> now(named.pending.begin(), visitedNow);
  named.pending.erase(named.pending.begin(), visitedNow);
  for (NamedWindow& hint : now) {
    const clientkit::WindowHandle im = kit.MdiChildOf(area, hint.window);
    // One that leads to no window of the MDI area is gone, or no IM's: a hint from elsewhere.
    if (im == nullptr) continue;
    // An IM named twice (by its own creation and its control's) is handled once.
    bool complete = false;
    if (const auto seen = std::ranges::find(visits, im, &Visit::im); seen != visits.end()) {
      complete = seen->complete;
    } else {
      complete = handle(im);
      visits.push_back({im, complete});
      visited.push_back(im);
    }
    if (!complete && --hint.triesLeft > 0) named.pending.push_back(hint);
  }
  return visited;
}

}  // namespace protection
