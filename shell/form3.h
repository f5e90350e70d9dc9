// The IM Ignore window: a list of screen names whose IMs are closed as soon as they open while
// its watch runs.
#pragma once

#include "client_kit.h"
#include "forms/forms.h"

namespace shell {

struct Form3 {
  explicit Form3(clientkit::ClientKit& kit);

  forms::Form form;
  forms::Panel3D ssPanel1;
  forms::ListBox list1;
  forms::Panel3D ssPanel2;
  forms::Button3D ssCommand1;
  forms::Button3D ssCommand2;
  forms::TextBox text1;
  forms::Timer timer1;
};

}  // namespace shell
