#include "wiring/wiring.h"

#include <utility>

#include "protection/ignore_list.h"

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
  named_.heard = [this] {
    forms::Timer::CreatedWindows made = timer_.TakeCreatedWindows();
    if (!made.windows.empty() || made.someLost) ++windowsHeard_;
    return protection::HeardWindows{std::move(made.windows), made.someLost};
  };
}

protection::NamedWindows& ClientWindowEvents::Gather(clientkit::WindowHandle frame) {
  if (frame != frame_) {
    frame_ = frame;
    processId_ = 0;
    if (frame != nullptr) kit_.windows().GetWindowThreadProcessId(frame, &processId_);
    timer_.ListenTo(kit_.windows(), processId_);
  }
  return named_;
}

GuardWiring::GuardWiring(clientkit::ClientKit& kit, forms::Timer& guardTimer, protection::DeniedList denied,
                         protection::RandomDraw draw, TickWatch watch)
    : kit_(kit),
      guardTimer_(guardTimer),
      denied_(denied),
      draw_(std::move(draw)),
      watch_(std::move(watch)),
      events_(kit, guardTimer),
      shieldLink_(ShieldWakeUp(guardTimer)) {
  guardTimer_.SetOnTick([this] { Watched(watch_, [this] { Tick(); }); });
  shieldWatch_.read = [this] { return ReadShield(); };
}

void GuardWiring::Follow() {
  events_.Gather(kit_.ClientFrame());
  shieldLink_.Follow(shielded_ && guardTimer_.Enabled(), events_.clientProcessId());
}

void GuardWiring::SetShielded(bool shielded) {
  shielded_ = shielded;
  Follow();
}

void GuardWiring::Tick() {
  shieldLink_.GuardTicked();
  // A client started since is shielded from its next window on. While the shield has its say,
  // the frame is looked for as often as the safety net steps, which is when the tick needs it.
  if (!shieldSpoke_ || protection::SafetyNetDue(shieldWatch_)) Follow();
  protection::GuardTick(kit_, denied_, draw_, events_.named(), shieldWatch_);
}

// Each hook is two attachments to the guard: before the shield serves it, then served.
const protection::ShieldReport* GuardWiring::ReadShield() {
  shieldSpoke_ = true;
  if (shieldLink_.Attachments() != hook_) {
    hook_ = shieldLink_.Attachments();
    heardAtHook_ = events_.windowsHeard();
  }
  if (!shieldLink_.Read(word_)) {
    // Hooked, and no window made in the client since: no IM can have come but those open
    // already, which the guard reads itself as the shield watches none of them. The shield
    // serves from the first window made, if it can load at all.
    if (shieldLink_.Hooked() && guardTimer_.HearsCreations() && events_.windowsHeard() == heardAtHook_) {
      quiet_.attachment = 2 * hook_;
      return &quiet_;
    }
    shieldSpoke_ = false;
    return nullptr;
  }
  report_.missed = word_.missed;
  if (2 * word_.attachment + 1 != report_.attachment || word_.published != report_.published) {
    report_.attachment = 2 * word_.attachment + 1;
    report_.published = word_.published;
    report_.controls.clear();
    for (const shield::WatchedControl& slot : word_.watched) {
      report_.controls.push_back({reinterpret_cast<HWND>(static_cast<UINT_PTR>(slot.control)),
                                  reinterpret_cast<HWND>(static_cast<UINT_PTR>(slot.im)), slot.claim, slot.held != 0});
    }
  }
  return &report_;
}

IgnoreWiring::IgnoreWiring(clientkit::ClientKit& kit, forms::Timer& watchTimer, forms::ListBox& ignoredNames,
                           TickWatch watch)
    : events_(kit, watchTimer) {
  watchTimer.SetOnTick([this, &kit, &ignoredNames, watch = std::move(watch)] {
    Watched(watch, [&] { protection::IgnoreTick(kit, ignoredNames, events_.Gather(kit.ClientFrame())); });
  });
}

}  // namespace wiring
