// A flood of punts: 500 IMs from 50 senders, one a millisecond, each sender's name in ten
// spellings that differ in letter case and in spaces at the ends, the two caption forms taking
// turns. Every punt is killed and minimised, every sender denied once under the spelling the
// guard read first, and every denial announced whole, in the order of the list, while the flood
// goes on; harmless IMs mixed into it stay untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "clienttext/text.h"
#include "robustness.h"

namespace robustness {
namespace {

using testkit::EventLine;

constexpr int kSenders = 50;
constexpr int kImsPerSender = 10;
constexpr std::size_t kIms = kSenders * kImsPerSender;
constexpr int kIgnoredSenders = 10;
constexpr int kPuntsPerSenderAmongFriends = 3;
constexpr int kFriends = 50;
constexpr int kImsPerFriend = 3;
// For the whole flood, from its first IM to the last of its effects. Generous: the client takes
// its time to minimise an IM among hundreds.
constexpr auto kFloodPatience = 240s;
// The least time from one IM of a spread flood to the next.
constexpr int kSpreadGapMs = 10;

std::string DeniedForm(std::string_view name) { return clienttext::Trim(clienttext::LowerCase(name)); }

std::string Name(int sender) { return "Flooder" + std::to_string(101 + sender).substr(1); }

// The ten spellings of one sender's name.
std::string Spelling(int sender, int variant) {
  struct Form {
    int letterCase;  // 0 as written, 1 upper, 2 lower, 3 alternating
    int spacesBefore, spacesAfter;
  };
  static constexpr std::array<Form, kImsPerSender> forms = {
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3, 2, 0}, {3, 0, 2}, {2, 1, 1}, {1, 0, 1}, {0, 2, 2}}};
  const Form& form = forms[static_cast<std::size_t>(variant)];
  std::string letters = Name(sender);
  if (form.letterCase == 1) letters = clienttext::UpperCase(letters);
  if (form.letterCase == 2) letters = clienttext::LowerCase(letters);
  if (form.letterCase == 3) {
    for (std::size_t i = 0; i < letters.size(); i += 2) letters[i] = clienttext::UpperCase(letters.substr(i, 1))[0];
    for (std::size_t i = 1; i < letters.size(); i += 2) letters[i] = clienttext::LowerCase(letters.substr(i, 1))[0];
  }
  std::string spelling(static_cast<std::size_t>(form.spacesBefore), ' ');
  spelling += letters;
  return spelling.append(static_cast<std::size_t>(form.spacesAfter), ' ');
}

struct FloodIm {
  std::string sender;
  ImCaptionForm form;
  std::string message;

  std::string Caption() const { return ImCaption(sender, form); }
};

// Round by round, every sender once a round, each round in another of its spellings; from one IM
// to the next, and from one round to the next for each sender, the caption form changes.
std::vector<FloodIm> PuntFlood(int rounds) {
  std::vector<FloodIm> ims;
  for (int round = 0; round < rounds; ++round) {
    for (int sender = 0; sender < kSenders; ++sender) {
      const ImCaptionForm form = (round + sender) % 2 == 0 ? ImCaptionForm::Arrow : ImCaptionForm::Spaced;
      ims.push_back({Spelling(sender, (round + sender) % kImsPerSender), form, "you got punted"});
    }
  }
  return ims;
}

// A few punts from each sender, at random among one-word IMs from friends, in both forms.
std::vector<FloodIm> PuntsAmongFriends() {
  std::vector<FloodIm> ims = PuntFlood(kPuntsPerSenderAmongFriends);
  for (int i = 0; i < kFriends * kImsPerFriend; ++i) {
    const ImCaptionForm form = i % 2 == 0 ? ImCaptionForm::Spaced : ImCaptionForm::Arrow;
    ims.push_back({"Friend" + std::to_string(i % kFriends), form, "hello"});
  }
  std::mt19937 random(20261222);  // the same flood on every run
  std::ranges::shuffle(ims, random);
  return ims;
}

bool IsPunt(const FloodIm& im) { return im.message != "hello"; }

std::string SenderOf(const EventLine& event) { return clienttext::SenderFromCaption(event.detail); }

std::size_t CountFor(const std::vector<EventLine>& events, const std::string& caption) {
  return static_cast<std::size_t>(std::ranges::count(events, caption, &EventLine::detail));
}

