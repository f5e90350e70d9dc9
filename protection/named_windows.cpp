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

void HearNamedWindows(NamedWindows& named) {
  if (!named.heard) return;
  for (const clientkit::WindowHandle window : named.heard()) NameWindow(named, window);
}

bool IsNamed(const NamedWindows& named, clientkit::WindowHandle window) {
  return std::ranges::find(named.pending, window, &NamedWindow::window) != named.pending.end();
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
  // Taken out first: handle may let nothing else in, but what it names is for the next visit.
  std::vector<NamedWindow> now = std::move(named.pending);
  named.pending.clear();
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
