// Texts no member would send: IM messages of a mebibyte, messages holding every byte value,
// captions of 64 KiB, senders with line breaks and bytes above 0x7F. Each is classified as any
// message is, nothing crashes or hangs, and a punt's retort is exactly LinePrefix, the sender as
// read and the reply.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "robustness.h"
#include "testing/test_settings.h"

namespace robustness {
namespace {

using testkit::EventLine;

constexpr std::size_t kMebibyte = 1 << 20;
constexpr std::size_t kCaptionLength = 64 * 1024;
const std::string kSiteSignature(testkit::kSiteSignature);

// Every byte value from 0x01 to 0xFF, in order, the space left out when asked.
std::string EveryByte(bool withTheSpace) {
  std::string bytes;
  for (int value = 0x01; value <= 0xFF; ++value) {
    if (value != ' ' || withTheSpace) bytes += static_cast<char>(value);
  }
  return bytes;
}

struct Hostile {
  const char* what;
  std::string sender;
  std::string message;
  std::optional<PuntKind> punt;  // none: no punt, left alone
};

// The punts first: an IM left alone stays in front, and the next one opens in front of it.
std::vector<Hostile> HostileIms() {
  return {
      {"a mebibyte with one space at its very end", "BigSpace", std::string(kMebibyte - 1, 'x') + " ", PuntKind::Error},
      {"a mebibyte with the site's address at its very end", "BigSite",
       std::string(kMebibyte - kSiteSignature.size(), 'x') + kSiteSignature, PuntKind::Signature},
      {"every byte value from 0x01 to 0xFF", "EveryByte", EveryByte(true), PuntKind::Error},
      {"a caption of 64 KiB", std::string(kCaptionLength - ImCaption("").size(), 'C'), "a b", PuntKind::Error},
      {"a sender with a carriage return, a line feed and bytes above 0x7F", "Bad\r\nGuy\x8B\xE9\xFF", "a b",
       PuntKind::Error},
      {"every byte value but the space", "NoSpace", EveryByte(false), std::nullopt},
      {"a mebibyte without a space", "BigQuiet", std::string(kMebibyte, 'x'), std::nullopt},
  };
}

class HostileTexts : public RobustnessTest {};

TEST_F(HostileTexts, AreClassifiedAsAnyMessageAndAnsweredWithTheSenderAsRead) {
  ASSERT_NO_FATAL_FAILURE(StartClient());
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(Activate());
  std::vector<std::string> denied;
  for (const Hostile& im : HostileIms()) {
    SCOPED_TRACE(im.what);
    const std::size_t linesBefore = ChatLines().size();
    const std::size_t killsBefore = CountOf("text-destroyed");
    client->Do(ImCommand(im.sender, im.message));
    if (!im.punt) {
      QuietSpell();
      EXPECT_EQ(CountOf("text-destroyed"), killsBefore) << "no punt, left alone";
      EXPECT_EQ(ChatLines().size(), linesBefore);
      continue;
    }
    const std::string caption = ImCaption(im.sender);
    EXPECT_TRUE(
        client->WaitForEvent([&](const EventLine& e) { return e.kind == "text-destroyed" && e.detail == caption; }));
    EXPECT_TRUE(client->WaitForEvent([&](const EventLine& e) { return e.kind == "minimised" && e.detail == caption; }));
    ASSERT_TRUE(client->WaitForEvents("chat-line", linesBefore + 2));
    const std::vector<std::string> lines = ChatLines();
    EXPECT_EQ(lines[linesBefore], kGuardBanner);
    EXPECT_TRUE(IsRetortTo(lines[linesBefore + 1], im.sender, *im.punt));
    denied.push_back(im.sender);
  }
  QuietSpell();
  EXPECT_EQ(program->DeniedNames(), denied);
  EXPECT_EQ(probe->failures(), 0) << "of " << probe->probes() << " probes, sent every 100 ms";
}

}  // namespace
}  // namespace robustness