// The punts whose text was painted before the guard killed or closed their IM: none, when the
// shield holds each one for as long as the guard takes to come to it.
std::size_t PuntsPaintedBeforeTheirEnd(const std::vector<FloodIm>& ims, const std::vector<EventLine>& events) {
  std::map<std::string, std::int64_t> endedAt;
  for (const EventLine& event : events) {
    if (event.kind == "text-destroyed" || event.kind == "closed") endedAt.try_emplace(event.detail, event.micros);
  }
  std::set<std::string> painted;
  for (const EventLine& event : events) {
    const auto ended = endedAt.find(event.detail);
    if (event.kind == "text-painted" && (ended == endedAt.end() || event.micros < ended->second)) {
      painted.insert(event.detail);
    }
  }
  return static_cast<std::size_t>(
      std::ranges::count_if(ims, [&](const FloodIm& im) { return IsPunt(im) && painted.contains(im.Caption()); }));
}

struct Outcome {
  bool killed = false;
  bool minimised = false;
  bool closed = false;
};

class Flooding : public RobustnessTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartClient());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
  }

  // The IMs go out one every gapMs milliseconds at the most, or as fast as the client can open
  // them when it cannot keep up.
  void Flood(const std::vector<FloodIm>& ims, int gapMs = 1) {
    deadline = std::chrono::steady_clock::now() + kFloodPatience;
    linesBefore = ChatLines().size();
    std::string script;
    for (const FloodIm& im : ims)
      script += ImCommand(im.sender, im.message, im.form) + "\nsleep " + std::to_string(gapMs) + "\n";
    script.pop_back();
    client->Send(script);
    ASSERT_TRUE(WaitForEvents("im-opened", ims.size()));
  }

  // Every denied sender's banner and retort out: with many IMs above the chat room, each line
  // takes its time to find the room.
  void WaitForTheGuardsLines() const {
    EXPECT_TRUE(testkit::WaitUntil(
        [&] { return GuardLines(ChatLines(), linesBefore).size() >= 2 * static_cast<std::size_t>(kSenders); },
        TimeLeft()));
  }

  // Each sender's spelling in the first of its IMs that the guard killed, in the order of the kills.
  std::map<std::string, std::string> FirstKilledSpellings() const {
    std::map<std::string, std::string> first;
    for (const EventLine& killed : client->EventsOfKind("text-destroyed"))
      first.try_emplace(DeniedForm(SenderOf(killed)), SenderOf(killed));
    return first;
  }

  // Every sender listed once, as the guard read it first; the guard's lines the pairs of the list.
  void ExpectEverySenderDeniedAndAnsweredOnce() {
    const std::vector<std::string> denied = program->DeniedNames();
    std::set<std::string> deniedForms;
    for (const std::string& name : denied) deniedForms.insert(DeniedForm(name));
    std::set<std::string> senderForms;
    for (int sender = 0; sender < kSenders; ++sender) senderForms.insert(DeniedForm(Name(sender)));
    EXPECT_EQ(denied.size(), static_cast<std::size_t>(kSenders));
    EXPECT_EQ(deniedForms, senderForms);
    const std::map<std::string, std::string> first = FirstKilledSpellings();
    for (const std::string& name : denied) {
      const auto read = first.find(DeniedForm(name));
      EXPECT_TRUE(read != first.end() && read->second == name)
          << "denied as \"" << name << "\", first read as \"" << (read != first.end() ? read->second : "") << "\"";
    }
    EXPECT_TRUE(AreBannerAndRetortPairs(GuardLines(ChatLines(), linesBefore), denied, PuntKind::Error));
    EXPECT_EQ(program->DeniedCount(), std::to_string(kSenders));
  }

  // The first denial is announced while the guard is still killing the flood's punts, not after
  // the last kill: an order, whatever the speed at which the client opens the flood.
  void ExpectTheChatToFlowDuringTheFlood() {
    const std::vector<EventLine> lines = client->EventsOfKind("chat-line");
    const std::vector<EventLine> killed = client->EventsOfKind("text-destroyed");
    ASSERT_GT(lines.size(), linesBefore + 1);
    ASSERT_FALSE(killed.empty());
    EXPECT_LT(lines[linesBefore + 1].micros, killed.back().micros) << "the first retort waited for the last kill";
  }

  void ExpectTheProgramAnsweredThroughout() {
    EXPECT_GT(probe->probes(), 0);
    EXPECT_EQ(probe->failures(), 0) << "of " << probe->probes() << " probes, sent every 100 ms";
  }

  testkit::Milliseconds TimeLeft() const {
    const auto left = std::chrono::duration_cast<testkit::Milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::max(left, testkit::Milliseconds{0});
  }
  // Waits until count events of the kind have come, or the flood's time is up.
  bool WaitForEvents(std::string_view kind, std::size_t count) const {
    return client->WaitForEvents(kind, count, TimeLeft());
  }
  // What happened to each IM, by its caption.
  std::map<std::string, Outcome> Outcomes() const {
    std::map<std::string, Outcome> outcomes;
    for (const EventLine& event : client->Events()) {
      Outcome& im = outcomes[event.detail];
      im.killed |= event.kind == "text-destroyed";
      im.minimised |= event.kind == "minimised";
      im.closed |= event.kind == "closed";
    }
    return outcomes;
  }

  std::chrono::steady_clock::time_point deadline;
  std::size_t linesBefore = 0;
};

