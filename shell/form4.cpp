#include "shell/form4.h"

#include "assets/resource_ids.h"

namespace shell {

Form4::Form4(clientkit::ClientKit& kit)
    : form({.caption = "Form4",
            .frame = forms::FrameStyle::None,
            .clientWidth = 4530,
            .clientHeight = 3000,
            .taskbarButton = false,
            .placement = forms::Placement::CentredOnScreen}),
      image1(form, {0, 0, 4500, 3000}, {IDP_BANNER}) {
  kit.KeepOnTop(form.handle());  // on loading
}

}  // namespace shell
