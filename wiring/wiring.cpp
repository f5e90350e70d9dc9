#include "wiring.h"

#include <utility>

#include "ignore_list.h"

namespace wiring {

namespace {

// A punt held in the client runs the guard's tick at once.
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

ClientWindowEvents::ClientWindowEvents(clientkit::ClientKit& kit, forms::Timer& timer) : kit_(kit), timer_(timer) {
  // An IM dies or closes as soon as the client has made it, not at the next timer event.
  timer_.SetWakeOnWindowEvents(true);
  named_.heard = [this] { return timer_.TakeCreatedWindows(); };
}

protection::NamedWindows& ClientWindowEvents::Gather(clientkit::WindowHandle frame) {
  if (frame != frame_) {
    frame_ = frame;
    DWORD processId = 0;
    if (frame != nullptr) kit_.windows().GetWindowThreadProcessId(frame, &processId);
    timer_.ListenTo(kit_.windows(), processId);
  }
  return named_;
}

GuardWiring::GuardWiring(clientkit::ClientKit& kit, forms::Timer& timer1, protection::DeniedList denied,
                         protection::RandomDraw draw, TickWatch watch)
    : kit_(kit),
      timer1_(timer1),
      denied_(denied),
      draw_(std::move(draw)),
      watch_(std::move(watch)),
      events_(kit, timer1),
      shieldLink_(ShieldWakeUp(timer1)) {
  timer1_.SetOnTick([this] { Watched(watch_, [this] { Tick(); }); });
}

void GuardWiring::Follow() { shieldLink_.Follow(shielded_ && timer1_.Enabled(), kit_.ClientFrame()); }

void GuardWiring::SetShielded(bool shielded) {
  shielded_ = shielded;
  Follow();
}

void GuardWiring::Tick() {
  const clientkit::WindowHandle frame = kit_.ClientFrame();
  // A client started since the last tick is shielded from its next window on.
  shieldLink_.Follow(shielded_ && timer1_.Enabled(), frame);
  shieldLink_.GuardTicked();
  protection::GuardTick(kit_, denied_, draw_, events_.Gather(frame));
}

IgnoreWiring::IgnoreWiring(clientkit::ClientKit& kit, forms::Timer& timer1, forms::ListBox& list1, TickWatch watch)
    : events_(kit, timer1) {
  timer1.SetOnTick([this, &kit, &list1, watch = std::move(watch)] {
    Watched(watch, [&] { protection::IgnoreTick(kit, list1, events_.Gather(kit.ClientFrame())); });
  });
}

}  // namespace wiring
