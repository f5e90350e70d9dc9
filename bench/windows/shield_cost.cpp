// What the shield costs inside the client, beside the same figures without it, in one run: this
// process plays the client (an "AOL Frame25" with IM windows whose text controls are plain
// windows that paint the start of their text), and a second process of this exe is the program's
// side, shield_link itself. Prints medians in microseconds and asserts nothing.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testing/program_side.h"

using namespace std::chrono_literals;
using testkit::Program;
using testkit::Pump;

namespace {

constexpr int kMessages = 100000;
constexpr int kTextChanges = 200;
constexpr int kCreations = 1000;
constexpr int kPaints = 2000;
constexpr int kKeys = 1000;
constexpr std::size_t kBigText = 1 << 20;
constexpr std::size_t kMediumText = 10 * 1024;

double Microseconds(LONGLONG ticks) {
  static const LONGLONG frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  return static_cast<double>(ticks) * 1e6 / static_cast<double>(frequency);
}

LONGLONG Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// The median of count timings of step, each taken on its own, with after run untimed after each.
double Median(int count, const std::function<void()>& step, const std::function<void()>& after = {}) {
  std::vector<LONGLONG> times(static_cast<std::size_t>(count));
  for (LONGLONG& time : times) {
    const LONGLONG start = Now();
    step();
    time = Now() - start;
    if (after) after();
  }
  std::nth_element(times.begin(), times.begin() + count / 2, times.end());
  return Microseconds(times[static_cast<std::size_t>(count / 2)]);
}

// A subclass of the client's own over the control, which passes everything on.
WNDPROC below[2] = {};
LRESULT CALLBACK ForeignFirst(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(below[0], window, message, wParam, lParam);
}
LRESULT CALLBACK ForeignSecond(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(below[1], window, message, wParam, lParam);
}

void SubclassOver(HWND window, int which) {
  below[which] = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(which == 0 ? &ForeignFirst : &ForeignSecond)));
}

// The text control's own procedure: it paints the start of its text, as a control shows its first
// lines, and counts the paints that reach it.
int paintsOfTexts = 0;
LRESULT CALLBACK TextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcA(window, message, wParam, lParam);
  ++paintsOfTexts;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  char start[256];
  const int length = GetWindowTextA(window, start, sizeof start);
  RECT area;
  GetClientRect(window, &area);
  DrawTextA(dc, start, length, &area, DT_WORDBREAK | DT_NOPREFIX);
  EndPaint(window, &paint);
  return 0;
}

// A control whose every answer to WM_GETTEXT takes 200 ms, painted as the others.
constexpr auto kSlowAnswer = 200ms;
constexpr int kSlowPaints = 5;
LRESULT CALLBACK SlowTextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETTEXT) std::this_thread::sleep_for(kSlowAnswer);
  if (message != WM_PAINT) return DefWindowProcA(window, message, wParam, lParam);
  // Its own paint reads the text it keeps, not through WM_GETTEXT.
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  wchar_t start[256];
  const int length = InternalGetWindowText(window, start, 256);
  RECT area;
  GetClientRect(window, &area);
  DrawTextW(dc, start, length, &area, DT_WORDBREAK | DT_NOPREFIX);
  EndPaint(window, &paint);
  return 0;
}

// The client's frame with its MDI area, and beside it a frame of another class, as alike as can
// be, whose controls the shield never takes (it takes those of the client's frame, already open
// ones too): the controls without the shield.
class Client {
 public:
  Client() {
    for (const auto& [name, procedure] :
         {std::pair{"AOL Frame25", &DefWindowProcA}, std::pair{"Unshielded Frame", &DefWindowProcA},
          std::pair{"AOL Child", &DefMDIChildProcA}, std::pair{"RICHCNTL", &TextProc},
          std::pair{"RICHCNTL Slow", &SlowTextProc}}) {
      WNDCLASSA windowClass{};
      windowClass.lpfnWndProc = procedure;
      windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
      windowClass.lpszClassName = name;
      RegisterClassA(&windowClass);
    }
    frame = CreateWindowExA(0, "AOL Frame25", "America  Online", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                            nullptr, nullptr, nullptr, nullptr);
    areas_[0] = AreaOf(frame);
    areas_[1] = AreaOf(CreateWindowExA(0, "Unshielded Frame", "America  Online", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 640,
                                       0, 640, 480, nullptr, nullptr, nullptr, nullptr));
  }

