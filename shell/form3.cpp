#include "shell/form3.h"

#include "assets/resource_ids.h"
#include "protection/ignore_list.h"
#include "shell_look.h"

namespace shell {

Form3::Form3(clientkit::ClientKit& kit, wiring::GuardWiring& guard)
    : form({.caption = "IM Ignore",
            .frame = forms::FrameStyle::FixedSingle,
            .clientWidth = 2505,
            .clientHeight = 1425,
            .taskbarButton = true,
            .placement = forms::Placement::PlatformDefault,
            .iconResourceId = IDI_COBALT_DORU}),
      ssPanel1(form, {0, 0, 1455, 1455}, kPanelBackground),
      list1(ssPanel1, {120, 120, 1215, 1155}, {"Arial", 9}),
      ssPanel2(form, {1440, 0, 1095, 1455}, kPanelBackground),
      ssCommand1(ssPanel2, {120, 120, 855, 375}, "Start", {IDP_BUTTON_FACE_NARROW}, kWhite),
      ssCommand2(ssPanel2, {120, 480, 855, 375}, "Clear", {IDP_BUTTON_FACE_NARROW}, kWhite),
      text1(ssPanel2, {120, 930, 855, 390}, 10, {"Arial", 9}),
      timer1(form, 1, false, {}),  // its tick is the watch's wiring
      watch(kit, timer1, list1, [&guard] { return guard.ReadShield(); }) {
  kit.KeepOnTop(form.handle());  // on loading
  form.SetFocusControl(text1.handle());
  text1.onKeyPress = [this](int characterCode) { protection::AddIgnoreName(characterCode, text1, list1); };
  ssCommand1.onClick = [this] {
    protection::ToggleIgnore(list1, ssCommand1, timer1);
    watch.Follow();
  };
  ssCommand2.onClick = [this] { protection::ClearIgnoreList(list1); };
}

}  // namespace shell
