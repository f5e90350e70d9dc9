#include "shell/form2.h"

#include <utility>

namespace shell {
namespace {

std::vector<forms::Menu::Item> ImMenuItems(ImMenuHandlers handlers) {
  return {
      {.caption = "Ignore Bot", .onClick = std::move(handlers.ignore)},
      // Checked from the start: the idle bot runs from the start.
      {.caption = "Idle Bot", .onClick = std::move(handlers.idlebot), .checked = true},
      {.caption = "-"},
      {.caption = "Upchat",
       .submenu = {{.caption = "On", .onClick = std::move(handlers.onn)},
                   {.caption = "Off", .onClick = std::move(handlers.offf)}}},
      {.caption = "-"},
      {.caption = "IMs",
       .submenu = {{.caption = "On", .onClick = std::move(handlers.on)},
                   {.caption = "Off", .onClick = std::move(handlers.off)}}},
  };
}

}  // namespace

Form2::Form2(ImMenuHandlers handlers)
    : form({.caption = "Form2",
            .frame = forms::FrameStyle::FixedSingle,
            .clientWidth = 3000,
            .clientHeight = 2000,
            .taskbarButton = false}),
      im(form, ImMenuItems(std::move(handlers))) {}

}  // namespace shell
