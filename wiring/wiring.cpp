#include "wiring/wiring.h"

#include <utility>

namespace wiring {

namespace {

void Watched(const TickWatch& watch, const std::function<void()>& tick) {
  if (watch.before) watch.before();
  tick();
  if (watch.after) watch.after();
}

}  // namespace

GuardWiring::GuardWiring(clientkit::ClientKit& kit, forms::Timer& guardTimer, protection::DeniedList denied,
                         protection::RandomDraw draw, TickWatch watch)
    : kit_(kit),
      guardTimer_(guardTimer),
      denied_(denied),
      draw_(std::move(draw)),
      watch_(std::move(watch)),
      events_(kit.windows(), guardTimer, agenda_),
      // A punt held in the client runs the guard's tick at once, from the shield's own post.
      shieldLink_([&guardTimer] { guardTimer.WakeNow(); }) {
  guardTimer_.SetOnTick([this] { Tick(); });
}

void GuardWiring::Follow() {
  // An IM dies or closes as soon as the client has made it, not at the next timer event.
  events_.Follow(kit_.ClientFrame(), hearsEvents_ && guardTimer_.Enabled());
  shieldLink_.Follow(shielded_ && guardTimer_.Enabled(), events_.clientProcessId());
}

void GuardWiring::SetShielded(bool shielded) {
  shielded_ = shielded;
  Follow();
}

void GuardWiring::SetHearsEvents(bool hears) {
  hearsEvents_ = hears;
  Follow();
}

void GuardWiring::Tick() {
  Watched(watch_, [this] {
    shieldLink_.GuardTicked();
    // A client started since is shielded from its next window on. While the shield has its say,
    // the frame is looked for as often as the safety net steps, which is when the tick needs it.
    if (!agenda_.ShieldSpoke() || agenda_.NetDue()) Follow();
    agenda_.HearShield(ReadShield());
    protection::GuardTick(kit_, denied_, draw_, agenda_);
  });
  events_.AfterTick();
}

const protection::ShieldReport* GuardWiring::ReadShield() {
  if (shieldLink_.Attachments() != hook_) {
    hook_ = shieldLink_.Attachments();
    heardAtHook_ = events_.windowsHeard();
  }
  if (shieldLink_.Read(report_)) return &report_;
  // The shield serves from the first window made, if it can load at all.
  if (shieldLink_.Hooked() && events_.HearsCreations() && events_.windowsHeard() == heardAtHook_) {
    quiet_.attachment = hook_;
    quiet_.watching = false;
    return &quiet_;
  }
  return nullptr;
}

IgnoreWiring::IgnoreWiring(clientkit::ClientKit& kit, forms::Timer& watchTimer, forms::ListBox& ignoredNames,
                           ShieldWord shieldWord, TickWatch watch)
    : kit_(kit),
      watchTimer_(watchTimer),
      ignoredNames_(ignoredNames),
      shieldWord_(std::move(shieldWord)),
      watch_(std::move(watch)),
      events_(kit.windows(), watchTimer, ignoreWatch_.agenda) {
  watchTimer_.SetOnTick([this] { Tick(); });
}

void IgnoreWiring::Follow() { events_.Follow(kit_.ClientFrame(), watchTimer_.Enabled()); }

void IgnoreWiring::Tick() {
  Watched(watch_, [this] {
    if (!ignoreWatch_.agenda.ShieldSpoke() || ignoreWatch_.agenda.NetDue()) Follow();
    ignoreWatch_.agenda.HearShield(shieldWord_ ? shieldWord_() : nullptr);
    protection::IgnoreTick(kit_, ignoredNames_, ignoreWatch_);
  });
  events_.AfterTick();
}

}  // namespace wiring
