// While a control is dark its window region is the empty one, so that nothing it draws, through
// GetDC or otherwise, shows; its own region is kept and given back.
#include <utility>

#include "shield_internal.h"

namespace shield::internal {

// The record's state is set before each call that sends the control messages.
void Darken(HWND window) noexcept {
  Shielded* record = RecordOf(window);
  if (record == nullptr) return;
  HRGN own = CreateRectRgn(0, 0, 0, 0);
  if (own != nullptr && GetWindowRgn(window, own) == ERROR) {
    DeleteObject(own);
    own = nullptr;
  }
  HRGN empty = CreateRectRgn(0, 0, 0, 0);
  if (empty == nullptr) {
    if (own != nullptr) DeleteObject(own);
    return;
  }
  record->ownRegion = own;
  if (SetWindowRgn(window, empty, FALSE) == 0) DeleteObject(empty);
}

// The region is still the empty one the shield gave, or the client has set its own since: then its
// latest stands, and the one kept is dropped. (A client that sets the empty one itself gets its
// earlier region back: the two cannot be told apart.)
void Lighten(HWND window, Shielded& record) noexcept {
  HRGN own = std::exchange(record.ownRegion, nullptr);
  HRGN now = CreateRectRgn(0, 0, 0, 0);
  const bool stillOurs = now != nullptr && GetWindowRgn(window, now) == NULLREGION;
  if (now != nullptr) DeleteObject(now);
  if (!stillOurs) {
    if (own != nullptr) DeleteObject(own);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    return;
  }
  if (SetWindowRgn(window, own, TRUE) == 0 && own != nullptr) DeleteObject(own);
}

}  // namespace shield::internal
