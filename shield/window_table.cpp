// The records of the windows the shield has subclassed, and the claims the section shows them by.
#include "shield_internal.h"

namespace shield::internal {
namespace {

TextTable texts;
ImTable ims;
std::atomic<LONG> claims{0};

}  // namespace

TextTable& TextRecords() noexcept { return texts; }

Shielded* RecordAt(std::size_t index, HWND& window) noexcept {
  const std::size_t at = index % kRecords;
  return at < TextTable::kSize ? texts.At(at, window) : ims.At(at - TextTable::kSize, window);
}

Shielded* RecordOf(HWND window) noexcept {
  Shielded* text = texts.Find(window);
  return text != nullptr ? text : ims.Find(window);
}

Shielded* ClaimRecord(HWND window, bool im) noexcept {
  Shielded* record = im ? ims.Claim(window) : texts.Claim(window);
  if (record != nullptr) record->im = im;
  return record;
}

void FreeRecord(Shielded& record) noexcept {
  if (record.im) {
    ims.Free(record);
  } else {
    texts.Free(record);
  }
}

LONG NewClaim() noexcept {
  LONG claim = claims.fetch_add(1) + 1;
  while (claim == 0) claim = claims.fetch_add(1) + 1;
  return claim;
}

}  // namespace shield::internal
