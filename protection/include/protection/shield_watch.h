// What the guard knows of the shield in the client's process, and remembers between its ticks
// while a shield serves it. The shield sees, on the client's own thread, every IM text control
// made and every change to its text or its IM's caption, and holds a punt until the guard kills
// it; so the guard reads only what the shield holds, what it does not watch, and, slowly, every
// IM as a safety net. Everything remembered is a hint: each window is read again before anything
// is done to it, and a verdict of the guard's own is never kept.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "clientkit/client_kit.h"
#include "protection/named_windows.h"

namespace protection {

// One IM text control the shield watches: it has judged every change to the control's text and to
// its IM's caption since it took the control, and holds the control while its text is a punt.
struct ShieldedControl {
  clientkit::WindowHandle control = nullptr;
  clientkit::WindowHandle im = nullptr;
  long claim = 0;  // new for each control the shield takes, a handle reused by another included
  bool held = false;
};

// What the shield says, read without a message to the client.
struct ShieldReport {
  unsigned attachment = 0;  // new for each time the shield is hooked into a client
  long published = 0;       // changes whenever the controls do
  long missed = 0;          // IM text controls it could not watch, so far
  std::vector<ShieldedControl> controls;
};

// What a look at one IM found.
enum class ImFound {
  NoIm,    // no IM caption: closed, never one, or not yet one
  NoText,  // an IM without its text control: handled, or its control is still to be made
  Text,    // an IM whose text is no punt
  Punt,    // killed, minimised and answered
};

struct ShieldWatch {
  // The shield's word now; none while no shield serves the guard.
  std::function<const ShieldReport*()> read = {};

  // Remembered from the last tick.
  bool serving = false;
  bool synced = false;  // every IM was read since the shield began serving, or since it last missed one
  ShieldReport known;   // the word as last heard
  std::vector<clientkit::WindowHandle> held;       // held IMs of the last report not yet looked at
  std::vector<clientkit::WindowHandle> unwatched;  // IMs with a text the shield does not watch: read every tick
  clientkit::WindowHandle netCursor = nullptr;     // the MDI area's child the safety net looked at last
  std::chrono::steady_clock::time_point netDue{};
};

// Reads the shield's word and names the IMs it holds first. Gives whether the guard may leave the
// IMs the shield watches to it this tick: a shield serves, and the guard has read every IM since
// it began or since anything may have escaped it (a control it missed, names lost in a flood).
bool HearShield(ShieldWatch& watch, NamedWindows& named);
// Sorts the IM just looked at: one whose text the shield does not watch is read on every tick.
void Sorted(ShieldWatch& watch, clientkit::WindowHandle im, ImFound found, clientkit::WindowHandle control);
// After a tick that read every IM.
void MarkSynced(ShieldWatch& watch);
// Whether the safety net takes its next step this tick: it then needs the client's frame.
bool SafetyNetDue(const ShieldWatch& watch);
// The next few children of the MDI area for the safety net to read, from where it stopped; the
// net goes round and round the area, a step at a time, whatever the shield says.
std::vector<clientkit::WindowHandle> SafetyNetStep(ShieldWatch& watch, clientkit::ClientKit& kit);

}  // namespace protection
