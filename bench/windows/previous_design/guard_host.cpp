// The hosts over the previous design's wiring (wiring.h beside this file).
#include "guard_host.h"

#include <utility>

#include "ignore_list.h"

namespace wiring {

namespace {

shield::WakeUp ShieldWakeUp(const forms::Timer& guardTimer) {
  const forms::Timer::WakeMessage wake = guardTimer.WakeUpMessage();
  return {wake.window, wake.message, wake.wParam};
}

void Watched(const TickWatch& watch, const std::function<void()>& tick) {
  if (watch.before) watch.before();
  tick();
  if (watch.after) watch.after();
}

}  // namespace

GuardWiring::GuardWiring(clientkit::ClientKit& kit, forms::Timer& timer1, protection::DeniedList denied,
                         protection::RandomDraw draw, TickWatch watch)
    : kit_(kit),
      timer1_(timer1),
      denied_(denied),
      draw_(std::move(draw)),
      watch_(std::move(watch)),
      shieldLink_(ShieldWakeUp(timer1)) {
  timer1_.SetWakeOnWindowEvents(true);
}

void GuardWiring::Follow() { shieldLink_.Follow(shielded_ && timer1_.Enabled(), kit_.ClientFrame()); }

void GuardWiring::SetShielded(bool shielded) {
  shielded_ = shielded;
  Follow();
}

void GuardWiring::Tick() {
  Watched(watch_, [this] {
    Follow();
    shieldLink_.GuardTicked();
    protection::GuardTick(kit_, denied_, draw_);
  });
}

IgnoreWiring::IgnoreWiring(clientkit::ClientKit& kit, forms::Timer& timer1, forms::ListBox& list1, TickWatch watch)
    : kit_(kit), list1_(list1), watch_(std::move(watch)) {
  timer1.SetWakeOnWindowEvents(true);
}

void IgnoreWiring::Tick() {
  Watched(watch_, [this] { protection::IgnoreTick(kit_, list1_); });
}

}  // namespace wiring

namespace bench {

GuardHost::GuardHost(clientkit::ClientKit& kit, TickWatch watch)
    : form(HiddenDesign("Guard bench")),
      list1(form, kListPlace, kListFont),
      timer1(form, 1, false, [this] { guard.Tick(); }),
      guard(kit, timer1, {list1, list2}, protection::TimeOfDayDraw, std::move(watch)) {}

IgnoreHost::IgnoreHost(clientkit::ClientKit& kit, const std::vector<std::string>& names, TickWatch watchOfTicks)
    : form(HiddenDesign("Ignore bench")),
      list1(form, kListPlace, kListFont),
      timer1(form, 1, false, [this] { watch.Tick(); }),
      watch(kit, timer1, list1, std::move(watchOfTicks)) {
  for (const std::string& name : names) list1.Append(name);
}

}  // namespace bench
