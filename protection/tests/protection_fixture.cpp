#include "protection_fixture.h"

#include <stdexcept>

#include "protection/settings.h"
#include "testing/expected_texts.h"

namespace protection {

RandomDraw Choosing(int n, int k) {
  return [=] { return (n - 0.5) / k; };
}

std::string RetortTo(const std::string& sender) { return testkit::kPrefix + sender + ", Error Punt?  Whats that."; }

void GuardTick(clientkit::ClientKit& kit, DeniedList denied, const RandomDraw& draw) {
  TickAgenda none(TickAgenda::First::Held);
  GuardTick(kit, denied, draw, none);
}

void IgnoreTick(clientkit::ClientKit& kit, forms::ListBox& ignoredNames) {
  IgnoreWatch none;
  IgnoreTick(kit, ignoredNames, none);
}

void SteppingWindowSystem::ActAfter(std::size_t call, std::function<void()> action) {
  calls_ = 0;
  actAfter_ = call;
  action_ = std::move(action);
}

void SteppingWindowSystem::AfterWindowCall() {
  if (++calls_ == actAfter_ && action_) std::exchange(action_, nullptr)();
}

void SteppingWindowSystem::PumpPendingMessages() {
  ForwardingWindowSystem::PumpPendingMessages();
  if (insidePumps.empty()) return;
  const std::function<void()> handler = std::move(insidePumps.front());
  insidePumps.pop_front();
  handler();
}

HWND FailingWindowSystem::FindWindowA(LPCSTR className, LPCSTR title) {
  if (failScreenNameRead && title != nullptr) throw std::runtime_error("screen name unreadable");
  return ForwardingWindowSystem::FindWindowA(className, title);
}
BOOL FailingWindowSystem::ShowWindow(HWND window, int command) {
  if (window != nullptr && window == failShowOf) throw std::runtime_error("show failed");
  return ForwardingWindowSystem::ShowWindow(window, command);
}
BOOL FailingWindowSystem::ShowWindowAsync(HWND window, int command) {
  if (window != nullptr && window == failShowOf) throw std::runtime_error("show failed");
  return ForwardingWindowSystem::ShowWindowAsync(window, command);
}
LRESULT FailingWindowSystem::SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT && !failLine.empty() && failLine == reinterpret_cast<const char*>(lParam))
    throw std::runtime_error("line not set");
  if (window != nullptr && window == failTextOf && (message == WM_GETTEXT || message == WM_GETTEXTLENGTH))
    throw std::runtime_error("text unreadable");
  return ForwardingWindowSystem::SendMessageA(window, message, wParam, lParam);
}

void ProtectionFixture::Adverts(int ticks, const RandomDraw& draw) {
  for (int i = 0; i < ticks; ++i) Advert(draw);
}

Lines ProtectionFixture::Items(const forms::ListBox& list) {
  Lines items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list.Item(i));
  return items;
}

std::vector<practice::ClientEvent> ProtectionFixture::ActedOn() const {
  std::vector<practice::ClientEvent> events = client.Events();
  std::erase_if(events, [](const practice::ClientEvent& event) { return event.kind == practice::kTextPainted; });
  return events;
}

Lines ProtectionFixture::KindsFor(HWND window, const std::string& caption) const {
  Lines kinds;
  for (const practice::ClientEvent& event : ActedOn())
    if (event.window == window || event.detail == caption) kinds.push_back(event.kind);
  return kinds;
}

ProtectionTest::ProtectionTest() { forms::SetApplicationTitle(ApplicationTitle); }

}  // namespace protection
