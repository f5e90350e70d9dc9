#include "protection/named_windows.h"

#include <algorithm>

namespace protection {

namespace {

// A punt's IM and its text control are made within a few milliseconds: a few ticks cover it.
constexpr int kTries = 8;
// A flood names more windows than a tick can take first; the sweep finds the others.
constexpr std::size_t kMostNamed = 64;
}  // namespace

void NameWindow(NamedWindows& named, clientkit::WindowHandle window) {
  if (window == nullptr) return;
  if (std::ranges::any_of(named.pending, [&](const NamedWindow& n) { return n.window == window; })) return;
  if (named.pending.size() >= kMostNamed) {
    named.lost = true;
    return;
  }
  named.pending.push_back({window, kTries});
}

void NameFirst(NamedWindows& named, clientkit::WindowHandle window) {
  if (window == nullptr) return;
  std::erase_if(named.pending, [&](const NamedWindow& n) { return n.window == window; });
  named.pending.insert(named.pending.begin(), {window, kTries});
  if (named.pending.size() > kMostNamed) {
    named.pending.pop_back();
    named.lost = true;
  }
}

void HearNamedWindows(NamedWindows& named) {
  if (!named.heard) return;
  const HeardWindows heard = named.heard();
  if (heard.someLost) named.lost = true;
  for (const clientkit::WindowHandle window : heard.windows) NameWindow(named, window);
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