  HWND OpenIm(bool shielded = true) {
    return CreateWindowExA(WS_EX_MDICHILD, "AOL Child", ">Instant Message From: Bob",
                           WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, areas_[shielded ? 0 : 1],
                           nullptr, nullptr, nullptr);
  }
  static HWND AddText(HWND im, const char* text) {
    return CreateWindowExA(0, "RICHCNTL", text, WS_CHILD | WS_VISIBLE, 8, 8, 300, 200, im, nullptr, nullptr, nullptr);
  }
  HWND ImText(const char* text, bool shielded = true) { return AddText(OpenIm(shielded), text); }
  HWND SlowImText(bool shielded) {
    return CreateWindowExA(0, "RICHCNTL Slow", "Bob: hello", WS_CHILD | WS_VISIBLE, 8, 8, 300, 200, OpenIm(shielded),
                           nullptr, nullptr, nullptr);
  }

  HWND frame = nullptr;

 private:
  static HWND AreaOf(HWND frame) {
    CLIENTCREATESTRUCT mdi{nullptr, 50000};
    return CreateWindowExA(0, "MDIClient", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 600, 440, frame,
                           nullptr, nullptr, &mdi);
  }

  HWND areas_[2] = {};
};

struct MessageCost {
  double null = 0;
  double length = 0;
};

// A message's cost is below the counter's resolution: the messages are timed in batches, and the
// median batch divided by its size.
constexpr int kBatch = 100;

double PerMessage(HWND control, UINT message) {
  return Median(kMessages / kBatch,
                [&] {
                  for (int i = 0; i < kBatch; ++i) SendMessageA(control, message, 0, 0);
                }) /
         kBatch;
}

MessageCost MessagesTo(HWND control) { return {PerMessage(control, WM_NULL), PerMessage(control, WM_GETTEXTLENGTH)}; }

// Harmless texts of the length given (no space, no pattern), set in turn so that each is a change.
double TextChanges(HWND control, std::size_t length) {
  const std::string texts[2] = {"Bob: " + std::string(length, 'a'), "Bob: " + std::string(length, 'b')};
  int turn = 0;
  return Median(kTextChanges, [&] { SetWindowTextA(control, texts[turn++ % 2].c_str()); });
}

double Creations(Client& client) {
  const HWND im = client.OpenIm();
  const double median = Median(kCreations, [&] { DestroyWindow(Client::AddText(im, "Bob: hello")); });
  DestroyWindow(im);
  return median;
}

// Harmless controls of a short text and of a long one.
struct Harmless {
  HWND shortText = nullptr;
  HWND longText = nullptr;
};

Harmless HarmlessTexts(Client& client, bool shielded) {
  Harmless controls{client.ImText("Bob: hello", shielded), client.ImText("Bob: hello", shielded)};
  SetWindowTextA(controls.longText, ("Bob: " + std::string(kBigText, 'a')).c_str());
  return controls;
}

