#include "named_windows.h"

#include <algorithm>

namespace protection {

namespace {

// A punt's IM and its text control are made within a few milliseconds: a few ticks cover it.
constexpr int kTries = 8;
// A flood names more windows than a tick can take first; the sweep finds the others.
constexpr std::size_t kMostNamed = 64;

}  // namespace

void NameWindow(NamedWindows& named, clientkit::WindowHandle window) {
  if (window == nullptr || named.pending.size() >= kMostNamed) return;
  if (std::ranges::any_of(named.pending, [&](const NamedWindow& n) { return n.window == window; })) return;
  named.pending.push_back({window, kTries});
}

std::vector<clientkit::WindowHandle> VisitNamedIms(clientkit::ClientKit& kit, NamedWindows& named,
                                                   const std::function<bool(clientkit::WindowHandle im)>& handle) {
  struct Visit {
    clientkit::WindowHandle im;
    bool complete;
  };
  std::vector<Visit> visits;
  std::vector<clientkit::WindowHandle> visited;
  if (named.pending.empty()) return visited;
  const clientkit::WindowHandle area = kit.ClientMdiArea();
  // Taken out first: handle may let nothing else in, but what it names is for the next visit.
  std::vector<NamedWindow> now = std::move(named.pending);
  named.pending.clear();
  for (NamedWindow& hint : now) {
    const clientkit::WindowHandle im = kit.MdiChildOf(area, hint.window);
    bool complete = false;
    if (im != nullptr) {
      // An IM named twice (by its own creation and its control's) is handled once.
      const auto seen = std::ranges::find(visits, im, &Visit::im);
      if (seen != visits.end()) {
        complete = seen->complete;
      } else {
        complete = handle(im);
        visits.push_back({im, complete});
        visited.push_back(im);
      }
    }
    if (!complete && --hint.triesLeft > 0) named.pending.push_back(hint);
  }
  return visited;
}

}  // namespace protection
