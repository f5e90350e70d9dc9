// What the robustness tests share: a reading of the chat transcript into the guard's pairs and
// everything else, a probe that the program answers its window messages, and a fixture with a
// practice client that can be killed and started anew.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "practice_client/practice_client.h"
#include "testing/expected_texts.h"
#include "testing/harness.h"

namespace robustness {

using namespace std::chrono_literals;

using testkit::IsRetortTo;
using testkit::kBanner;
using testkit::kGuardBanner;
using testkit::kPrefix;
using testkit::PuntKind;

// The minute advertisement's lines: BannerLine, or LinePrefix and one of the seven messages.
bool IsAdvertisementLine(std::string_view line);

// The chat lines from the first one on, without the advertisement's.
std::vector<std::string> GuardLines(const std::vector<std::string>& lines, std::size_t first);
// The lines the guard posts for senders denied in this order: the banner and a retort each.
testing::AssertionResult AreBannerAndRetortPairs(const std::vector<std::string>& lines,
                                                 const std::vector<std::string>& senders, PuntKind kind);

// Sends WM_NULL to a window every 100 ms from a thread of its own and counts the answers that
// took longer than a second or never came.
class LivenessProbe {
 public:
  explicit LivenessProbe(HWND window);
  ~LivenessProbe();
  LivenessProbe(const LivenessProbe&) = delete;
  LivenessProbe& operator=(const LivenessProbe&) = delete;

  int probes() const { return probes_.load(); }
  int failures() const { return failures_.load(); }

 private:
  std::atomic<int> probes_{0};
  std::atomic<int> failures_{0};
  std::jthread prober_;
};

using practice::ImCaptionForm;

// A command line of the script that delivers an IM from that sender, any bytes in either text.
std::string ImCommand(std::string_view sender, std::string_view message, ImCaptionForm form = ImCaptionForm::Arrow);
using testkit::ImCaption;

class RobustnessTest : public testing::Test {
 protected:
  // A practice client with the member signed on and in a chat room.
  void StartClient(const std::string& screenName = "Member");
  // Ends the practice client at once, as a crash would: no window of it is closed first.
  void KillClient();
  // The program past its splash, with the liveness probe on its main window.
  void StartProgram(const std::string& exe = testkit::ProgramExe());
  // Activate clicked and both activation lines seen.
  void Activate();

  std::vector<std::string> ChatLines() const { return client->ChatLines(); }
  std::size_t CountOf(std::string_view kind) const { return client->EventsOfKind(kind).size(); }
  // Lets the program's timers run, then the client has seen all it will of them.
  void QuietSpell();

  std::optional<testkit::ScriptedClient> client;
  std::optional<testkit::CobaltDoru> program;
  std::optional<LivenessProbe> probe;
};

}  // namespace robustness
