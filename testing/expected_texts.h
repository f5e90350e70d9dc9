// The program's fixed chat texts as the tests expect them. Written out here rather than taken
// from the program, so that a wrong byte shows.
#pragma once

#include <string>

namespace expected {

inline const std::string kPrefix = "\x8B\x9B\x97\xF7\x5E\x76\xB4\x29";  // starts every line the program posts
inline const std::string kBanner = kPrefix + "Cobalt Doru by ZeNiK";
inline const std::string kGuardBanner = kBanner + " ";  // the banner before each retort

}  // namespace expected
