#include "testing/cobalt_doru.h"

#include <algorithm>

#include "testing/foreign_windows.h"
#include "testing/menu_walker.h"
#include "testing/window_tools.h"

namespace testkit {

namespace {

struct ImMenuEntry {
  std::string_view caption;
  std::vector<std::string_view> submenu;
};

// The IM menu's items in their order; its separators do not count for the keys.
const std::vector<ImMenuEntry>& ImMenu() {
  static const std::vector<ImMenuEntry> menu = {
      {"Ignore Bot", {}}, {"Idle Bot", {}}, {"Upchat", {"On", "Off"}}, {"IMs", {"On", "Off"}}};
  return menu;
}

// The keys that choose the item: a menu opened by the mouse has nothing selected, a submenu
// opened by the keys has its first item.
std::optional<std::vector<WPARAM>> ImMenuKeys(const std::vector<std::string>& captions) {
  if (captions.empty() || captions.size() > 2) return std::nullopt;
  const auto& menu = ImMenu();
  const auto entry = std::ranges::find(menu, captions[0], &ImMenuEntry::caption);
  const bool wantsSubmenuItem = captions.size() == 2;
  if (entry == menu.end() || entry->submenu.empty() == wantsSubmenuItem) return std::nullopt;
  std::vector<WPARAM> keys(entry - menu.begin() + 1, VK_DOWN);
  if (captions.size() == 2) {
    const auto item = std::ranges::find(entry->submenu, captions[1]);
    if (item == entry->submenu.end()) return std::nullopt;
    keys.push_back(VK_RIGHT);
    keys.insert(keys.end(), item - entry->submenu.begin(), VK_DOWN);
  }
  keys.push_back(VK_RETURN);
  return keys;
}

}  // namespace

CobaltDoru::CobaltDoru(const std::string& exe) : process_(CommandLineOf(exe), {}) {}

CobaltDoru::~CobaltDoru() { process_.Terminate(); }

HWND CobaltDoru::WaitForSplash() const { return WaitForTopLevel(processId(), "", kSplashCaption); }

std::optional<Box> CobaltDoru::PassSplash() {
  const HWND splash = WaitForSplash();
  HWND picture = nullptr;
  // A click that lands before the picture is there goes nowhere.
  if (!WaitUntil([&] { return IsShown(picture = GetWindow(splash, GW_CHILD)); })) return std::nullopt;
  Click(picture);
  std::optional<Box> notice = AnswerNextBox({.processId = processId()});
  WaitUntil([&] { return MainWindow() != nullptr; });
  return notice;
}

HWND CobaltDoru::MainWindow() const { return FindTopLevel(processId(), "", kMainCaption); }

HWND CobaltDoru::Control(HWND window, std::string_view caption) const { return FindDescendant(window, caption); }

void CobaltDoru::ClickButton(std::string_view caption) { Click(Control(MainWindow(), caption)); }

std::string CobaltDoru::GuardButtonCaption() const {
  for (const char* caption : {"Activate", "Deactivate"}) {
    if (Control(MainWindow(), caption) != nullptr) return caption;
  }
  return {};
}

HWND CobaltDoru::MainWindowPart(std::string_view besideCaption, std::string_view className) const {
  const HWND label = Control(MainWindow(), besideCaption);
  if (label == nullptr) return nullptr;
  for (HWND sibling = GetWindow(GetParent(label), GW_CHILD); sibling != nullptr;
       sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    if (sibling != label && (className.empty() || IsOfClass(sibling, className))) return sibling;
  }
  return nullptr;
}

std::vector<std::string> CobaltDoru::DeniedNames() const {
  return ListBoxItems(MainWindowPart("People Denied Today", "ListBox"));
}

std::string CobaltDoru::DeniedCount() const { return WindowText(MainWindowPart("Denied:", "")); }

bool CobaltDoru::ChooseImMenuItem(const std::vector<std::string>& captions) {
  const std::optional<std::vector<WPARAM>> keys = ImMenuKeys(captions);
  if (!keys) return false;
  ClickButton("Other");
  return PressKeysInMenu(processId(), *keys).has_value();
}

HWND CobaltDoru::IgnoreWindow() const { return FindTopLevel(processId(), "", kIgnoreCaption); }

// The next name waits for this one: the character of a posted Enter key joins the queue behind
// whatever was posted after the key.
bool CobaltDoru::AddIgnoreName(std::string_view name) {
  const HWND box = FirstDescendantOfClass(IgnoreWindow(), "Edit");
  const std::size_t before = IgnoreNames().size();
  Type(box, name);
  PressEnter(box);
  return WaitUntil([&] { return IgnoreNames().size() > before; });
}

std::vector<std::string> CobaltDoru::IgnoreNames() const {
  return ListBoxItems(FirstDescendantOfClass(IgnoreWindow(), "ListBox"));
}

}  // namespace testkit
