// The shield inside the client's process, end to end: the practice client records the first paint
// of each text its IMs' text controls hold, so a punt's text that is never painted shows as the
// absence of that event, while the guard's handling goes on as before.
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/expected_texts.h"
#include "testing/harness.h"

using namespace std::chrono_literals;
using testkit::CobaltDoru;
using testkit::EventLine;
using testkit::ImCaption;
using testkit::kGuardBanner;
using testkit::kPrefix;
using testkit::ScriptedClient;

namespace {

constexpr char kShieldFile[] = "cobalt_doru_shield.dll";
// Long enough for a hundred guard ticks and a dozen of the shield's own checks.
constexpr auto kQuietSpell = 700ms;
constexpr auto kHookSettles = 100ms;
// The shield takes the windows already open in steps, as the client goes on.
constexpr auto kAdoptionSettles = 500ms;
constexpr testkit::Milliseconds kHandlingPatience{60000};

std::string SpacedCaption(const std::string& sender) { return ImCaption(sender, practice::ImCaptionForm::Spaced); }

// Whether the shield is loaded in the process; unknown when its modules cannot be listed from
// here, as under Wine for a process of the other bitness.
std::optional<bool> ShieldLoadedIn(DWORD processId) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, processId);
  if (snapshot == INVALID_HANDLE_VALUE) return std::nullopt;
  MODULEENTRY32 module{};
  module.dwSize = sizeof module;
  bool listed = false;
  bool found = false;
  for (BOOL more = Module32First(snapshot, &module); more && !found; more = Module32Next(snapshot, &module)) {
    listed = listed || lstrcmpiA(module.szModule, "practice_client.exe") == 0;
    found = lstrcmpiA(module.szModule, kShieldFile) == 0;
  }
  CloseHandle(snapshot);
  if (!found && !listed) return std::nullopt;
  return found;
}

// Every thread of the process suspended, or resumed: a program that hangs, and comes back.
void SuspendProcess(DWORD processId, bool suspend) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != processId) continue;
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
    if (thread == nullptr) continue;
    if (suspend) {
      SuspendThread(thread);
    } else {
      ResumeThread(thread);
    }
    CloseHandle(thread);
  }
  CloseHandle(snapshot);
}

// The program's exe alone in a folder of its own, with or without a file in the shield's place.
class LoneExe {
 public:
  explicit LoneExe(std::optional<std::string_view> shieldContent) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder_ = std::string(temp) + "cobalt_doru_alone_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder_.c_str(), nullptr);
    exe_ = folder_ + "\\cobalt_doru.exe";
    CopyFileA(testkit::WindowsPath(testkit::ProgramExe()).c_str(), exe_.c_str(), FALSE);
    if (shieldContent) {
      HANDLE file = CreateFileA(Shield().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      DWORD written = 0;
      WriteFile(file, shieldContent->data(), static_cast<DWORD>(shieldContent->size()), &written, nullptr);
      CloseHandle(file);
    }
  }
  ~LoneExe() {
    DeleteFileA(Shield().c_str());
    DeleteFileA(exe_.c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  LoneExe(const LoneExe&) = delete;
  LoneExe& operator=(const LoneExe&) = delete;

  const std::string& exe() const { return exe_; }

 private:
  std::string Shield() const { return folder_ + "\\" + kShieldFile; }
  std::string folder_;
  std::string exe_;
};

class Shield : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(client.frame(), nullptr) << client.StartFailure();
    client.Do("signon Bob");
    client.Do("room open");
  }

  void StartAndActivate(const std::string& exe = testkit::ProgramExe()) {
    program.emplace(exe);
    ASSERT_TRUE(program->PassSplash()) << "no notice after the splash";
    ASSERT_NO_FATAL_FAILURE(Activate());
  }

  // The hook is set once the activation lines are out, a moment after the client has seen them.
  void Activate() {
    const std::size_t before = client.ChatLines().size();
    program->ClickButton("Activate");
    ASSERT_TRUE(client.WaitForEvents("chat-line", before + 2));
    ASSERT_TRUE(testkit::WaitUntil([&] { return program->GuardButtonCaption() == "Deactivate"; }));
    std::this_thread::sleep_for(kHookSettles);
  }

