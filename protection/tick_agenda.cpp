#include "protection/tick_agenda.h"

#include <algorithm>

namespace protection {

namespace {

// A punt's IM and its text control are made within a few milliseconds: a few ticks cover it.
constexpr int kTries = 8;
// A flood names more windows than a tick can take first; the sweep finds the others.
constexpr std::size_t kMostNamed = 64;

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

bool InReport(const ShieldReport& report, const ShieldedControl& control) {
  return std::ranges::any_of(report.controls, [&](const ShieldedControl& c) { return SameControl(c, control); });
}

void AddOnce(std::vector<clientkit::WindowHandle>& windows, clientkit::WindowHandle window) {
  if (std::ranges::find(windows, window) == windows.end()) windows.push_back(window);
}

}  // namespace

void TickAgenda::Forget() {
  serving_ = synced_ = lost_ = false;
  known_ = {};
  first_.clear();
  unwatched_.clear();
  netCursor_ = nullptr;
}

void TickAgenda::HearShield(const ShieldReport* report) {
  if (report == nullptr) {
    Forget();
    return;
  }
  if (!serving_) {
    Forget();
    serving_ = true;
  }
  if (report->attachment != known_.attachment || report->serving != known_.serving ||
      report->published != known_.published || report->missed != known_.missed) {
    Heard(*report);
  }
  // A name dropped in a flood may have been a punt the shield did not see: a sweep finds it.
  if (lost_) {
    lost_ = false;
    synced_ = false;
  }
}

// A control gone from the word is no longer watched, by whatever cause: its IM, if it still has a
// text, is read on every tick from now on.
void TickAgenda::Heard(const ShieldReport& now) {
  if (now.attachment != known_.attachment || now.serving != known_.serving || now.missed != known_.missed) {
    synced_ = false;
  }
  for (const ShieldedControl& before : known_.controls) {
    if (!InReport(now, before)) AddOnce(unwatched_, before.im);
  }
  if (follows_ == First::Held) first_.clear();
  for (const ShieldedControl& control : now.controls) {
    const bool wanted = follows_ == First::Held ? control.held : !InReport(known_, control);
    if (wanted) AddOnce(first_, control.im);
  }
  known_ = now;
}

void TickAgenda::HearMade(clientkit::WindowHandle window) {
  if (window == nullptr) return;
  if (std::ranges::any_of(named_, [&](const Named& n) { return n.window == window; })) return;
  if (named_.size() >= kMostNamed) {
    lost_ = true;
    return;
  }
  named_.push_back({window, kTries});
}

bool TickAgenda::Watched(clientkit::WindowHandle im, clientkit::WindowHandle control) const {
  return std::ranges::any_of(known_.controls,
                             [&](const ShieldedControl& c) { return c.im == im && c.control == control; });
}

// An IM just visited whose text the shield does not watch is read on every tick.
void TickAgenda::Sort(clientkit::WindowHandle im, const Look& look) {
  if (!serving_) return;
  if (look.found == ImFound::Text && !Watched(im, look.control)) {
    AddOnce(unwatched_, im);
  } else {
    std::erase(unwatched_, im);
  }
}

void TickAgenda::Visit(clientkit::ClientKit& kit, const std::function<std::vector<clientkit::WindowHandle>()>& everyIm,
                       const std::function<Look(clientkit::WindowHandle window, Reason why)>& visit) {
  struct Seen {
    clientkit::WindowHandle im;
    ImFound found;
  };
  std::vector<Seen> seen;
  const auto go = [&](clientkit::WindowHandle im, Reason why) {
    if (const auto before = std::ranges::find(seen, im, &Seen::im); before != seen.end()) return before->found;
    const Look look = visit(im, why);
    seen.push_back({im, look.found});
    Sort(im, look);
    return look.found;
  };
  // A hint leads to an IM only if it is, or is a child of, a window of the client's MDI area: a
  // hint from anywhere else acts on nothing. The area is looked up once, and only for a hint.
  bool areaFound = false;
  clientkit::WindowHandle area = nullptr;
  const auto imOf = [&](clientkit::WindowHandle window) {
    if (!areaFound) {
      area = kit.ClientMdiArea();
      areaFound = true;
    }
    return kit.MdiChildOf(area, window);
  };

  const std::size_t firstNow = follows_ == First::Held ? std::min(kMostVisited, first_.size()) : first_.size();
  const std::vector<clientkit::WindowHandle> firsts(first_.begin(),
                                                    first_.begin() + static_cast<std::ptrdiff_t>(firstNow));
  for (const clientkit::WindowHandle window : firsts) {
    if (const clientkit::WindowHandle im = imOf(window))
      go(im, follows_ == First::Held ? Reason::Held : Reason::Claimed);
    std::erase(first_, window);
  }

  // Taken as they stand now: what is heard while these are looked at is for the next visit.
  const std::vector<Named> names(named_.begin(),
                                 named_.begin() + static_cast<std::ptrdiff_t>(std::min(kMostVisited, named_.size())));
  for (Named hint : names) {
    const clientkit::WindowHandle im = imOf(hint.window);
    // An IM named twice (by its own creation and its control's) is visited once.
    const bool incomplete = im != nullptr && go(im, Reason::Named) == ImFound::NoIm;
    std::erase_if(named_, [&](const Named& n) { return n.window == hint.window; });
    if (incomplete && --hint.triesLeft > 0) named_.push_back(hint);
  }

  if (serving_ && synced_) {
    for (const clientkit::WindowHandle im : std::vector(unwatched_)) go(im, Reason::Unwatched);
    if (!NetDue()) return;
    for (const clientkit::WindowHandle window : NetStep(kit)) go(window, Reason::Net);
    return;
  }
  for (const clientkit::WindowHandle im : everyIm()) go(im, Reason::Swept);
  // Only a sweep that went through to the end lets the shield's word stand for the IMs it watches.
  synced_ = serving_;
}

// The next few children of the MDI area, from where the net stopped; it goes round and round the
// area, a step at a time, whatever the shield says.
std::vector<clientkit::WindowHandle> TickAgenda::NetStep(clientkit::ClientKit& kit) {
  netDue_ = std::chrono::steady_clock::now() + kNetInterval;
  std::vector<clientkit::WindowHandle> step;
  clientkit::WindowSystem& windows = kit.windows();
  const clientkit::WindowHandle area = kit.ClientMdiArea();
  // Where it stopped, unless that window has gone from the area since: then from the top again.
  clientkit::WindowHandle next = nullptr;
  if (area != nullptr) {
    const bool resumes = netCursor_ != nullptr && windows.GetParent(netCursor_) == area;
    next = resumes ? windows.GetWindow(netCursor_, GW_HWNDNEXT) : windows.GetWindow(area, GW_CHILD);
  }
  while (next != nullptr) {
    step.push_back(next);
    if (step.size() == kNetWindowsPerStep) break;
    next = windows.GetWindow(next, GW_HWNDNEXT);
  }
  netCursor_ = step.empty() || next == nullptr ? nullptr : step.back();
  return step;
}

}  // namespace protection
