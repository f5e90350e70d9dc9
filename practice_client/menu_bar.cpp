/*
 * Builds the client's main menu from a nested table of entries and hands it back as a Win32 menu
 * handle. BuildMenuBar holds the table and BuildMenu walks it, calling itself for an entry that
 * has a submenu. In the texts, & marks the access key and the part after \t is drawn as the
 * shortcut column; it registers no key. Nothing here attaches the menu to a window.
 */
#include "menu_bar.h"

#include <vector>

namespace practice::detail {
namespace {

struct MenuEntry {
  const char* text;  // nullptr: a separator
  UINT id;
  // When this has entries, id is ignored and the entry opens a popup.
  std::vector<MenuEntry> submenu;
};

// Appends the entries in table order and returns the same handle, so that a popup can be built
// inside the call that attaches it. Appending gives the popup to its parent, which destroys it
// along with itself.
HMENU BuildMenu(HMENU menu, const std::vector<MenuEntry>& entries) {
  for (const MenuEntry& entry : entries) {
    // Tested first: a separator has no text to pass on.
    if (!entry.text)
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    else if (!entry.submenu.empty())
      AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(BuildMenu(CreatePopupMenu(), entry.submenu)), entry.text);
    else
      AppendMenuA(menu, MF_STRING, entry.id, entry.text);
  }
  return menu;
}

}  // namespace

HMENU BuildMenuBar() {
  // Copied into the table wherever a dividing line belongs.
  const MenuEntry separator{nullptr, 0, {}};
  return BuildMenu(
      CreateMenu(),
      {
          {"&File",
           0,
           {{"&New\tCtrl+N", 1001, {}},
            {"&Open...\tCtrl+O", 1002, {}},
            {"&Save\tCtrl+S", 1003, {}},
            {"Save &As...", 1004, {}},
            separator,
            {"&Print...", 1005, {}},
            {"Print Set&up...", 1006, {}},
            separator,
            {"E&xit", 1007, {}}}},
          {"&Edit",
           0,
           {{"&Undo\tCtrl+Z", 1101, {}},
            separator,
            {"Cu&t\tCtrl+X", 1102, {}},
            {"&Copy\tCtrl+C", 1103, {}},
            {"&Paste\tCtrl+V", 1104, {}},
            {"Select &All", 1105, {}}}},
          {"&Go To",
           0,
           {{"&Keyword...\tCtrl+K", 1201, {}},
            {"&Lobby\tCtrl+L", 1202, {}},
            {"&Favorite Places", 0, {{"&Edit Favorite Places...", 1211, {}}, {"America Online &Store", 1212, {}}}},
            separator,
            {"&Edit Go To Menu", 1203, {}}}},
          {"&Mail",
           0,
           {{"&Compose Mail\tCtrl+M", 1301, {}},
            {"&Read New Mail\tCtrl+R", 1302, {}},
            {"Check Mail You've &Read", 1303, {}},
            {"Check Mail You've &Sent", 1304, {}},
            separator,
            {"&Personal Filing Cabinet", 1305, {}}}},
          {"&Members",
           0,
           {{"&Member Directory", 1501, {}},
            {"Get a Member's &Profile\tCtrl+G", 1502, {}},
            {"&Send an Instant Message\tCtrl+I", kSendImCommand, {}},
            {"&Buddy List", 1504, {}},
            separator,
            {"My &AOL", 0, {{"Set Up &Screen Names", 1511, {}}, {"&Passwords", 1512, {}}}},
            {"Pr&eferences...", 1505, {}}}},
          {"&Window",
           0,
           {{"&Cascade", 1601, {}},
            {"&Tile", 1602, {}},
            {"&Arrange Icons", 1603, {}},
            {"Close &All", 1604, {}},
            separator,
            {"&Remember Window Size and Position", 1605, {}}}},
          {"&Help", 0, {{"&Contents", 1701, {}}, {"&About America Online...", 1702, {}}}},
      });
}

}  // namespace practice::detail
