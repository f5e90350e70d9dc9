// A short tour of the product for a person without a display of their own: the practice client
// signs on and joins a chat, the program is started, its windows are shown and it is switched on
// through them, three punts and one plain IM come in, and the chat transcript is printed. At each
// sight worth keeping the tour writes "screenshot NAME LEFT TOP WIDTH HEIGHT" and waits for a line
// on its standard input, so that whoever runs it can take the picture (scripts/run does); the
// names are those of the pictures in docs/.
#include <windows.h>

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "testing/harness.h"

namespace {

using namespace std::chrono_literals;

void Say(std::string_view bytes) {
  std::string line(bytes);
  line += '\n';
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// Chat lines are Windows-1252; a terminal reads UTF-8.
std::string Readable(std::string_view bytes) {
  std::wstring wide(bytes.size(), L'\0');
  wide.resize(MultiByteToWideChar(1252, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                                  static_cast<int>(wide.size())));
  std::string utf8(wide.size() * 3, '\0');
  utf8.resize(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                                  static_cast<int>(utf8.size()), nullptr, nullptr));
  return utf8;
}

RECT PlaceOf(HWND window) {
  RECT place{};
  GetWindowRect(window, &place);
  return place;
}

RECT PlaceAround(HWND one, HWND other) {
  const RECT onePlace = PlaceOf(one), otherPlace = PlaceOf(other);
  RECT both{};
  UnionRect(&both, &onePlace, &otherPlace);
  return both;
}

void LetPaint() { std::this_thread::sleep_for(500ms); }

void Screenshot(std::string_view name, const RECT& place) {
  Say("screenshot " + std::string(name) + ' ' + std::to_string(place.left) + ' ' + std::to_string(place.top) + ' ' +
      std::to_string(place.right - place.left) + ' ' + std::to_string(place.bottom - place.top));
  std::string taken;
  std::getline(std::cin, taken);
}

bool Fail(std::string_view what) {
  Say("tour: " + std::string(what));
  return false;
}

// The main window, its IM menu open and the IM Ignore window, before the guard is on; each
// closed again, so that the rest of the tour starts as if they had never been opened.
bool ShowProgramWindows(testkit::CobaltDoru& program, HWND main) {
  LetPaint();
  Screenshot("main-window", PlaceOf(main));

  program.ClickButton("Other");
  const HWND menu = testkit::WaitForTopLevel(program.processId(), "#32768");  // the pop-up menus' class
  if (menu == nullptr) return Fail("no IM menu");
  LetPaint();
  Screenshot("im-menu", PlaceAround(main, menu));
  testkit::PostKey(menu, VK_ESCAPE);
  if (!testkit::WaitUntil([&] { return !IsWindowVisible(menu); })) return Fail("the IM menu stayed open");

  if (!program.ChooseImMenuItem({"Ignore Bot"})) return Fail("no Ignore Bot in the IM menu");
  const HWND ignore = testkit::WaitForTopLevel(program.processId(), "", testkit::CobaltDoru::kIgnoreCaption);
  if (ignore == nullptr) return Fail("no IM Ignore window");
  LetPaint();
  Screenshot("ignore-window", PlaceOf(ignore));
  PostMessageA(ignore, WM_CLOSE, 0, 0);
  if (!testkit::WaitUntil([&] { return program.IgnoreWindow() == nullptr; }))
    return Fail("the IM Ignore window stayed");
  return true;
}

// The client's frame on the left, the program's window to its right, so that neither hides the other.
void SideBySide(HWND frame, HWND program) {
  SetWindowPos(frame, nullptr, 0, 0, 840, 720, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(program, nullptr, 860, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Tour() {
  testkit::ScriptedClient client;
  if (client.frame() == nullptr) return Fail(client.StartFailure());
  client.Do("signon Bob");
  client.Do("room open Lobby");

  testkit::CobaltDoru program;
  const HWND splash = program.WaitForSplash();
  if (splash == nullptr) return Fail("no splash");
  Screenshot("splash", PlaceOf(splash));
  if (!program.PassSplash()) return Fail("no notice after the splash");
  const HWND main = program.MainWindow();
  SideBySide(client.frame(), main);
  if (!ShowProgramWindows(program, main)) return false;

  const std::size_t startup = client.ChatLines().size();
  program.ClickButton("Activate");
  if (!client.WaitForEvents("chat-line", startup + 2)) return Fail("the guard was not announced");
  // One after the other, so that each retort follows its own banner in the transcript.
  std::size_t answered = startup + 2;
  for (const char* punt : {"example spaced Punter", "example chr13 Lamer", "example signature Kiddie"}) {
    client.Do(punt);
    if (!client.WaitForEvents("chat-line", answered += 2)) return Fail(std::string("no answer to ") + punt);
  }
  client.Do("example plain Friend");
  const std::vector<testkit::EventLine> opened = client.EventsOfKind("im-opened");
  // Below the chat room, so that the transcript stays in sight.
  SetWindowPos(reinterpret_cast<HWND>(opened.back().window), nullptr, 300, 380, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  testkit::WaitUntil([&] { return program.DeniedCount() == "3"; });
  LetPaint();

  Screenshot("tour-program", PlaceOf(main));
  Screenshot("tour-client", PlaceOf(client.frame()));
  Screenshot("tour-side-by-side", PlaceAround(main, client.frame()));

  Say("Chat transcript:");
  for (const std::string& line : client.ChatLines()) Say("  " + Readable(line));
  Say("Denied: " + program.DeniedCount());
  return true;
}

}  // namespace

int main() { return Tour() ? 0 : 1; }
