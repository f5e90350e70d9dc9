// The colours and the font the program's windows share.
#pragma once

#include "forms/forms.h"

namespace shell {

inline constexpr forms::Colour kPanelBackground = 0x00008000;  // dark green
inline constexpr forms::Colour kWhite = 0x00FFFFFF;
inline constexpr forms::Colour kYellow = 0x0000FFFF;
inline constexpr forms::Colour kBrightGreen = 0x0000FF00;
inline const forms::Font kDefaultFont{"MS Sans Serif", 8.25};

}  // namespace shell
