// The windows that the client's creation events named since they were last looked at: an IM
// window, or a control in one. The guard and the ignore watch go to these first, before they
// list every other window. A name is a hint only, from anyone who can post to the program, so
// each is checked as any window is; and an event may come before its window is complete, so a
// named window that is not yet what it will be is looked at again on the next ticks.
#pragma once

#include <functional>
#include <vector>

#include "clientkit/client_kit.h"

namespace protection {

struct NamedWindow {
  clientkit::WindowHandle window = nullptr;
  int triesLeft = 0;
};

// Each tick goes first to the windows named first, as many as a few new IMs make; the rest wait
// for the next tick, and the sweep of this one finds them meanwhile. Going to all of a flood's
// first would make each tick longer, its posts later, and the next tick's backlog larger.
inline constexpr std::size_t kMostVisited = 4;

// What was heard made since the last time it was asked, and whether more was than it kept.
struct HeardWindows {
  std::vector<clientkit::WindowHandle> windows;
  bool someLost = false;
};

struct NamedWindows {
  std::vector<NamedWindow> pending;
  // Where the names come from; none if empty.
  std::function<HeardWindows()> heard = {};
  bool lost = false;  // a name was dropped since this was last cleared: only a sweep finds its window
};

// Adds the window unless it is named already; beyond a bound the sweep alone finds the rest.
void NameWindow(NamedWindows& named, clientkit::WindowHandle window);
// Puts the window before every other, once: a punt known to be there goes before mere news.
void NameFirst(NamedWindows& named, clientkit::WindowHandle window);
// Names what was heard made since the last time.
void HearNamedWindows(NamedWindows& named);

// Runs handle on each window of the MDI area that the first few named windows lead to, each once,
// and gives the windows handled. handle says whether it is a complete IM; a named window that leads to one
// not complete yet is kept for a few more tries, the others are forgotten.
std::vector<clientkit::WindowHandle> VisitNamedIms(clientkit::ClientKit& kit, NamedWindows& named,
                                                   const std::function<bool(clientkit::WindowHandle im)>& handle);

}  // namespace protection