TEST_F(Flooding, EveryPuntIsKilledAndMinimisedAndEverySenderDeniedAndAnsweredOnce) {
  ASSERT_NO_FATAL_FAILURE(Activate());
  const std::vector<FloodIm> ims = PuntFlood(kImsPerSender);
  ASSERT_NO_FATAL_FAILURE(Flood(ims));
  EXPECT_TRUE(WaitForEvents("text-destroyed", kIms));
  EXPECT_TRUE(WaitForEvents("minimised", kIms));
  WaitForTheGuardsLines();
  QuietSpell();

  const std::vector<EventLine> killed = client->EventsOfKind("text-destroyed");
  const std::vector<EventLine> minimised = client->EventsOfKind("minimised");
  for (const FloodIm& im : ims) {
    EXPECT_EQ(CountFor(killed, im.Caption()), 1u) << "killed: \"" << im.Caption() << "\"";
    EXPECT_EQ(CountFor(minimised, im.Caption()), 1u) << "minimised: \"" << im.Caption() << "\"";
  }
  EXPECT_EQ(CountOf("closed"), 0u);
  EXPECT_EQ(PuntsPaintedBeforeTheirEnd(ims, client->Events()), 0u) << "punts painted before their kill";
  ExpectEverySenderDeniedAndAnsweredOnce();
  ExpectTheChatToFlowDuringTheFlood();
  ExpectTheProgramAnsweredThroughout();
}

// The chat flows while the flood still comes in. Spread over five seconds at the least (the
// client waits 10 ms after each IM, however fast or loaded the machine), the first retort comes
// before the client's last IM and before half the kills: a guard that held its lines back until
// the flood was over, or until it had killed most of it, posts after both.
TEST_F(Flooding, TheFirstRetortComesBeforeTheFloodsLastImAndBeforeHalfItsKills) {
  ASSERT_NO_FATAL_FAILURE(Activate());
  ASSERT_NO_FATAL_FAILURE(Flood(PuntFlood(kImsPerSender), kSpreadGapMs));
  EXPECT_TRUE(WaitForEvents("text-destroyed", kIms));
  EXPECT_TRUE(WaitForEvents("minimised", kIms));
  WaitForTheGuardsLines();

  const std::vector<EventLine> lines = client->EventsOfKind("chat-line");
  const std::vector<EventLine> opened = client->EventsOfKind("im-opened");
  std::vector<std::int64_t> kills;
  for (const EventLine& killed : client->EventsOfKind("text-destroyed")) kills.push_back(killed.micros);
  ASSERT_GT(lines.size(), linesBefore + 1);
  ASSERT_EQ(kills.size(), kIms);
  std::ranges::sort(kills);
  const std::int64_t firstRetort = lines[linesBefore + 1].micros;
  EXPECT_LT(firstRetort, opened.back().micros) << "the first retort waited for the flood's end";
  EXPECT_LT(firstRetort, kills[kIms / 2]) << "the first retort waited for half the kills";
  QuietSpell();
  ExpectEverySenderDeniedAndAnsweredOnce();
}

