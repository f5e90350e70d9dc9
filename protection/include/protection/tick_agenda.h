// What a tick of the guard or of the ignore watch visits, and why: decided here alone.
//
// How a punt's news reaches its kill. The shield in the client's process sees a text control made
// or changed, holds a punt unpainted and writes its slot in the shared section; the program's end
// of the shield reads the section into a ShieldReport, and the wiring gives that report to the
// agenda at the start of each tick (HearShield). Without the shield, the client's window events
// name the windows it makes or renames, and the wiring gives each to the agenda as it is heard
// (HearNamed).
// The tick then asks the agenda for its visits (Visit): the IMs the shield holds (for the ignore
// watch: those whose claim is new, made or renamed), then the windows named, then the IMs asked to
// close and not gone yet, then the IMs with a text the shield does not watch, then the safety net's
// step; or, while no shield can be trusted or once it is asked for, every IM. The guard's visit reads the IM and kills
// a punt there; the ignore watch's reads its sender and closes it if listed. Everything here is a hint: each window is
// looked at again by the visit before anything is done to it, and a hint leaves the agenda only once its visit is done,
// so that a step that fails leaves it for the next tick.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

#include "clientkit/client_kit.h"

namespace protection {

// One IM text control the shield watches: it has judged every change to the control's text and to
// its IM's caption since it took the control, and holds the control while its text is a punt.
struct ShieldedControl {
  clientkit::WindowHandle control = nullptr;
  clientkit::WindowHandle im = nullptr;
  long claim = 0;  // new for each control the shield takes, and for each rename of its IM
  bool held = false;
};

// What the shield says, read without a message to the client.
struct ShieldReport {
  unsigned attachment = 0;  // which of the program's hooks it is for: a new one is a new start
  bool watching = true;     // false: hooked, and the client has made no window since, so none is watched yet
  long published = 0;       // changes whenever the controls do
  long missed = 0;          // IM text controls it could not watch, so far
  std::vector<ShieldedControl> controls;
  // Windows the shield saw renamed into IMs, which the platform may tell of by no event: renames
  // counts them so far, and renamed holds the latest of them, the last numbered renames. Fewer
  // than a reader is behind by: some were lost, as an event can be.
  long renames = 0;
  std::vector<clientkit::WindowHandle> renamed = {};
};

// What a visit found at one window.
enum class ImFound {
  NoIm,    // no IM caption: closed, never one, or not yet one
  NoText,  // an IM without its text control: handled, or its control is still to be made
  Text,    // an IM with its text control (for the guard: no punt)
  Punt,    // killed, minimised and answered
  Killed,  // killed and answered, to be minimised by a later visit (Reason::Killed)
  Asked,   // asked to close: visited at every tick until it is gone
};
struct Look {
  ImFound found = ImFound::NoIm;
  clientkit::WindowHandle control = nullptr;  // the text control, when there is one
};

// Why a window is visited, in the order a tick visits them.
enum class Reason { Held, Claimed, Named, Asked, Unwatched, Swept, Net, Killed };

// A tick goes to every IM the shield holds, and then to as many named windows as a few new IMs
// make; the rest wait for the next tick, and the shield's word finds them meanwhile.
inline constexpr std::size_t kMostVisited = 4;

class TickAgenda {
 public:
  // What the shield's word sends a tick to first: the guard goes to the punts the shield holds,
  // the ignore watch to the IMs whose sender may be new (a control taken, an IM renamed).
  enum class First { Held, Claimed };
  explicit TickAgenda(First first) : follows_(first) {}

  // The shield's word at the start of a tick; none while no shield serves.
  void HearShield(const ShieldReport* report);
  // A window the client was heard to make or rename, by its event or the shield's word; beyond a
  // bound only that some were.
  void HearNamed(clientkit::WindowHandle window);
  // The next visit goes to every IM, once: what the tick looks for has changed.
  void SweepNext() { sweepDue_ = true; }

  // Whether the last word heard came from a shield: a tick then needs the client's frame only
  // when the net steps.
  bool ShieldSpoke() const { return shieldSpoke_; }
  // Whether IMs killed at earlier ticks are still to be minimised: a flood's.
  bool MinimisesWaiting() const { return !killed_.empty(); }
  bool NetDue() const { return std::chrono::steady_clock::now() >= netDue_; }
  void SetNetDue(std::chrono::steady_clock::time_point due) { netDue_ = due; }  // for a test that says when

  // Runs visit on each window of the tick's agenda, in order, each window once: everyIm lists the
  // IMs of a sweep. A window visited leaves its hints; one that throws leaves them all in place.
  void Visit(clientkit::ClientKit& kit, const std::function<std::vector<clientkit::WindowHandle>()>& everyIm,
             const std::function<Look(clientkit::WindowHandle window, Reason why)>& visit);

 private:
  struct Named {
    clientkit::WindowHandle window = nullptr;
    int triesLeft = 0;
  };
  void Forget();
  void Heard(const ShieldReport& now);
  void HearRenames(const ShieldReport& now);
  bool Watched(clientkit::WindowHandle im, clientkit::WindowHandle control) const;
  void Sort(clientkit::WindowHandle im, const Look& look);
  void Unsync();
  // Whether a visit killed a punt.
  bool VisitHints(clientkit::ClientKit& kit, const std::function<std::vector<clientkit::WindowHandle>()>& everyIm,
                  const std::function<Look(clientkit::WindowHandle window, Reason why)>& visit);
  void VisitKilled(const std::function<Look(clientkit::WindowHandle window, Reason why)>& visit, std::size_t count);
  std::vector<clientkit::WindowHandle> AreaWindows(clientkit::ClientKit& kit);
  std::vector<clientkit::WindowHandle> Step(clientkit::ClientKit& kit, std::size_t count,
                                            clientkit::WindowHandle& next);

  First follows_;
  bool shieldSpoke_ = false;
  bool synced_ = false;      // every IM was read since the shield began, or since anything may have escaped it
  bool sweepDue_ = false;    // asked for: the next visit goes to every IM
  bool lost_ = false;        // a named window was dropped since the last tick
  bool roundAgain_ = false;  // something may have escaped the word during this round
  ShieldReport known_;       // the word as last heard
  unsigned renamesOf_ = 0;   // the attachment whose renames were taken, and how many of them
  long renamesTaken_ = 0;
  std::vector<clientkit::WindowHandle> first_;      // held or newly claimed IMs still to visit
  std::vector<Named> named_;                        // windows the client was heard to make
  std::vector<clientkit::WindowHandle> asked_;      // IMs asked to close, until they are gone
  std::vector<clientkit::WindowHandle> killed_;     // IMs killed beyond a tick's first few, still to minimise
  std::vector<clientkit::WindowHandle> unwatched_;  // IMs with a text the shield does not watch
  clientkit::WindowHandle netNext_ = nullptr;       // the MDI area's child the safety net looks at next
  std::vector<clientkit::WindowHandle> round_;      // the windows still to look at before the word is trusted
  std::chrono::steady_clock::time_point netDue_{};
};

}  // namespace protection