  std::optional<EventLine> WaitFor(std::string_view kind, const std::string& caption,
                                   testkit::Milliseconds timeout = testkit::kPatience) const {
    return client.WaitForEvent([&](const EventLine& e) { return e.kind == kind && e.detail == caption; }, timeout);
  }
  std::size_t CountOf(std::string_view kind, const std::string& caption) const {
    return std::ranges::count(client.EventsOfKind(kind), caption, &EventLine::detail);
  }
  void QuietSpell() {
    std::this_thread::sleep_for(kQuietSpell);
    client.Sync();
  }

  // Killed, minimised, denied and answered, as the guard handles every punt.
  void ExpectHandled(const std::string& sender, const std::string& caption, std::size_t linesBefore) {
    EXPECT_TRUE(WaitFor("text-destroyed", caption)) << caption;
    EXPECT_TRUE(WaitFor("minimised", caption)) << caption;
    ASSERT_TRUE(client.WaitForEvents("chat-line", linesBefore + 2)) << caption;
    const std::vector<std::string> lines = client.ChatLines();
    EXPECT_EQ(lines[linesBefore], kGuardBanner);
    EXPECT_TRUE(lines[linesBefore + 1].starts_with(kPrefix + sender + ", ")) << lines[linesBefore + 1];
    const std::vector<std::string> denied = program->DeniedNames();
    EXPECT_TRUE(std::ranges::find(denied, sender) != denied.end()) << sender;
  }

  // A punt whose text control refuses the guard's close request: the guard goes on killing it in
  // vain, and the shield goes on holding it.
  void HoldAPuntThatOutlivesTheKill(const std::string& sender) {
    client.Do("text-close off");
    client.Do("example spaced " + sender);
    const std::optional<EventLine> minimised = WaitFor("minimised", ImCaption(sender));
    ASSERT_TRUE(minimised) << "the guard handled it";
    QuietSpell();
    ASSERT_EQ(CountOf("text-painted", ImCaption(sender)), 0u) << "the punt is held";
    held = reinterpret_cast<HWND>(minimised->window);
  }

  // The member brings the minimised IM back: a released control paints, a held one does not.
  void RestoreHeldIm() { ShowWindowAsync(held, SW_RESTORE); }

  void Deactivate() {
    program->ClickButton("Deactivate");
    ASSERT_TRUE(testkit::WaitUntil([&] { return program->GuardButtonCaption() == "Activate"; }));
  }

  // Punts from as many senders, each killed, minimised and answered by the guard as it meets them.
  void OpenHandledIms(int count) {
    const std::size_t killed = client.EventsOfKind("text-destroyed").size();
    const std::size_t minimised = client.EventsOfKind("minimised").size();
    const std::size_t lines = client.ChatLines().size();
    const auto n = static_cast<std::size_t>(count);
    client.Do("burst " + std::to_string(count) + " " + std::to_string(count) + " 5 hello there");
    ASSERT_TRUE(client.WaitForEvents("text-destroyed", killed + n, kHandlingPatience));
    ASSERT_TRUE(client.WaitForEvents("minimised", minimised + n, kHandlingPatience));
    ASSERT_TRUE(client.WaitForEvents("chat-line", lines + 2 * n, kHandlingPatience));
  }

  // The messages the client answers for other programs while nothing arrives for a second.
  std::uint64_t AnsweredInAQuietSecond() {
    std::this_thread::sleep_for(kAdoptionSettles);
    const std::uint64_t before = SentCount();
    std::this_thread::sleep_for(1s);
    return SentCount() - before;
  }
  std::uint64_t SentCount() {
    const std::size_t before = client.EventsOfKind("sent-count").size();
    client.Do("count-sent");
    return std::stoull(client.EventsOfKind("sent-count").at(before).detail);
  }

