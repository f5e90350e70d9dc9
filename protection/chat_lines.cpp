#include "protection/chat_lines.h"

#include "resume_next.h"

namespace protection {

std::string ProtectingLine(std::string_view screenName) {
  return std::string(LinePrefix) + "Protecting " + std::string(screenName);
}

void AnnounceStartup(clientkit::ClientKit& kit) {
  kit.PostChatLine(BannerLine);
  kit.PostChatLine(StartupLine);
}

// Runs inside the guard's activation, which goes on past failures: a banner that could not
// be posted must not keep the protecting line back.
void AnnounceActivation(clientkit::ClientKit& kit, std::string_view screenName) {
  ResumeNext([&] { kit.PostChatLine(GuardBannerLine); }, [&] { kit.PostChatLine(ProtectingLine(screenName)); });
}

}  // namespace protection
