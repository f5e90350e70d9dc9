// The chat advertiser: counts its ticks and on every 60th posts the banner and one of seven messages.
#pragma once

#include <string>
#include <string_view>

#include "clientkit/client_kit.h"
#include "forms/forms.h"
#include "protection/chance.h"

namespace protection {

std::string AdvertMessage(int n, int deniedCount, std::string_view screenName);  // n from 1 to 7
// One tick a second: the sixtieth since the last advertisement posts the next one.
void AdvertTick(clientkit::ClientKit& kit, int& ticksSinceAdvert, const forms::ListBox& deniedNames,
                const RandomDraw& draw);

}  // namespace protection
