// The splash window: the program's banner, which the member clicks to go on.
#pragma once

#include "clientkit/client_kit.h"
#include "forms/forms.h"

namespace shell {

struct Form4 {
  explicit Form4(clientkit::ClientKit& kit);

  forms::Form form;
  forms::Image image1;  // the banner
};

}  // namespace shell
