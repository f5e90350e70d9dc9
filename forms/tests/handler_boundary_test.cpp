// A handler that throws is abandoned at the forms' boundary, whatever event runs it, and the next
// event runs it again. On 32-bit Windows an exception cannot unwind through the window manager's
// frames: one that left a window procedure there would end the program.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "assets/resource_ids.h"
#include "forms/forms.h"
#include "testing/menu_walker.h"
#include "testing/pump_until.h"

namespace forms {
namespace {

using namespace testkit;

// Makes a control of its kind, gives it the handler and raises its event twice.
using RaiseTwice = void (*)(Form& form, Panel3D& panel, const std::function<void()>& handler);

struct ThrowingEvent {
  const char* name;
  RaiseTwice raiseTwice;
};

const ThrowingEvent kEvents[] = {
    {"image click",
     [](Form&, Panel3D& panel, const std::function<void()>& handler) {
       Image image(panel, {0, 0, 4500, 3000}, {IDP_BANNER});
       image.onClick = handler;
       for (int i = 0; i < 2; ++i) {
         SendMessageA(image.handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
         SendMessageA(image.handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
       }
     }},
    {"key press",
     [](Form&, Panel3D& panel, const std::function<void()>& handler) {
       TextBox box(panel, {120, 120, 2000, 300}, 20, {"Arial", 9});
       box.onKeyPress = [&handler](int) { handler(); };
       for (int i = 0; i < 2; ++i) SendMessageA(box.handle(), WM_CHAR, 'a', 1);
     }},
    {"close box",
     [](Form& form, Panel3D&, const std::function<void()>& handler) {
       form.onClose = handler;
       for (int i = 0; i < 2; ++i) SendMessageA(form.handle(), WM_CLOSE, 0, 0);
     }},
    {"menu item",
     [](Form& form, Panel3D&, const std::function<void()>& handler) {
       Menu menu(form, {{.caption = "Only", .onClick = handler}});
       for (int i = 0; i < 2; ++i) {
         auto keys = testkit::PressKeysInNextMenu({VK_DOWN, VK_RETURN});
         menu.PopUp();
         keys.get();
       }
     }},
};

TEST(HandlerBoundary, AThrowingHandlerOfEveryEventIsAbandonedAndRunsAgainNextTime) {
  for (const ThrowingEvent& event : kEvents) {
    SCOPED_TRACE(event.name);
    Form form({"Boundary", FrameStyle::FixedDialog, 3225, 1545, true, Placement::CentredOnScreen, IDI_COBALT_DORU});
    form.Show();
    Panel3D panel(form, {0, 0, 3225, 1545}, 0x00008000);
    int runs = 0;
    event.raiseTwice(form, panel, [&runs] {
      ++runs;
      throw std::runtime_error("a step failed");
    });
    EXPECT_EQ(runs, 2);
  }
}

}  // namespace
}  // namespace forms
