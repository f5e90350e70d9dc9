// When the shield holds an IM's text control: the rules, apart from the window system, so that they
// are tested natively. The window code turns the control's messages and the shield's own events
// into calls here, and carries out what each answers. All zero is a control just watched: nothing
// held, nothing dark, nothing judged, so that records of it stay in zero-filled memory.
//
// A punt's control is held: its own procedure gets no paint message, and it is dark (its window
// region the empty one), so that nothing it draws shows either. It is dark too while a change that
// may bring a punt runs, until the text it leaves is judged. A paint while the text changes or is
// read is withheld, and made good once the text is judged harmless.
#pragma once

#include <cstdint>

namespace shield {

// What to carry out, in the order of the members.
struct HoldSteps {
  bool stands = false;     // the verdict stands: what it was of is the judged text from now on
  bool lighten = false;    // its own window region given back
  bool darken = false;     // the empty window region
  bool redraw = false;     // drawn again whole: it missed paints
  bool writeSlot = false;  // its slot shows it, held while the last verdict that stood is a punt
  bool wake = false;       // the guard woken, in the same look at the section as the slot's write
  bool checkSoon = false;  // the hold's check runs, until the control is neither held nor dark
  bool judgeAnew = false;  // judged again in full
};

enum class PaintStep {
  JudgeFirst,  // judge the text, then offer the paint again, judged
  PassOn,      // to the control's own procedure; PaintEnded after
  Withhold,    // answered as if done
};

// What a judgement found of the text as the guard would read it now.
enum class Verdict {
  Unchanged,  // the text, caption and IM of the last verdict that stood: not judged again
  Anew,       // unchanged from what was asked, but not the last that stood: the record is new
  Harmless,
  Punt,
};

enum class CheckStep {
  Wait,        // a change or a read runs: the check comes again
  Forget,      // the client took the control back, or it is gone: its record is of nothing
  Release,     // the guard is off or the program gone: shown, and let go
  ShowHeld,    // the guard shows no sign of work: shown, its slot still held for when it comes back
  JudgeAgain,  // if the text, caption or IM changed by a way no message shows
};

class HoldRules {
 public:
  // A paint message came; offered again with judged once JudgeFirst was carried out. The paints a
  // paint let through sends inside itself are of the text it was judged by.
  PaintStep Paint(bool judged) noexcept {
    if (!judged && painting_ == 0 && !held_ && changing_ == 0 && judging_ == 0) return PaintStep::JudgeFirst;
    if (held_ || changing_ > 0 || judging_ > 0) {
      if (!held_) withheld_ = true;
      return PaintStep::Withhold;
    }
    ++painting_;
    return PaintStep::PassOn;
  }
  void PaintEnded() noexcept {
    if (painting_ > 0) --painting_;
  }

  // A known change begins. Whether it may bring a punt is asked only while the control is not
  // dark already (the look costs a judgement of the message's text).
  bool LooksAtChange() const noexcept { return !dark_; }
  HoldSteps ChangeBegins(bool mayBringAPunt) noexcept {
    ++changing_;
    HoldSteps steps;
    if (mayBringAPunt && !dark_) steps.darken = dark_ = true;
    return steps;
  }
  // Whether the text it leaves is judged now: the outermost change ended.
  bool ChangeEnds() noexcept { return changing_ > 0 && --changing_ == 0; }

  // A judgement begins: its number, for JudgementEnds. One begun later decides in its place.
  unsigned JudgementBegins() noexcept {
    ++judging_;
    return ++judgements_;
  }
  // A judgement ended on a control let go meanwhile: nothing it found counts.
  void JudgementDropped() noexcept {
    if (judging_ > 0) --judging_;
  }
  // A judgement ended, at the time given (in milliseconds, of a clock that may wrap).
  HoldSteps JudgementEnds(unsigned judgement, Verdict verdict, std::uint32_t now) noexcept {
    if (judging_ > 0) --judging_;
    if (changing_ > 0 || judgement != judgements_) return {};
    switch (verdict) {
      case Verdict::Unchanged:
        return withheld_ && !held_ ? Show() : HoldSteps{};
      case Verdict::Anew: {
        HoldSteps steps;
        steps.judgeAnew = true;
        return steps;
      }
      case Verdict::Punt: {
        HoldSteps steps;
        steps.stands = steps.writeSlot = steps.wake = steps.checkSoon = true;
        if (!held_) heldSince_ = now;
        held_ = punt_ = true;
        if (!dark_) steps.darken = dark_ = true;
        return steps;
      }
      case Verdict::Harmless:
        break;
    }
    punt_ = false;
    HoldSteps steps = Show();
    steps.stands = steps.writeSlot = true;
    return steps;
  }

  // The hold's check. Facts answers, each asked only when the rules need it and in this order:
  //   bool Abandoned(); bool Guards(); bool GuardWorksFor(std::uint32_t heldSince);
  template <typename Facts>
  CheckStep Check(Facts& facts) noexcept {
    if (changing_ > 0 || judging_ > 0) return CheckStep::Wait;
    if (facts.Abandoned()) return CheckStep::Forget;
    if (!facts.Guards()) return CheckStep::Release;
    if (held_ && !facts.GuardWorksFor(heldSince_)) return CheckStep::ShowHeld;
    return CheckStep::JudgeAgain;
  }
  // Whether the check runs on.
  bool Checked() const noexcept { return held_ || dark_; }

  // Shown as it is now, what it missed drawn again. Its slot is left as it is.
  HoldSteps Show() noexcept {
    HoldSteps steps;
    steps.redraw = held_ || withheld_;
    steps.lighten = dark_;
    held_ = withheld_ = dark_ = false;
    return steps;
  }
  // Its region is given back with its record, whatever else is left.
  bool Dark() const noexcept { return dark_; }

  bool Held() const noexcept { return held_; }
  // The slot says held: the last verdict that stood is a punt, shown or not.
  bool SlotSaysHeld() const noexcept { return punt_; }
  bool Changing() const noexcept { return changing_ > 0; }
  // A change, a read or a paint runs, in which the control's procedures are being called.
  bool Busy() const noexcept { return changing_ > 0 || judging_ > 0 || painting_ > 0; }

 private:
  bool held_ = false;
  bool punt_ = false;
  bool withheld_ = false;
  bool dark_ = false;
  int changing_ = 0;  // known changes in progress, nested ones counted
  int judging_ = 0;   // reads of its text in progress
  int painting_ = 0;  // paints let through in progress
  unsigned judgements_ = 0;
  std::uint32_t heldSince_ = 0;
};

}  // namespace shield
