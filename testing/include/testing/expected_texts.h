// The program's fixed texts as the tests expect them. Written out here rather than taken from
// the program, so that a wrong byte shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "practice_client/practice_client.h"
#include "testing/test_settings.h"

namespace testkit {

inline const std::string kPrefix = "\x8B\x9B\x97\xF7\x5E\x76\xB4\x29";  // starts every line the program posts
inline const std::string kBanner = kPrefix + "Cobalt Doru by ZeNiK";
inline const std::string kGuardBanner = kBanner + " ";  // the banner before each retort
inline const std::string kStartupLine = kPrefix + "The best anti for Aol 95";

// The notice the splash gives when it is passed.
inline const std::string kNotice =
    "Sup this anti is made for aol 95 only if you use it for aol 30 it will work but the error punt will kill "
    "you.  So i suggest you use aol 95.  dont forget my www at " +
    std::string(kAuthorHomePage) + ".  See ya there, oh and by the way there is no need to turn ur ims off ever again.";

// The advertisement's messages that never change, each after the prefix.
inline const std::vector<std::string> kFixedAdvertisements = {std::string(kAuthorHomePage), "$im_off? Whats That",
                                                              "Yes I can receive Ims.", "Just try and punt me!",
                                                              "Huh? Punters? Those are?"};

enum class PuntKind { Signature, Error };

// The five replies of a retort to that kind of punt; each follows the prefix and the sender.
std::vector<std::string> Retorts(PuntKind kind);

// True when the line is the retort to that sender for that kind of punt.
bool IsRetortTo(std::string_view line, std::string_view sender, PuntKind kind);

// The caption of an IM from that sender, in either form.
std::string ImCaption(std::string_view sender, practice::ImCaptionForm form = practice::ImCaptionForm::Arrow);

}  // namespace testkit
