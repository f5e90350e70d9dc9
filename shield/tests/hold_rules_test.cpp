// The rules of a text control's hold, natively and under Wine alike: each case a short script of
// the events the window code turns messages into, the answer to its last event, and the state left.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <sstream>
#include <string>

#include "shield/hold_rules.h"

namespace {

using shield::CheckStep;
using shield::HoldRules;
using shield::HoldSteps;
using shield::PaintStep;
using shield::Verdict;

// What the check is told, and what it asked, in order.
struct Facts {
  bool abandoned = false;
  bool guards = true;
  bool works = true;
  std::string asked;
  std::uint32_t heldSince = 0;

  bool Abandoned() {
    asked += "abandoned? ";
    return abandoned;
  }
  bool Guards() {
    asked += "guards? ";
    return guards;
  }
  bool GuardWorksFor(std::uint32_t since) {
    asked += "works? ";
    heldSince = since;
    return works;
  }
};

std::string Described(const HoldSteps& steps) {
  std::string out;
  const std::pair<bool, const char*> named[] = {
      {steps.stands, "stands"},  {steps.lighten, "lighten"}, {steps.darken, "darken"},   {steps.redraw, "redraw"},
      {steps.writeSlot, "slot"}, {steps.wake, "wake"},       {steps.checkSoon, "check"}, {steps.judgeAnew, "anew"},
  };
  for (const auto& [on, name] : named) {
    if (on) out += out.empty() ? name : std::string(" ") + name;
  }
  return out.empty() ? "nothing" : out;
}

// By the order of the enumerations' values.
std::string Described(PaintStep step) {
  constexpr const char* kNames[] = {"judge first", "pass on", "withhold"};
  return kNames[static_cast<int>(step)];
}

std::string Described(CheckStep step) {
  constexpr const char* kNames[] = {"wait", "forget", "release", "show held", "judge again"};
  return kNames[static_cast<int>(step)];
}

std::string State(const HoldRules& rules) {
  std::string out;
  const std::pair<bool, const char*> named[] = {
      {rules.Held(), "held"}, {rules.Dark(), "dark"}, {rules.SlotSaysHeld(), "slot held"}, {rules.Busy(), "busy"}};
  for (const auto& [on, name] : named) {
    if (on) out += out.empty() ? name : std::string(" ") + name;
  }
  return out.empty() ? "idle" : out;
}

// Plays the script's events, each word one:
//   paint, paint-judged, painted       a paint, offered first or again once judged; one let through ends
//   change, harmless-change, end       a known change begins (that may bring a punt, or plainly not); ends
//   judge                              a judgement begins
//   harmless, punt, unchanged, anew    the latest judgement begun ends so
//   older-harmless                     the earliest judgement not ended yet ends harmless
//   show, check                        the control shown; the hold's check, told the facts given
//   @N                                 the clock is at N ms from now on
// and answers the last one.
struct Played {
  std::string answer;
  std::string state;
};

Played Play(const std::string& script, Facts& facts) {
  HoldRules rules;
  std::deque<unsigned> judgements;
  std::uint32_t now = 0;
  std::string answer;
  const auto ended = [&](bool latest, Verdict verdict) {
    const unsigned judgement = latest ? judgements.back() : judgements.front();
    if (latest) {
      judgements.pop_back();
    } else {
      judgements.pop_front();
    }
    return Described(rules.JudgementEnds(judgement, verdict, now));
  };
  std::istringstream words(script);
  for (std::string word; words >> word;) {
    if (word == "paint") {
      answer = Described(rules.Paint(false));
    } else if (word == "paint-judged") {
      answer = Described(rules.Paint(true));
    } else if (word == "painted") {
      rules.PaintEnded();
      answer = "";
    } else if (word == "change" || word == "harmless-change") {
      answer = Described(rules.ChangeBegins(word == "change"));
    } else if (word == "end") {
      answer = rules.ChangeEnds() ? "judge now" : "not yet";
    } else if (word == "judge") {
      judgements.push_back(rules.JudgementBegins());
      answer = "";
    } else if (word == "harmless") {
      answer = ended(true, Verdict::Harmless);
    } else if (word == "punt") {
      answer = ended(true, Verdict::Punt);
    } else if (word == "unchanged") {
      answer = ended(true, Verdict::Unchanged);
    } else if (word == "anew") {
      answer = ended(true, Verdict::Anew);
    } else if (word == "older-harmless") {
      answer = ended(false, Verdict::Harmless);
    } else if (word == "show") {
      answer = Described(rules.Show());
    } else if (word == "check") {
      answer = Described(rules.Check(facts));
    } else if (word[0] == '@') {
      now = static_cast<std::uint32_t>(std::stoul(word.substr(1)));
    } else {
      ADD_FAILURE() << "no such event: " << word;
    }
  }
  return {answer, State(rules)};
}

struct Case {
  const char* name;
  const char* script;
  const char* answer;
  const char* state;
};

TEST(HoldRules, PaintsChangesAndVerdicts) {
  const Case cases[] = {
      // Paints.
      {"a paint of a text not judged yet is judged first", "paint", "judge first", "idle"},
      {"a harmless one then passes on", "paint judge harmless paint-judged", "pass on", "busy"},
      {"the paints inside a paint let through are of its text", "paint judge harmless paint-judged paint", "pass on",
       "busy"},
      {"once it ended, the next paint is judged first", "paint judge harmless paint-judged painted paint",
       "judge first", "idle"},
      {"a paint while the text changes is withheld", "change paint", "withhold", "dark busy"},
      {"a paint while the text is read is withheld", "judge paint", "withhold", "busy"},
      {"and made good by the harmless verdict", "judge paint harmless", "stands redraw slot", "idle"},
      {"a paint of a held text is withheld", "judge punt paint", "withhold", "held dark slot held"},

      // Changes.
      {"a change that may bring a punt darkens", "change", "darken", "dark busy"},
      {"a change that plainly brings a harmless text does not", "harmless-change", "nothing", "busy"},
      {"a change inside a dark one darkens nothing more", "change change", "nothing", "dark busy"},
      {"one that may bring a punt inside a harmless one darkens", "harmless-change change", "darken", "dark busy"},
      {"the text is judged when the outermost change ends", "change change end", "not yet", "dark busy"},
      {"and not before", "change change end end", "judge now", "dark"},
      {"a harmless text after a dark change is lit again", "change end judge harmless", "stands lighten slot", "idle"},
      {"after an undarkened one, nothing is redrawn", "harmless-change end judge harmless", "stands slot", "idle"},

      // Verdicts.
      {"a punt is held, shown held in its slot, the guard woken", "judge punt", "stands darken slot wake check",
       "held dark slot held"},
      {"a punt after a dark change is not darkened twice", "change end judge punt", "stands slot wake check",
       "held dark slot held"},
      {"a held text turned harmless is shown at once", "judge punt judge harmless", "stands lighten redraw slot",
       "idle"},
      {"a verdict while a change runs decides nothing", "judge change harmless", "nothing", "dark busy"},
      {"a judgement begun later decides in an earlier one's place", "judge judge older-harmless", "nothing", "busy"},
      {"and the later one stands", "judge judge older-harmless punt", "stands darken slot wake check",
       "held dark slot held"},
      {"an unchanged text makes good a paint withheld", "judge paint unchanged", "redraw", "idle"},
      {"an unchanged text with nothing withheld does nothing", "judge unchanged", "nothing", "idle"},
      {"an unchanged held text stays held", "judge punt paint judge unchanged", "nothing", "held dark slot held"},
      {"a record made anew is judged in full", "judge anew", "anew", "idle"},

      // Shown by the check while the guard is silent: the slot keeps saying held.
      {"a held text shown", "judge punt show", "lighten redraw", "slot held"},
      {"held again, it is held anew", "judge punt show judge punt", "stands darken slot wake check",
       "held dark slot held"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Facts facts;
    const Played played = Play(c.script, facts);
    EXPECT_EQ(played.answer, c.answer) << c.script;
    EXPECT_EQ(played.state, c.state) << c.script;
    EXPECT_EQ(facts.asked, "");
  }
}

TEST(HoldRules, TheCheckAsksOnlyWhatDecides) {
  struct CheckCase {
    const char* name;
    const char* script;
    bool abandoned, guards, works;
    const char* answer;
    const char* asked;
  };
  const CheckCase cases[] = {
      {"a change runs", "judge punt change check", false, true, true, "wait", ""},
      {"a read runs", "judge punt judge check", false, true, true, "wait", ""},
      {"the client took the control back", "judge punt check", true, true, true, "forget", "abandoned? "},
      {"the guard is off", "judge punt check", false, false, true, "release", "abandoned? guards? "},
      {"held, the guard silent", "judge punt check", false, true, false, "show held", "abandoned? guards? works? "},
      {"held, the guard at work", "judge punt check", false, true, true, "judge again", "abandoned? guards? works? "},
      {"dark after a change, not held: the guard's work is not asked", "change end judge anew check", false, true,
       false, "judge again", "abandoned? guards? "},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    Facts facts;
    facts.abandoned = c.abandoned;
    facts.guards = c.guards;
    facts.works = c.works;
    EXPECT_EQ(Play(c.script, facts).answer, c.answer) << c.script;
    EXPECT_EQ(facts.asked, c.asked);
  }
}

// The guard's silence is counted from the hold's start: a punt judged again keeps it, a hold after
// the control was shown begins anew.
TEST(HoldRules, AHoldIsTimedFromItsStart) {
  struct TimedCase {
    const char* script;
    std::uint32_t heldSince;
  };
  for (const TimedCase& c : {TimedCase{"@100 judge punt @500 judge punt @900 check", 100},
                             TimedCase{"@100 judge punt @500 show @700 judge punt @900 check", 700}}) {
    SCOPED_TRACE(c.script);
    Facts facts;
    facts.works = false;
    EXPECT_EQ(Play(c.script, facts).answer, "show held");
    EXPECT_EQ(facts.heldSince, c.heldSince);
  }
}

}  // namespace
