#include "protection/advertiser.h"

#include <array>

#include "protection/chat_lines.h"
#include "protection/settings.h"
#include "resume_next.h"

namespace protection {

namespace {

constexpr int kMessageCount = 7;
constexpr int kTicksPerAdvertisement = 60;  // one tick a second: once a minute

}  // namespace

std::string AdvertMessage(int n, int deniedCount, std::string_view screenName) {
  const std::array<std::string, kMessageCount> messages{
      std::string(AuthorHomePage),
      "$im_off? Whats That",
      "Yes I can receive Ims.",
      "Just try and punt me!",
      "Huh? Punters? Those are?",
      std::to_string(deniedCount) + " have been denied!",
      "Protecting " + std::string(screenName),
  };
  return messages.at(static_cast<std::size_t>(n - 1));
}

// Every step runs whatever failed before it: a lost banner must neither keep the message
// back nor leave the counter uncleared.
void AdvertTick(clientkit::ClientKit& kit, int& ticksSinceAdvert, const forms::ListBox& deniedNames,
                const RandomDraw& draw) {
  std::string screenName;
  std::string message;
  ResumeNext([&] { screenName = kit.CurrentScreenName(); },
             [&] { message = AdvertMessage(ChooseOneOf(kMessageCount, draw), deniedNames.Count(), screenName); },
             [&] { ++ticksSinceAdvert; });
  if (ticksSinceAdvert != kTicksPerAdvertisement) return;
  ResumeNext([&] { kit.PostChatLine(BannerLine); }, [&] { kit.PostChatLine(std::string(LinePrefix) + message); },
             [&] { ticksSinceAdvert = 0; });
}

}  // namespace protection
