#include "guard_host.h"

#include <thread>
#include <utility>

#include "chance.h"
#include "ignore_list.h"
#include "punt_guard.h"

namespace bench {

namespace {

const forms::Font kListFont{"Arial", 8.25};
constexpr forms::Rect kListPlace{120, 120, 1695, 450};

forms::FormDesign HiddenDesign(const char* caption) {
  return {.caption = caption, .clientWidth = 2000, .clientHeight = 1000, .taskbarButton = false};
}

std::function<void()> Watched(TickWatch watch, std::function<void()> tick) {
  return [watch = std::move(watch), tick = std::move(tick)] {
    if (watch.before) watch.before();
    tick();
    if (watch.after) watch.after();
  };
}

std::chrono::microseconds FromFileTime(const FILETIME& time) {
  const ULARGE_INTEGER ticks{{time.dwLowDateTime, time.dwHighDateTime}};
  return std::chrono::microseconds(ticks.QuadPart / 10);  // counted in 100 ns
}

}  // namespace

GuardHost::GuardHost(clientkit::ClientKit& kit, TickWatch watch)
    : form(HiddenDesign("Guard bench")),
      list1(form, kListPlace, kListFont),
      timer1(form, 1, false, Watched(std::move(watch), [this, &kit] {
               protection::GuardTick(kit, {list1, list2}, protection::TimeOfDayDraw);
             })) {}

IgnoreHost::IgnoreHost(clientkit::ClientKit& kit, const std::vector<std::string>& names, TickWatch watch)
    : form(HiddenDesign("Ignore bench")),
      list1(form, kListPlace, kListFont),
      timer1(form, 1, false, Watched(std::move(watch), [this, &kit] { protection::IgnoreTick(kit, list1); })) {
  for (const std::string& name : names) list1.Append(name);
}

void RunMessageLoopDuring(const std::function<void()>& work) {
  const DWORD uiThread = GetCurrentThreadId();
  std::thread worker([&] {
    work();
    PostThreadMessageA(uiThread, WM_QUIT, 0, 0);
  });
  forms::RunMessageLoop();
  worker.join();
}

void RunMessageLoopFor(std::chrono::milliseconds span) {
  RunMessageLoopDuring([span] { std::this_thread::sleep_for(span); });
}

std::chrono::microseconds ProcessCpuTime() {
  FILETIME creation{}, exit{}, kernel{}, user{};
  GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
  return FromFileTime(kernel) + FromFileTime(user);
}

}  // namespace bench