  HWND OpenedIm(const std::string& caption) {
    const std::optional<EventLine> opened = WaitFor("im-opened", caption);
    return opened ? reinterpret_cast<HWND>(opened->window) : nullptr;
  }
  static std::string Word(HWND window) {
    return practice::script::WindowWord(reinterpret_cast<std::uintptr_t>(window));
  }

  ScriptedClient client;
  std::optional<CobaltDoru> program;
  HWND held = nullptr;
};

TEST_F(Shield, APuntOfEitherCaptionFormIsNeverPaintedYetHandledAsBefore) {
  struct Punt {
    std::string command, sender, caption;
  };
  // The spaced form first: while an IM of the other form is open, the guard reads that one.
  const Punt punts[] = {
      {"im-spaced Epsilon hi there", "Epsilon", SpacedCaption("Epsilon")},
      {"example spaced Alpha", "Alpha", ImCaption("Alpha")},
      {"example signature Gamma", "Gamma", ImCaption("Gamma")},
  };
  ASSERT_NO_FATAL_FAILURE(StartAndActivate());
  for (const Punt& punt : punts) {
    SCOPED_TRACE(punt.command);
    const std::size_t linesBefore = client.ChatLines().size();
    client.Do(punt.command);
    ASSERT_NO_FATAL_FAILURE(ExpectHandled(punt.sender, punt.caption, linesBefore));
  }
  QuietSpell();
  for (const Punt& punt : punts) EXPECT_EQ(CountOf("text-painted", punt.caption), 0u) << punt.caption;
  EXPECT_NE(ShieldLoadedIn(client.processId()), std::optional<bool>(false));
}

TEST_F(Shield, APuntWhoseTextArrivesAfterItsControlIsNeverPainted) {
  ASSERT_NO_FATAL_FAILURE(StartAndActivate());
  client.Do("im Late");  // an empty message, painted as the control shows
  const std::string caption = ImCaption("Late");
  const std::optional<EventLine> opened = WaitFor("im-opened", caption);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(WaitFor("text-painted", caption));
  const HWND text = GetWindow(reinterpret_cast<HWND>(opened->window), GW_CHILD);
  ASSERT_NE(text, nullptr);

  client.Do("set-text " + practice::script::WindowWord(reinterpret_cast<std::uintptr_t>(text)) + " Late: hello there");
  EXPECT_TRUE(WaitFor("text-destroyed", caption));
  QuietSpell();
  EXPECT_EQ(CountOf("text-painted", caption), 1u) << "only the empty text was painted";
}

// While the shield watches an IM the guard no longer reads it: a punt written into it, while the
// guard is busy with a burst of punts elsewhere, is killed on the shield's word, and never shown.
TEST_F(Shield, APuntWrittenIntoAWatchedImWhileTheGuardIsBusyElsewhereIsKilledUnpainted) {
  ASSERT_NO_FATAL_FAILURE(StartAndActivate());
  client.Do("example plain Friend");
  const std::string caption = ImCaption("Friend");
  const std::optional<EventLine> opened = WaitFor("im-opened", caption);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(WaitFor("text-painted", caption));
  const HWND text = GetWindow(reinterpret_cast<HWND>(opened->window), GW_CHILD);
  ASSERT_NE(text, nullptr);
  QuietSpell();

  client.Do("burst 60 10 2 hello there");
  client.Do("set-text " + practice::script::WindowWord(reinterpret_cast<std::uintptr_t>(text)) +
            " Friend: hello there");
  EXPECT_TRUE(WaitFor("text-destroyed", caption));
  QuietSpell();
  EXPECT_EQ(CountOf("text-painted", caption), 1u) << "only the harmless text was painted";
  const std::vector<std::string> denied = program->DeniedNames();
  EXPECT_NE(std::ranges::find(denied, "Friend"), denied.end());
}

