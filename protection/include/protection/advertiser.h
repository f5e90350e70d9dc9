// The chat advertiser: counts its ticks and on every 60th posts the banner and one of seven messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "clientkit/client_kit.h"
#include "forms/forms.h"
#include "protection/chance.h"

namespace protection {

std::string AdvertMessage(int n, int deniedCount, std::string_view screenName);  // n from 1 to 7
// list3 is the MinuteCounter: one item "1" per tick since the last advertisement.
void AdvertTick(clientkit::ClientKit& kit, std::vector<std::string>& list3, const forms::ListBox& list1,
                const RandomDraw& draw);

}  // namespace protection
