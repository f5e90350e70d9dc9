#include "robustness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "practice_script/script_text.h"

namespace robustness {

namespace {

constexpr auto kProbeInterval = 100ms;
constexpr UINT kProbeTimeoutMs = 1000;
// Long enough for a hundred guard ticks: what has not happened by then is not going to.
constexpr auto kQuietSpell = 500ms;

bool IsDeniedCountMessage(std::string_view message) {
  constexpr std::string_view kTail = " have been denied!";
  if (!message.ends_with(kTail)) return false;
  const std::string_view digits = message.substr(0, message.size() - kTail.size());
  return !digits.empty() &&
         std::ranges::all_of(digits, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

bool IsAdvertisementLine(std::string_view line) {
  if (line == kBanner) return true;
  if (!line.starts_with(kPrefix)) return false;
  const std::string_view message = line.substr(kPrefix.size());
  const std::vector<std::string>& fixed = testkit::kFixedAdvertisements;
  return std::ranges::find(fixed, message) != fixed.end() || IsDeniedCountMessage(message) ||
         message.starts_with("Protecting ");
}

std::vector<std::string> GuardLines(const std::vector<std::string>& lines, std::size_t first) {
  std::vector<std::string> guard;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (!IsAdvertisementLine(lines[i])) guard.push_back(lines[i]);
  }
  return guard;
}

testing::AssertionResult AreBannerAndRetortPairs(const std::vector<std::string>& lines,
                                                 const std::vector<std::string>& senders, PuntKind kind) {
  if (lines.size() != 2 * senders.size()) {
    return testing::AssertionFailure() << lines.size() << " lines for " << senders.size() << " denied senders";
  }
  for (std::size_t i = 0; i < senders.size(); ++i) {
    if (lines[2 * i] != kGuardBanner) {
      return testing::AssertionFailure() << "line " << 2 * i << " is not the guard's banner: "
                                         << practice::script::EscapeText(lines[2 * i]);
    }
    if (!IsRetortTo(lines[2 * i + 1], senders[i], kind)) {
      return testing::AssertionFailure() << "line " << 2 * i + 1 << " is not the retort to denied name " << i << " ("
                                         << practice::script::EscapeText(senders[i])
                                         << "): " << practice::script::EscapeText(lines[2 * i + 1]);
    }
  }
  return testing::AssertionSuccess();
}

LivenessProbe::LivenessProbe(HWND window)
    : prober_([this, window](std::stop_token stop) {
        while (!stop.stop_requested()) {
          DWORD_PTR answer = 0;
          if (SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, kProbeTimeoutMs, &answer) == 0) ++failures_;
          ++probes_;
          std::this_thread::sleep_for(kProbeInterval);
        }
      }) {}

LivenessProbe::~LivenessProbe() { prober_.request_stop(); }

std::string ImCommand(std::string_view sender, std::string_view message, ImCaptionForm form) {
  return (form == ImCaptionForm::Arrow ? "im " : "im-spaced ") + practice::script::EscapeWord(sender) + " " +
         practice::script::EscapeText(message);
}

void RobustnessTest::StartClient(const std::string& screenName) {
  client.emplace();
  ASSERT_NE(client->frame(), nullptr) << client->StartFailure();
  client->Do("signon " + screenName);
  client->Do("room open");
}

void RobustnessTest::KillClient() {
  const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, client->processId());
  ASSERT_NE(process, nullptr);
  TerminateProcess(process, 1);
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
  client.reset();
}

void RobustnessTest::StartProgram(const std::string& exe) {
  program.emplace(exe);
  ASSERT_TRUE(program->PassSplash()) << "no notice after the splash";
  const HWND main = program->MainWindow();
  ASSERT_NE(main, nullptr);
  probe.emplace(main);
}

void RobustnessTest::Activate() {
  const std::size_t before = ChatLines().size();
  program->ClickButton("Activate");
  ASSERT_TRUE(client->WaitForEvents("chat-line", before + 2));
  ASSERT_TRUE(testkit::WaitUntil([&] { return program->GuardButtonCaption() == "Deactivate"; }));
}

void RobustnessTest::QuietSpell() {
  std::this_thread::sleep_for(kQuietSpell);
  client->Sync();
}

}  // namespace robustness