// The client puts a procedure of its own on a watched IM's text control, one that passes only the
// reads of the text on to the shield's and everything else past it. The shield's check finds it
// deaf there (its probe reaches the client's procedure) and shields it again on top before the
// punt is set: the punt is held, never painted, and killed. A client that keeps doing it has the
// control let go, its slot cleared, and the guard reads that IM itself: a punt set then is killed.
TEST_F(Shield, APuntSetIntoAControlTheClientPutsItsOwnProcedureOnIsKilledUnpainted) {
  ASSERT_NO_FATAL_FAILURE(StartAndActivate());
  std::size_t probes = 0;
  // Once the probe has reached the client's procedure, the check has acted on what it found, on
  // the client's thread, before the client takes the next command.
  const auto putOwn = [&](HWND text) {
    client.Do("own-procedure " + Word(text));
    ASSERT_TRUE(client.WaitForEvents("registered-message", ++probes)) << "the shield's check never came";
  };
  const auto killedAfter = [&](const std::string& caption, const std::string& mark) {
    const std::optional<EventLine> set =
        client.WaitForEvent([&](const EventLine& e) { return e.kind == "echo" && e.detail == mark; });
    const std::optional<EventLine> killed = WaitFor("text-destroyed", caption);
    EXPECT_TRUE(set && killed) << caption;
    if (set && killed)
      std::printf("%s: killed %.1f ms after it was set\n", caption.c_str(), (killed->micros - set->micros) / 1000.0);
  };
  for (const bool letGo : {false, true}) {
    SCOPED_TRACE(letGo ? "let go" : "shielded again");
    const std::string sender = letGo ? "Stubborn" : "Friend";
    const std::string caption = ImCaption(sender);
    client.Do("example plain " + sender);
    const HWND im = OpenedIm(caption);
    ASSERT_NE(im, nullptr);
    ASSERT_TRUE(WaitFor("text-painted", caption));
    const HWND text = GetWindow(im, GW_CHILD);
    ASSERT_NE(text, nullptr);
    for (int times = 0; times < (letGo ? 4 : 1); ++times) ASSERT_NO_FATAL_FAILURE(putOwn(text));
    client.Do("echo set " + sender);
    client.Do("set-text " + Word(text) + " " + sender + ": hello there");
    killedAfter(caption, "set " + sender);
    QuietSpell();
    const std::vector<std::string> denied = program->DeniedNames();
    EXPECT_NE(std::ranges::find(denied, sender), denied.end());
    if (!letGo) {
      EXPECT_EQ(CountOf("text-painted", caption), 1u) << "only the harmless text was painted";
    }
  }
  QuietSpell();
  EXPECT_EQ(client.EventsOfKind("registered-message").size(), probes) << "probed once each time it was deaf";
}

// A punt may come into sight with no message the shield knows: the client's own control taking it
// by its private message or by the client's own write, into an IM made after Activate or before
// it, or a window from before Activate that holds one and is renamed into an IM later. Whatever
// the guard has handled meanwhile, each is killed, and none is painted as an IM's text.
TEST_F(Shield, APuntArrivingUnseenAmongTwoHundredHandledImsIsKilledUnpainted) {
  struct Row {
    std::string opening;  // a command that opens the window, and its caption
    std::string opened;
    bool beforeActivate;
    std::string way;  // fill, write or rename
    std::string caption;
  };
  const std::string renamed = ImCaption("Renamed", practice::ImCaptionForm::Spaced);
  const Row rows[] = {
      {"im Quietfill", ImCaption("Quietfill"), false, "fill", ImCaption("Quietfill")},
      {"im Quietwrite", ImCaption("Quietwrite"), false, "write", ImCaption("Quietwrite")},
      {"im Earlyfill", ImCaption("Earlyfill"), true, "fill", ImCaption("Earlyfill")},
      {"im-raw Notes Renamed: hello there", "Notes", true, "rename", renamed},
  };
  std::vector<HWND> windows(std::size(rows));
  const auto open = [&](std::size_t i) {
    client.Do(rows[i].opening);  // an empty message or a window not an IM yet, painted as it shows
    windows[i] = OpenedIm(rows[i].opened);
    ASSERT_NE(windows[i], nullptr);
    ASSERT_TRUE(WaitFor("text-painted", rows[i].opened));
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    if (rows[i].beforeActivate) {
      ASSERT_NO_FATAL_FAILURE(open(i));
    }
  }
  ASSERT_NO_FATAL_FAILURE(StartAndActivate());
  ASSERT_NO_FATAL_FAILURE(OpenHandledIms(200));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    if (!rows[i].beforeActivate) {
      ASSERT_NO_FATAL_FAILURE(open(i));
    }
  }
  QuietSpell();
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.way + " into " + row.opened);
    const std::size_t paintsBefore = CountOf("text-painted", row.caption);
    if (row.way == "rename") {
      client.Do("set-text " + Word(windows[i]) + " " + row.caption);
    } else {
      const std::string sender = row.caption.substr(row.caption.rfind(' ') + 1);
      client.Do(row.way + " " + Word(GetWindow(windows[i], GW_CHILD)) + " " + sender + ": hello there");
    }
    EXPECT_TRUE(WaitFor("text-destroyed", row.caption));
    QuietSpell();
    EXPECT_EQ(CountOf("text-painted", row.caption), paintsBefore) << "the punt was painted";
  }
}