// Whatever a step left to be painted or posted, done before the step ends.
void Settle(HWND control) {
  RedrawWindow(GetParent(control), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// One paint, as the window manager has a control painted when part of it shows again.
double Paint(HWND control, int count = kPaints) {
  Settle(control);
  return Median(count, [&] {
    InvalidateRect(control, nullptr, TRUE);
    UpdateWindow(control);
  });
}

// One arrow key pressed and let go; then, untimed, whatever the key left the client to paint, counted.
struct KeyCost {
  double micros = 0;
  double paints = 0;  // reaching the control's own procedure, per key
};

KeyCost ArrowKey(HWND control) {
  Settle(control);
  const int paintsBefore = paintsOfTexts;
  const double micros = Median(
      kKeys,
      [&] {
        SendMessageA(control, WM_KEYDOWN, VK_RIGHT, 1);
        SendMessageA(control, WM_KEYUP, VK_RIGHT, static_cast<LPARAM>(0xC0000001u));
      },
      [&] { Settle(control); });
  return {micros, static_cast<double>(paintsOfTexts - paintsBefore) / kKeys};
}

struct PaintAndKey {
  double paint[2] = {};
  KeyCost key[2] = {};
};

PaintAndKey PaintsAndKeys(const Harmless& controls) {
  return {{Paint(controls.shortText), Paint(controls.longText)},
          {ArrowKey(controls.shortText), ArrowKey(controls.longText)}};
}

void PrintPaintsAndKeys(const char* what, const PaintAndKey& cost) {
  std::printf("  %-30s %10.2f %10.2f %10.2f %10.2f %8.2f %8.2f\n", what, cost.paint[0], cost.paint[1],
              cost.key[0].micros, cost.key[1].micros, cost.key[0].paints, cost.key[1].paints);
}

void PrintMessages(const char* what, const MessageCost& cost) {
  std::printf("  %-44s %10.3f %18.3f\n", what, cost.null, cost.length);
}

}  // namespace

// The client's thread's own time, user and kernel, while nothing arrives for a span: what the
// shield's timers cost an idle client (the hearing check walks every record it keeps).
constexpr int kIdleIms = 500;
constexpr auto kIdleSpan = 3s;

double ThreadMs() {
  FILETIME creation, exit, kernel, user;
  GetThreadTimes(GetCurrentThread(), &creation, &exit, &kernel, &user);
  const auto hundredNs = [](const FILETIME& t) {
    return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return (hundredNs(kernel) + hundredNs(user)) / 10000.0;
}

// Milliseconds of the thread's time per second of idling, with many IMs open, closed after.
double IdleWithImsOpen(Client& client, bool shielded) {
  std::vector<HWND> ims;
  for (int i = 0; i < kIdleIms; ++i) ims.push_back(GetParent(client.ImText("Bob: hello", shielded)));
  Pump(500ms);
  const double before = ThreadMs();
  Pump(kIdleSpan);
  const double spent = ThreadMs() - before;
  for (const HWND im : ims) DestroyWindow(im);
  Pump(100ms);
  return spent / std::chrono::duration<double>(kIdleSpan).count();
}

int main(int argc, char** argv) {
  if (testkit::IsProgramSide(argc, argv)) return testkit::RunProgramSide(argv);
  Client client;
  // In the other frame: no shield, however long they stay open.
  const HWND plain = client.ImText("Bob: hello", false);
  const HWND plainUnder = client.ImText("Bob: hello", false);
  SubclassOver(plainUnder, 0);
  const double createdUnhooked = Creations(client);
  const Harmless plainTexts = HarmlessTexts(client, false);
  const HWND plainMedium = client.ImText(("Bob: " + std::string(kMediumText, 'a')).c_str(), false);
  const HWND plainSlow = client.SlowImText(false);
  const double idlePlain = IdleWithImsOpen(client, false);

  Program program(client.frame);
  if (!program.started()) {
    std::fprintf(stderr, "the program's side did not start\n");
    return 1;
  }
  Pump(50ms);
  const double idleShielded = IdleWithImsOpen(client, true);
  const HWND harmless = client.ImText("Bob: hello");
  const HWND held = client.ImText("Bob: hello there");
  const HWND releasedUnder = client.ImText("Bob: hello");
  SubclassOver(releasedUnder, 1);
  const Harmless shieldedTexts = HarmlessTexts(client, true);
  const HWND shieldedMedium = client.ImText(("Bob: " + std::string(kMediumText, 'a')).c_str());
  const HWND shieldedSlow = client.SlowImText(true);
  Pump(50ms);

  const MessageCost plainCost = MessagesTo(plain);
  const MessageCost harmlessCost = MessagesTo(harmless);
  const MessageCost heldCost = MessagesTo(held);
  const double changesPlain[2] = {TextChanges(plain, 100), TextChanges(plain, 100 * 1024)};
  const double changesShielded[2] = {TextChanges(harmless, 100), TextChanges(harmless, 100 * 1024)};
  const PaintAndKey plainPaints = PaintsAndKeys(plainTexts);
  const PaintAndKey shieldedPaints = PaintsAndKeys(shieldedTexts);
  const double mediumPaints[2] = {Paint(plainMedium), Paint(shieldedMedium)};
  const double slowPaints[2] = {Paint(plainSlow, kSlowPaints), Paint(shieldedSlow, kSlowPaints)};

  // Deactivated: the control under the client's subclass is released at its next message.
  program.Do(testkit::kDeactivate);
  Pump(100ms);
  SendMessageA(releasedUnder, WM_NULL, 0, 0);
  const MessageCost plainUnderCost = MessagesTo(plainUnder);
  const MessageCost releasedCost = MessagesTo(releasedUnder);

  // Killed while guarding: Wine goes on calling its hook for every window the client makes.
  program.Do(testkit::kActivate);
  program.Kill();
  Pump(100ms);
  const double createdGone = Creations(client);

  std::printf("per message, sent on the control's own thread (%d each, median of batches of %d, us)\n", kMessages,
              kBatch);
  std::printf("  %-44s %10s %18s\n", "", "WM_NULL", "WM_GETTEXTLENGTH");
  PrintMessages("no shield", plainCost);
  PrintMessages("shielded, harmless", harmlessCost);
  PrintMessages("shielded, held", heldCost);
  PrintMessages("no shield, under the client's subclass", plainUnderCost);
  PrintMessages("released, under the client's subclass", releasedCost);
  std::printf(
      "harmless against no shield: %.2fx, %.2fx (goal: at most 2x); released against no shield: "
      "%.2fx, %.2fx (goal: the same)\n",
      harmlessCost.null / plainCost.null, harmlessCost.length / plainCost.length,
      releasedCost.null / plainUnderCost.null, releasedCost.length / plainUnderCost.length);
  std::printf("per text change by WM_SETTEXT, a harmless text (median of %d, us)\n", kTextChanges);
  std::printf("  %-44s %10s %18s\n", "", "100 B", "100 KiB");
  std::printf("  %-44s %10.2f %18.2f\n", "no shield", changesPlain[0], changesPlain[1]);
  std::printf("  %-44s %10.2f %18.2f\n", "shielded", changesShielded[0], changesShielded[1]);
  std::printf(
      "per paint of a harmless text control (invalidated and painted at once; median of %d) and per arrow key "
      "(down and up; median of %d), us; and the paints per key it left the client to do\n",
      kPaints, kKeys);
  std::printf("  %-30s %10s %10s %10s %10s %8s %8s\n", "", "paint 10 B", "paint 1 MiB", "key 10 B", "key 1 MiB",
              "paints", "paints");
  PrintPaintsAndKeys("no shield", plainPaints);
  PrintPaintsAndKeys("shielded, harmless", shieldedPaints);
  std::printf("shielded against no shield: paint %.2fx, %.2fx; key %.2fx, %.2fx (goal: at most 2x)\n",
              shieldedPaints.paint[0] / plainPaints.paint[0], shieldedPaints.paint[1] / plainPaints.paint[1],
              shieldedPaints.key[0].micros / plainPaints.key[0].micros,
              shieldedPaints.key[1].micros / plainPaints.key[1].micros);
  std::printf(
      "per paint of a harmless 10 KiB text (median of %d, us): no shield %.2f, shielded %.2f: %.2fx (goal: at "
      "most 1.5x)\n",
      kPaints, mediumPaints[0], mediumPaints[1], mediumPaints[1] / mediumPaints[0]);
  std::printf(
      "per paint of a control whose WM_GETTEXT takes %lld ms (median of %d, ms): no shield %.1f, shielded %.1f\n",
      static_cast<long long>(kSlowAnswer.count()), kSlowPaints, slowPaints[0] / 1000, slowPaints[1] / 1000);
  std::printf("the client's thread idling with %d IMs open (ms of its time per s): no shield %.1f, shielded %.1f\n",
              kIdleIms, idlePlain, idleShielded);
  std::printf("per IM text control made and destroyed (median of %d, us)\n", kCreations);
  std::printf("  %-44s %10.2f\n", "no hook", createdUnhooked);
  std::printf("  %-44s %10.2f\n", "the program gone, its hook still called", createdGone);
  return 0;
}
