// Judging a text control's text as the guard would, and holding a punt's: the verdict, the hold and
// its end, and what the control's slot in the section shows.
#include "clienttext/text_core.h"
#include "shield/classifier.h"
#include "shield_internal.h"

namespace shield::internal {
namespace {

// What the guard would make of the control's text now: the IM it read it as the text of, and
// whether it is a punt. No IM when it would not judge it at all. Runs the control's and any
// subclass's code: anything may have changed after it. The punt patterns run only when the text,
// caption or IM differ from those of the judgement given, the dearest part of a paint's look.
struct Judgement {
  HWND im = nullptr;
  bool punt = false;
  Fingerprint of;
  bool judged = true;  // false: unchanged, the patterns not run
};

Judgement JudgeText(HWND control, const Fingerprint* unchangedFrom, const Foreseen& foreseen) noexcept {
  HeapText caption;
  const HWND im = ImWithCaption(control, caption, foreseen.im);
  HeapText text;
  if (im == nullptr || !ReadControlText(control, text)) return {};
  const Fingerprint of{im, text.length(), HashOf(text.view()), HashOf(caption.view())};
  if (unchangedFrom != nullptr && *unchangedFrom == of) return {im, false, of, false};
  if (foreseen.judged && foreseen.of == of) return {im, foreseen.punt, of};
  return {im, IsPunt(text.view(), caption.view()), of};
}

// Written only when that changes what the slot shows, and then with what else is given to write.
template <typename Also>
bool ShowInSlotAnd(Shielded& record, HWND im, const Also& also) noexcept {
  if (record.im) return false;  // an IM window has no slot: its text control's shows it
  const LONG clearing = Clearings();
  if (record.published.clearing != clearing) record.published = {false, nullptr, false, 0, clearing};
  const Published wanted{im != nullptr, im, im != nullptr && record.hold.SlotSaysHeld(), record.claim, clearing};
  const Published& now = record.published;
  if (now.shown == wanted.shown && now.im == wanted.im && now.held == wanted.held &&
      (!wanted.shown || now.claim == wanted.claim)) {
    return false;
  }
  const std::size_t index = TextRecords().IndexOf(record);
  const SlotValue value =
      wanted.shown ? SlotValue{TextRecords().WindowOf(record), im, record.claim, wanted.held} : SlotValue{};
  const bool written = WriteSection([&](SharedState& state) noexcept {
    WriteSlot(state.watched[index], value);
    InterlockedIncrement(&state.published);
    also(state);
  });
  if (written) record.published = wanted;
  return written;
}

// The check that ends a hold: a held control gets no paint message, and the client may take its
// procedure back, so the check is the control's own timer with a procedure of ours, which the
// window system calls without the control's procedure. An unusual id, so that it is not one of the
// control's own timers. It dies with the control.
constexpr UINT_PTR kHoldTimer = 0xC0BA5D1E;

void CALLBACK CheckHoldOnTimer(HWND window, UINT, UINT_PTR, DWORD) noexcept;

void CheckHoldSoon(HWND window) noexcept { SetTimer(window, kHoldTimer, kCheckMs, &CheckHoldOnTimer); }

// What the rules answered, carried out in their order. The region's calls send the control
// messages, which may free its record: it is looked up again after them. A hold is shown in its
// slot as the guard is woken, in the same look at the section: the guard then reads that IM.
void CarryOut(HWND window, const HoldSteps& steps, HWND im) noexcept {
  if (Shielded* record = RecordOf(window); record != nullptr && steps.lighten) Lighten(window, *record);
  if (steps.darken) Darken(window);
  if (steps.redraw) RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  Shielded* record = RecordOf(window);
  if (record == nullptr || record->released) return;
  if (steps.checkSoon) CheckHoldSoon(window);
  if (steps.wake) {
    Wake wake;
    const auto claimWake = [&](SharedState& state) noexcept { ClaimWake(state, wake); };
    if (!ShowInSlotAnd(*record, im, claimWake)) WriteSection(claimWake);
    PostWake(wake);
  } else if (steps.writeSlot) {
    ShowInSlot(*record, im);
  }
  if (steps.judgeAnew) Classify(window);
}

// What the hold's check asks of the window system.
struct CheckFacts {
  HWND window;
  Shielded& record;
  bool Abandoned() const noexcept { return internal::Abandoned(window, record); }
  bool Guards() const noexcept { return GuardsLately(); }
  bool GuardWorksFor(std::uint32_t heldSince) const noexcept { return internal::GuardWorksFor(heldSince); }
};

// One hold looked at: the guard gone or silent, the text or the IM changed by a way no message
// shows, or the control no longer ours.
void CheckHold(HWND window) noexcept {
  Shielded* record = RecordOf(window);
  if (record == nullptr) return;
  CheckFacts facts{window, *record};
  switch (record->hold.Check(facts)) {
    case CheckStep::Wait:
      return;
    case CheckStep::Forget:
      Forget(window, *record);
      return;
    case CheckStep::Release:
      Release(window);
      return;
    case CheckStep::ShowHeld:
      Show(window);
      return;
    case CheckStep::JudgeAgain:
      Classify(window, Again::IfChanged);
      return;
  }
}

// Runs while the control is held or dark.
void CALLBACK CheckHoldOnTimer(HWND window, UINT, UINT_PTR, DWORD) noexcept {
  CheckHold(window);
  const Shielded* still = RecordOf(window);
  if (still == nullptr || !still->hold.Checked()) KillTimer(window, kHoldTimer);
}

}  // namespace

bool ShowInSlot(Shielded& record, HWND im) noexcept { return ShowInSlotAnd(record, im, kNothingMore); }

bool WatchesCaption(HWND im) noexcept {
  const Shielded* record = RecordOf(im);
  return record != nullptr && record->im && !record->released;
}

// Everything the control missed, drawn again: frame, background and text.
void Show(HWND window) noexcept {
  if (Shielded* record = RecordOf(window)) CarryOut(window, record->hold.Show(), nullptr);
}

void Release(HWND window) noexcept {
  Show(window);
  if (Shielded* record = RecordOf(window)) TryUnhook(window, *record);
}

// The window is gone, or has the procedure back that it had before ours, without a message of its
// end reaching ours: the client took it back, and the record is of nothing the shield watches.
bool Abandoned(HWND window, const Shielded& record) noexcept {
  const Original& first = FirstOriginal(record);
  return !IsWindow(window) || CurrentProcedure(window, first.unicode) == reinterpret_cast<LONG_PTR>(first.procedure);
}

void Forget(HWND window, Shielded& record) noexcept {
  if (record.hold.Dark()) Lighten(window, record);
  ShowInSlot(record, nullptr);
  FreeRecord(record);
}

Foreseen Foresee(HWND control, UINT message, LPARAM lParam, bool unicode) noexcept {
  HeapText caption;
  Foreseen foreseen;
  foreseen.im = ImWithCaption(control, caption);
  HeapText converted;
  std::string_view text;
  if (foreseen.im == nullptr || message != WM_SETTEXT || !ReadMessageText(lParam, unicode, converted, text) ||
      clienttext::BeginsWithIgnoringCase(text, "{\\rtf") || clienttext::BeginsWithIgnoringCase(text, "{\\urtf")) {
    return foreseen;
  }
  foreseen.judged = true;
  foreseen.punt = IsPunt(text, caption.view());
  foreseen.of = {foreseen.im, text.size(), HashOf(text), HashOf(caption.view())};
  return foreseen;
}

// The slot shows the verdict while the shield watches both the control and its IM's caption, and
// nothing otherwise. A judgement begun inside this one (the control changed its text while it was
// read) is of a later text, and stands.
void Classify(HWND window, Again again, const Foreseen& foreseen) noexcept {
  Shielded* record = RecordOf(window);
  if (record == nullptr) return;
  const unsigned judgement = record->hold.JudgementBegins();
  const Fingerprint last = record->judged;
  const bool mayBeUnchanged = again == Again::IfChanged && record->judgedOnce;
  const Judgement verdict = JudgeText(window, mayBeUnchanged ? &last : nullptr, foreseen);
  record = RecordOf(window);
  if (record == nullptr) return;
  if (record->released) {
    record->hold.JudgementDropped();
    return;
  }
  const Verdict kind = mayBeUnchanged && record->judged == verdict.of ? Verdict::Unchanged
                       : !verdict.judged                              ? Verdict::Anew
                       : verdict.punt                                 ? Verdict::Punt
                                                                      : Verdict::Harmless;
  const HoldSteps steps = record->hold.JudgementEnds(judgement, kind, GetTickCount());
  HWND im = nullptr;
  if (steps.stands) {
    record->judgedOnce = true;
    record->judged = verdict.of;
    // A control moved into another IM window has its caption watched from now on.
    if (verdict.im != nullptr && !WatchesCaption(verdict.im)) Shield(verdict.im, true);
    im = verdict.im != nullptr && WatchesCaption(verdict.im) ? verdict.im : nullptr;
  }
  CarryOut(window, steps, im);
}

}  // namespace shield::internal