// IMs older than the guard's hook, whether opened before the first Activate or before a
// Deactivate and Activate, are the shield's to watch: the idle guard asks the client nothing.
TEST_F(Shield, ImsOpenedBeforeActivateAreWatchedSoTheIdleGuardAsksTheClientNothing) {
  constexpr std::uint64_t kIms = 20;
  for (std::uint64_t i = 0; i < kIms; ++i) client.Do("example plain Before" + std::to_string(i));
  ASSERT_NO_FATAL_FAILURE(StartAndActivate());
  // A guard that reads them on every tick asks for each text a hundred times a second; the safety
  // net may read one now and then.
  EXPECT_LT(AnsweredInAQuietSecond(), kIms) << "opened before the first Activate";
  ASSERT_NO_FATAL_FAILURE(Deactivate());
  ASSERT_NO_FATAL_FAILURE(Activate());
  EXPECT_LT(AnsweredInAQuietSecond(), kIms) << "open across a Deactivate and Activate";
  EXPECT_TRUE(client.EventsOfKind("text-destroyed").empty());
}

TEST_F(Shield, AHarmlessImIsPaintedAndLeftAlone) {
  ASSERT_NO_FATAL_FAILURE(StartAndActivate());
  client.Do("example plain Friend");
  EXPECT_TRUE(WaitFor("text-painted", ImCaption("Friend")));
  QuietSpell();
  EXPECT_TRUE(client.EventsOfKind("text-destroyed").empty());
  EXPECT_TRUE(client.EventsOfKind("minimised").empty());
}

TEST_F(Shield, DeactivatingOrKillingTheProgramReleasesAHeldControl) {
  ASSERT_NO_FATAL_FAILURE(StartAndActivate());
  ASSERT_NO_FATAL_FAILURE(HoldAPuntThatOutlivesTheKill("Held"));
  program->ClickButton("Deactivate");
  ASSERT_TRUE(testkit::WaitUntil([&] { return program->GuardButtonCaption() == "Activate"; }));
  RestoreHeldIm();
  EXPECT_TRUE(WaitFor("text-painted", ImCaption("Held"))) << "released on Deactivate";
  client.Do("example spaced After");
  QuietSpell();
  EXPECT_EQ(CountOf("text-painted", ImCaption("After")), 1u) << "a punt after Deactivate shows at once";

  ASSERT_NO_FATAL_FAILURE(Activate());
  ASSERT_NO_FATAL_FAILURE(HoldAPuntThatOutlivesTheKill("Orphan"));
  program.reset();  // killed: it never switches the guard off
  RestoreHeldIm();
  EXPECT_TRUE(WaitFor("text-painted", ImCaption("Orphan"))) << "released once the program is gone";
}

