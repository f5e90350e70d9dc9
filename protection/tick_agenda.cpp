#include "protection/tick_agenda.h"

#include <algorithm>
#include <cstdint>

namespace protection {

namespace {

// A punt's IM and its text control are made within a few milliseconds: a few ticks cover it.
constexpr int kTries = 8;
// A flood names more windows than a tick can take first; the way to trusting the shield's word
// again, from the top, where the newest are, finds the others.
constexpr std::size_t kMostNamed = 64;
// While the shield's word is not yet to be trusted for every IM (it has just begun, or something
// may have escaped it), the tick goes round the MDI area's windows as they stood when the round
// began, from the top, where the newest are, this many a tick: a flood's held punts are not kept
// waiting for a read of hundreds of IMs in one tick, and a window the client moves meanwhile is
// not passed over. What escapes during a round is looked for by the next.
constexpr std::size_t kRoundWindowsPerStep = 32;

// The safety net reads two of the MDI area's windows every tenth of a second: about 15 window
// calls a step, 150 a second, whatever is open, and once round 200 IMs in about 10 s. It is there
// for what the shield cannot see (a text changed through the control's object interface, sending
// no message) and for a shield that fails; the shield holds a punt it saw, unpainted, however long
// the guard takes.
constexpr std::chrono::milliseconds kNetInterval{100};
constexpr std::size_t kNetWindowsPerStep = 2;

// A tick that kills nothing minimises this many IMs killed before: the client carries them out
// before it answers the tick's last call, so a punt that comes meanwhile waits for these alone.
constexpr std::size_t kMinimisedWhenNoKill = 16;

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
  shieldSpoke_ = synced_ = sweepDue_ = lost_ = roundAgain_ = false;
  round_.clear();
  known_ = {};
  renamesOf_ = 0;
  renamesTaken_ = 0;
  first_.clear();
  asked_.clear();
  unwatched_.clear();
  netNext_ = nullptr;
}

void TickAgenda::HearShield(const ShieldReport* report) {
  if (report == nullptr) {
    Forget();
    return;
  }
  if (!shieldSpoke_) {
    Forget();
    shieldSpoke_ = true;
  }
  HearRenames(*report);
  // A name dropped in a flood may have been a punt the shield did not see.
  if (lost_) {
    lost_ = false;
    Unsync();
  }
  if (report->attachment != known_.attachment || report->watching != known_.watching ||
      report->published != known_.published || report->missed != known_.missed) {
    Heard(*report);
  }
}

// A control gone from the word is no longer watched, by whatever cause: its IM, if it still has a
// text, is read on every tick from now on.
void TickAgenda::Heard(const ShieldReport& now) {
  if (now.attachment != known_.attachment || now.watching != known_.watching || now.missed != known_.missed) Unsync();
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

// Each window renamed since the last word is named as its rename event would name it; those of a
// new attachment before this word are the round's, which it begins anyway.
void TickAgenda::HearRenames(const ShieldReport& now) {
  if (now.attachment != renamesOf_) {
    renamesOf_ = now.attachment;
    renamesTaken_ = now.renames;
    return;
  }
  // Counted round, as the section's count is.
  const std::uint32_t behind = static_cast<std::uint32_t>(now.renames) - static_cast<std::uint32_t>(renamesTaken_);
  renamesTaken_ = now.renames;
  if (behind == 0) return;
  if (behind > now.renamed.size()) lost_ = true;
  const std::size_t fresh = std::min(static_cast<std::size_t>(behind), now.renamed.size());
  for (auto window = now.renamed.end() - static_cast<std::ptrdiff_t>(fresh); window != now.renamed.end(); ++window) {
    HearNamed(*window);
  }
}

void TickAgenda::HearNamed(clientkit::WindowHandle window) {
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

// An IM just visited whose text the shield does not watch, or which was asked to close, is read on
// every tick.
void TickAgenda::Sort(clientkit::WindowHandle im, const Look& look) {
  if (look.found == ImFound::Killed) AddOnce(killed_, im);
  if (!shieldSpoke_) return;
  if (look.found == ImFound::Asked) {
    AddOnce(asked_, im);
  } else {
    std::erase(asked_, im);
  }
  if (look.found == ImFound::Text && !Watched(im, look.control)) {
    AddOnce(unwatched_, im);
  } else {
    std::erase(unwatched_, im);
  }
}

bool TickAgenda::VisitHints(clientkit::ClientKit& kit,
                            const std::function<std::vector<clientkit::WindowHandle>()>& everyIm,
                            const std::function<Look(clientkit::WindowHandle window, Reason why)>& visit) {
  struct Seen {
    clientkit::WindowHandle im;
    ImFound found;
  };
  std::vector<Seen> seen;
  bool killed = false;
  const auto go = [&](clientkit::WindowHandle im, Reason why) {
    if (const auto before = std::ranges::find(seen, im, &Seen::im); before != seen.end()) return before->found;
    const Look look = visit(im, why);
    seen.push_back({im, look.found});
    Sort(im, look);
    killed = killed || look.found == ImFound::Punt || look.found == ImFound::Killed;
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

  // Every held punt is killed before anything else is done: each waits for the tick's posts.
  for (const clientkit::WindowHandle window : std::vector(first_)) {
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

  if (!shieldSpoke_ || sweepDue_) {
    for (const clientkit::WindowHandle im : everyIm()) go(im, Reason::Swept);
    // Only a sweep that went through to the end lets the shield's word stand for the IMs it watches.
    sweepDue_ = roundAgain_ = false;
    round_.clear();
    synced_ = shieldSpoke_;
    return killed;
  }
  for (const clientkit::WindowHandle im : std::vector(asked_)) go(im, Reason::Asked);
  for (const clientkit::WindowHandle im : std::vector(unwatched_)) go(im, Reason::Unwatched);
  if (synced_) {
    if (NetDue()) {
      netDue_ = std::chrono::steady_clock::now() + kNetInterval;
      for (const clientkit::WindowHandle window : Step(kit, kNetWindowsPerStep, netNext_)) go(window, Reason::Net);
    }
    return killed;
  }
  if (round_.empty()) round_ = AreaWindows(kit);
  const std::size_t stepped = std::min(kRoundWindowsPerStep, round_.size());
  const std::vector<clientkit::WindowHandle> step(round_.begin(),
                                                  round_.begin() + static_cast<std::ptrdiff_t>(stepped));
  for (const clientkit::WindowHandle window : step) {
    go(window, Reason::Net);
    round_.erase(round_.begin());
  }
  if (!round_.empty()) return killed;
  synced_ = !roundAgain_;
  roundAgain_ = false;
  return killed;
}

void TickAgenda::Visit(clientkit::ClientKit& kit, const std::function<std::vector<clientkit::WindowHandle>()>& everyIm,
                       const std::function<Look(clientkit::WindowHandle window, Reason why)>& visit) {
  const bool killed = VisitHints(kit, everyIm, visit);
  // Inside a post's pump, the lines come first.
  if (!kit.PostingChatLines()) VisitKilled(visit, killed ? kMostVisited : kMinimisedWhenNoKill);
}

// The oldest IMs killed beyond their tick's first few and not minimised yet: the client takes
// many times as long to minimise an IM among hundreds as to kill one, so while a flood's kills go
// on only a few go at a tick, and more at a tick that kills nothing. A minimise that fails is this
// visit's: the IM stays for the next.
void TickAgenda::VisitKilled(const std::function<Look(clientkit::WindowHandle window, Reason why)>& visit,
                             std::size_t count) {
  const std::vector<clientkit::WindowHandle> oldest(
      killed_.begin(), killed_.begin() + static_cast<std::ptrdiff_t>(std::min(count, killed_.size())));
  for (const clientkit::WindowHandle im : oldest) {
    visit(im, Reason::Killed);
    std::erase(killed_, im);
  }
}

// Unless a round is under way, one begins at the next tick; otherwise another after it.
void TickAgenda::Unsync() {
  if (synced_) {
    synced_ = false;
  } else if (!round_.empty()) {
    roundAgain_ = true;
  }
}

// The MDI area's children, from the top.
std::vector<clientkit::WindowHandle> TickAgenda::AreaWindows(clientkit::ClientKit& kit) {
  std::vector<clientkit::WindowHandle> children;
  clientkit::WindowSystem& windows = kit.windows();
  const clientkit::WindowHandle area = kit.ClientMdiArea();
  for (clientkit::WindowHandle child = area == nullptr ? nullptr : windows.GetWindow(area, GW_CHILD); child != nullptr;
       child = windows.GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

// The next count children of the MDI area from next, the first not looked at yet (none: from the
// top, as also when it has gone from the area since); next then names the one after them, none at
// the area's end.
std::vector<clientkit::WindowHandle> TickAgenda::Step(clientkit::ClientKit& kit, std::size_t count,
                                                      clientkit::WindowHandle& next) {
  std::vector<clientkit::WindowHandle> step;
  clientkit::WindowSystem& windows = kit.windows();
  const clientkit::WindowHandle area = kit.ClientMdiArea();
  clientkit::WindowHandle at = nullptr;
  if (area != nullptr) {
    at = next != nullptr && windows.GetParent(next) == area ? next : windows.GetWindow(area, GW_CHILD);
  }
  while (at != nullptr && step.size() < count) {
    step.push_back(at);
    at = windows.GetWindow(at, GW_HWNDNEXT);
  }
  next = at;
  return step;
}

}  // namespace protection
