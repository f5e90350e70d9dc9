// The records of the windows the shield has subclassed, and the claims the section shows them by.
#include "shield_internal.h"

namespace shield::internal {
namespace {

Table table;
std::atomic<LONG> claims{0};

}  // namespace

Table& Records() noexcept { return table; }

Shielded* RecordOf(HWND window) noexcept { return table.Find(window); }

LONG NewClaim() noexcept {
  LONG claim = claims.fetch_add(1) + 1;
  while (claim == 0) claim = claims.fetch_add(1) + 1;
  return claim;
}

}  // namespace shield::internal