// A program that hangs keeps no IM blank: once its guard has not ticked for the shield's bound (a
// few seconds, here 10), the held punt shows; the guard, back, kills it.
TEST_F(Shield, APuntHeldForAHungProgramShowsAfterTheBoundAndIsKilledWhenItComesBack) {
  ASSERT_NO_FATAL_FAILURE(StartAndActivate());
  QuietSpell();
  const std::string caption = ImCaption("Hung");
  SuspendProcess(program->processId(), true);
  client.Do("example spaced Hung");
  const std::optional<EventLine> opened = WaitFor("im-opened", caption);
  const std::optional<EventLine> painted = WaitFor("text-painted", caption, testkit::Milliseconds{20000});
  SuspendProcess(program->processId(), false);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(painted) << "shown once the guard was silent for the bound";
  EXPECT_GE(painted->micros - opened->micros, 8'000'000) << "held while the bound ran";
  EXPECT_TRUE(WaitFor("text-destroyed", caption)) << "killed when the program came back";
}

// A second copy of the program guarding the same client finds the client's section taken and
// guards from outside alone: whatever it does, the first copy's shield stays as it was.
TEST_F(Shield, ASecondCopyOfTheProgramLeavesTheFirstOnesShieldAsItWas) {
  ASSERT_NO_FATAL_FAILURE(StartAndActivate());
  const auto expectShielded = [&](const std::string& sender) {
    client.Do("example spaced " + sender);
    EXPECT_TRUE(WaitFor("text-destroyed", ImCaption(sender))) << sender;
    QuietSpell();
    EXPECT_EQ(CountOf("text-painted", ImCaption(sender)), 0u) << sender;
  };
  {
    CobaltDoru second;
    ASSERT_TRUE(second.PassSplash());
    second.ClickButton("Activate");
    ASSERT_TRUE(testkit::WaitUntil([&] { return second.GuardButtonCaption() == "Deactivate"; }));
    std::this_thread::sleep_for(kHookSettles);
    second.ClickButton("Deactivate");
    ASSERT_TRUE(testkit::WaitUntil([&] { return second.GuardButtonCaption() == "Activate"; }));
    expectShielded("Between");  // the second copy deactivated
  }
  expectShielded("After");  // and gone
}

TEST_F(Shield, AClientStartedLaterIsShieldedToo) {
  ASSERT_NO_FATAL_FAILURE(StartAndActivate());
  client.Quit();
  ScriptedClient later;
  ASSERT_NE(later.frame(), nullptr);
  std::this_thread::sleep_for(kHookSettles);  // the guard's next tick follows the new client
  later.Do("example spaced Newcomer");
  const std::string caption = ImCaption("Newcomer");
  EXPECT_TRUE(
      later.WaitForEvent([&](const EventLine& e) { return e.kind == "text-destroyed" && e.detail == caption; }));
  std::this_thread::sleep_for(kQuietSpell);
  later.Sync();
  EXPECT_TRUE(later.EventsOfKind("text-painted").empty());
}

TEST_F(Shield, WithTheShieldMissingOrUnloadableTheGuardWorksAsBefore) {
  const std::optional<std::string_view> shields[] = {std::nullopt, "not a DLL"};
  for (const std::optional<std::string_view>& shield : shields) {
    SCOPED_TRACE(shield ? "unloadable" : "missing");
    const LoneExe alone(shield);
    ASSERT_NO_FATAL_FAILURE(StartAndActivate(alone.exe()));
    const std::string sender = shield ? "Broken" : "Missing";
    const std::size_t linesBefore = client.ChatLines().size();
    client.Do("example spaced " + sender);
    ASSERT_NO_FATAL_FAILURE(ExpectHandled(sender, ImCaption(sender), linesBefore));
    EXPECT_NE(ShieldLoadedIn(client.processId()), std::optional<bool>(true));
    program.reset();
    ASSERT_TRUE(testkit::WaitUntil([&] { return FindWindowA(nullptr, CobaltDoru::kMainCaption) == nullptr; }));
  }
}

}  // namespace
