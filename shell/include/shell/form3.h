// The IM Ignore window: a list of screen names whose IMs are closed as soon as they open while
// its watch runs.
#pragma once

#include "clientkit/client_kit.h"
#include "forms/forms.h"
#include "wiring/wiring.h"

namespace shell {

struct Form3 {
  // The watch reads what the guard's shield says, while the guard is active.
  Form3(clientkit::ClientKit& kit, wiring::GuardWiring& guard);

  forms::Form form;
  forms::Panel3D ssPanel1;
  forms::ListBox list1;  // the ignored screen names
  forms::Panel3D ssPanel2;
  forms::Button3D ssCommand1;  // "Start" / "Stop": the watch's switch
  forms::Button3D ssCommand2;  // "Clear": empties the list
  forms::TextBox text1;        // a name to add, taken on Enter
  forms::Timer timer1;         // the watch, while it runs
  wiring::IgnoreWiring watch;  // Timer1's tick and its wake-ups
};

}  // namespace shell
