// The decoration every posted line begins with, the fixed chat lines and the announcements.
#pragma once

#include <string>
#include <string_view>

#include "clientkit/client_kit.h"

namespace protection {

inline constexpr std::string_view LinePrefix = "\x8B\x9B\x97\xF7\x5E\x76\xB4\x29";
inline const std::string BannerLine = std::string(LinePrefix) + "Cobalt Doru by ZeNiK";
inline const std::string GuardBannerLine = BannerLine + " ";
inline const std::string StartupLine = std::string(LinePrefix) + "The best anti for Aol 95";
std::string ProtectingLine(std::string_view screenName);

void AnnounceStartup(clientkit::ClientKit& kit);
void AnnounceActivation(clientkit::ClientKit& kit, std::string_view screenName);

}  // namespace protection
