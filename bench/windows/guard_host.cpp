#include "guard_host.h"

#include <utility>

#include "protection/chance.h"

namespace bench {

GuardHost::GuardHost(clientkit::ClientKit& kit, TickWatch watch)
    : form(HiddenDesign("Guard bench")),
      list1(form, kListPlace, kListFont),
      timer1(form, 1, false, {}),
      guard(kit, timer1, {list1, list2}, protection::TimeOfDayDraw, std::move(watch)) {}

IgnoreHost::IgnoreHost(clientkit::ClientKit& kit, const std::vector<std::string>& names, GuardHost& beside,
                       TickWatch watchOfTicks)
    : form(HiddenDesign("Ignore bench")),
      list1(form, kListPlace, kListFont),
      timer1(form, 1, false, {}),
      watch(
          kit, timer1, list1, [&beside] { return beside.guard.ReadShield(); }, std::move(watchOfTicks)) {
  for (const std::string& name : names) list1.Append(name);
}

void IgnoreHost::Start() {
  timer1.SetEnabled(true);
  watch.Follow();
}

void IgnoreHost::Stop() {
  timer1.SetEnabled(false);
  watch.Follow();
}

}  // namespace bench
