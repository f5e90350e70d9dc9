// Pop-up menus: built once from their items, opened at the mouse pointer, the chosen item's
// handler run after the menu has closed.
#include <stdexcept>

#include "forms_internal.h"

namespace forms {
namespace {

constexpr char kSeparatorCaption[] = "-";

std::string ItemCaption(HMENU menu, int position) {
  char caption[256] = {};
  GetMenuStringA(menu, static_cast<UINT>(position), caption, sizeof caption, MF_BYPOSITION);
  return caption;
}

UINT ItemId(HMENU menu, int position) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID;
  GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info);
  return info.wID;
}

}  // namespace

struct Menu::State {
  HWND owner = nullptr;
  HMENU root = nullptr;
  std::vector<std::function<void()>> handlers;  // by command id less one

  // Every entry, submenu openers too, gets a command id of its own, so that any can be found again.
  void AppendItems(HMENU menu, std::vector<Item>& items) {
    for (Item& item : items) {
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_ID;
      handlers.push_back(std::move(item.onClick));
      info.wID = static_cast<UINT>(handlers.size());
      if (item.caption == kSeparatorCaption) {
        info.fType = MFT_SEPARATOR;
      } else {
        info.fMask |= MIIM_STRING | MIIM_STATE;
        info.fType = MFT_STRING;
        info.dwTypeData = item.caption.data();
        info.fState = item.checked ? MFS_CHECKED : MFS_UNCHECKED;
        if (!item.submenu.empty()) {
          info.fMask |= MIIM_SUBMENU;
          info.hSubMenu = CreatePopupMenu();
          AppendItems(info.hSubMenu, item.submenu);
        }
      }
      InsertMenuItemA(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info);
    }
  }
};

bool Menu::ItemRef::Checked() const { return (GetMenuState(menu_, id_, MF_BYCOMMAND) & MF_CHECKED) != 0; }

void Menu::ItemRef::SetChecked(bool checked) {
  CheckMenuItem(menu_, id_, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

Menu::Menu(Form& owner, std::vector<Item> items) : state_(std::make_unique<State>()) {
  state_->owner = owner.handle();
  state_->root = CreatePopupMenu();
  state_->AppendItems(state_->root, items);
}

Menu::~Menu() { DestroyMenu(state_->root); }

Menu::ItemRef Menu::Find(const std::vector<std::string>& path) const {
  HMENU menu = state_->root;
  for (size_t step = 0; step < path.size(); ++step) {
    int position = 0;
    const int count = GetMenuItemCount(menu);
    while (position < count && ItemCaption(menu, position) != path[step]) ++position;
    if (position == count) throw std::invalid_argument("no menu item \"" + path[step] + "\"");
    if (step + 1 == path.size()) return ItemRef(menu, ItemId(menu, position));
    menu = GetSubMenu(menu, position);
    if (menu == nullptr) throw std::invalid_argument("menu item \"" + path[step] + "\" opens no submenu");
  }
  throw std::invalid_argument("empty menu path");
}

void Menu::PopUp() {
  POINT pointer{};
  GetCursorPos(&pointer);
  const HWND active = GetActiveWindow();
  // The platform's rule for pop-up menus: the owner is made the foreground window first, or a click
  // outside the menu does not close it; and a message posted to it afterwards, so that the next
  // pop-up opens again at once.
  SetForegroundWindow(state_->owner);
  // The chosen item comes back as the result, so nothing is posted to the owner, which is never shown.
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(state_->root, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
                     pointer.x, pointer.y, 0, state_->owner, nullptr));
  PostMessageA(state_->owner, WM_NULL, 0, 0);
  // The owner is never shown: the window the menu was opened from is active again.
  if (active != nullptr && IsWindowVisible(active)) SetForegroundWindow(active);
  if (chosen >= 1 && chosen <= state_->handlers.size()) RunEventHandler(state_->handlers[chosen - 1]);
}

HMENU Menu::handle() const { return state_->root; }

}  // namespace forms