// The watch compares names in lower case and untrimmed: to it, a spelling with spaces at its
// ends is another name, which only the guard takes. On an IM from a listed name the guard and
// the watch race, and whichever comes first takes it.
TEST_F(Flooding, WithTheIgnoreWatchOnTenNamesTheirImsAreClosedAndTheOthersGuarded) {
  ASSERT_TRUE(program->ChooseImMenuItem({"Ignore Bot"}));
  const HWND ignore = testkit::WaitForTopLevel(program->processId(), "", testkit::CobaltDoru::kIgnoreCaption);
  ASSERT_NE(ignore, nullptr);
  std::set<std::string> ignored;
  for (int sender = 0; sender < kIgnoredSenders; ++sender) {
    program->AddIgnoreName(Name(sender));
    ignored.insert(clienttext::LowerCase(Name(sender)));
  }
  ASSERT_TRUE(testkit::WaitUntil([&] { return program->IgnoreNames().size() == ignored.size(); }));
  testkit::Click(program->Control(ignore, "Start"));
  ASSERT_TRUE(testkit::WaitUntil([&] { return program->Control(ignore, "Stop") != nullptr; }));
  ASSERT_NO_FATAL_FAILURE(Activate());

  const std::vector<FloodIm> ims = PuntFlood(kImsPerSender);
  std::vector<std::string> listed, unlisted;  // captions
  for (const FloodIm& im : ims)
    (ignored.contains(clienttext::LowerCase(im.sender)) ? listed : unlisted).push_back(im.Caption());
  ASSERT_NO_FATAL_FAILURE(Flood(ims));
  const auto closedOrGuarded = [](const Outcome& im) { return im.closed || (im.killed && im.minimised); };
  const auto guardedOnly = [](const Outcome& im) { return !im.closed && im.killed && im.minimised; };
  const auto allDealtWith = [&] {
    const std::map<std::string, Outcome> outcomes = Outcomes();
    const auto is = [&](const std::string& caption, auto test) {
      const auto found = outcomes.find(caption);
      return found != outcomes.end() && test(found->second);
    };
    return std::ranges::all_of(listed, [&](const std::string& s) { return is(s, closedOrGuarded); }) &&
           std::ranges::all_of(unlisted, [&](const std::string& s) { return is(s, guardedOnly); });
  };
  EXPECT_TRUE(testkit::WaitUntil(allDealtWith, TimeLeft()));
  WaitForTheGuardsLines();
  QuietSpell();

  EXPECT_TRUE(allDealtWith()) << "an IM from a listed name closed or taken by the guard first, every other one "
                                 "killed and minimised and not closed";
  EXPECT_GT(CountOf("closed"), 0u) << "the watch took part";
  EXPECT_EQ(PuntsPaintedBeforeTheirEnd(ims, client->Events()), 0u) << "punts painted before their kill";
  ExpectEverySenderDeniedAndAnsweredOnce();
  ExpectTheChatToFlowDuringTheFlood();
  ExpectTheProgramAnsweredThroughout();
}

// A one-word IM is no punt, and the guard looks past it, and past the punts it has handled, to
// every IM still to handle.
TEST_F(Flooding, PuntsAmongHarmlessImsAreAllKilledAndTheHarmlessOnesLeftAlone) {
  ASSERT_NO_FATAL_FAILURE(Activate());
  const std::vector<FloodIm> ims = PuntsAmongFriends();
  const std::size_t punts = static_cast<std::size_t>(std::ranges::count_if(ims, IsPunt));
  ASSERT_NO_FATAL_FAILURE(Flood(ims));
  EXPECT_TRUE(WaitForEvents("text-destroyed", punts));
  EXPECT_TRUE(WaitForEvents("minimised", punts));
  WaitForTheGuardsLines();
  QuietSpell();

  const std::map<std::string, Outcome> outcomes = Outcomes();
  const std::vector<EventLine> killed = client->EventsOfKind("text-destroyed");
  for (const FloodIm& im : ims) {
    const Outcome& outcome = outcomes.at(im.Caption());
    if (IsPunt(im)) {
      EXPECT_EQ(CountFor(killed, im.Caption()), 1u) << "killed: \"" << im.Caption() << "\"";
      EXPECT_TRUE(outcome.minimised && !outcome.closed) << "minimised and left open: \"" << im.Caption() << "\"";
    } else {
      EXPECT_FALSE(outcome.killed || outcome.minimised || outcome.closed) << "touched: \"" << im.Caption() << "\"";
    }
  }
  EXPECT_EQ(killed.size(), punts);
  EXPECT_EQ(PuntsPaintedBeforeTheirEnd(ims, client->Events()), 0u) << "punts painted before their kill";
  // No friend among the denied, and so none answered: the guard's lines are the pairs of the list alone.
  ExpectEverySenderDeniedAndAnsweredOnce();
  ExpectTheChatToFlowDuringTheFlood();
  ExpectTheProgramAnsweredThroughout();
}

}  // namespace
}  // namespace robustness
