// What the shield costs inside the client, beside the same figures without it, in one run: this
// process plays the client (an "AOL Frame25" with IM windows whose text controls are plain
// windows), and a second process of this exe is the program's side, shield_link itself. Prints
// medians in microseconds and asserts nothing.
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
using programside::Program;
using programside::Pump;

namespace {

constexpr int kMessages = 100000;
constexpr int kTextChanges = 200;
constexpr int kCreations = 1000;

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

// The median of count timings of step, each taken on its own.
double Median(int count, const std::function<void()>& step) {
  std::vector<LONGLONG> times(static_cast<std::size_t>(count));
  for (LONGLONG& time : times) {
    const LONGLONG start = Now();
    step();
    time = Now() - start;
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

class Client {
 public:
  Client() {
    for (const auto& [name, procedure] :
         {std::pair{"AOL Frame25", &DefWindowProcA}, std::pair{"AOL Child", &DefMDIChildProcA},
          std::pair{"RICHCNTL", &DefWindowProcA}}) {
      WNDCLASSA windowClass{};
      windowClass.lpfnWndProc = procedure;
      windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
      windowClass.lpszClassName = name;
      RegisterClassA(&windowClass);
    }
    frame = CreateWindowExA(0, "AOL Frame25", "America  Online", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                            nullptr, nullptr, nullptr, nullptr);
    CLIENTCREATESTRUCT mdi{nullptr, 50000};
    area_ = CreateWindowExA(0, "MDIClient", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 600, 440, frame,
                            nullptr, nullptr, &mdi);
  }

  HWND OpenIm() {
    return CreateWindowExA(WS_EX_MDICHILD, "AOL Child", ">Instant Message From: Bob",
                           WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, area_, nullptr, nullptr,
                           nullptr);
  }
  static HWND AddText(HWND im, const char* text) {
    return CreateWindowExA(0, "RICHCNTL", text, WS_CHILD | WS_VISIBLE, 8, 8, 300, 200, im, nullptr, nullptr, nullptr);
  }
  HWND ImText(const char* text) { return AddText(OpenIm(), text); }

  HWND frame = nullptr;

 private:
  HWND area_ = nullptr;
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

void PrintMessages(const char* what, const MessageCost& cost) {
  std::printf("  %-44s %10.3f %18.3f\n", what, cost.null, cost.length);
}

}  // namespace

int main(int argc, char** argv) {
  if (programside::IsProgramSide(argc, argv)) return programside::RunProgramSide(argv);
  Client client;
  // Made before the program hooks the client: no shield.
  const HWND plain = client.ImText("Bob: hello");
  const HWND plainUnder = client.ImText("Bob: hello");
  SubclassOver(plainUnder, 0);
  const double createdUnhooked = Creations(client);

  Program program(client.frame);
  if (!program.started()) {
    std::fprintf(stderr, "the program's side did not start\n");
    return 1;
  }
  Pump(50ms);
  const HWND harmless = client.ImText("Bob: hello");
  const HWND held = client.ImText("Bob: hello there");
  const HWND releasedUnder = client.ImText("Bob: hello");
  SubclassOver(releasedUnder, 1);
  Pump(50ms);

  const MessageCost plainCost = MessagesTo(plain);
  const MessageCost harmlessCost = MessagesTo(harmless);
  const MessageCost heldCost = MessagesTo(held);
  const double changesPlain[2] = {TextChanges(plain, 100), TextChanges(plain, 100 * 1024)};
  const double changesShielded[2] = {TextChanges(harmless, 100), TextChanges(harmless, 100 * 1024)};

  // Deactivated: the control under the client's subclass is released at its next message.
  program.Do(programside::kDeactivate);
  Pump(100ms);
  SendMessageA(releasedUnder, WM_NULL, 0, 0);
  const MessageCost plainUnderCost = MessagesTo(plainUnder);
  const MessageCost releasedCost = MessagesTo(releasedUnder);

  // Killed while guarding: Wine goes on calling its hook for every window the client makes.
  program.Do(programside::kActivate);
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
  std::printf("per IM text control made and destroyed (median of %d, us)\n", kCreations);
  std::printf("  %-44s %10.2f\n", "no hook", createdUnhooked);
  std::printf("  %-44s %10.2f\n", "the program gone, its hook still called", createdGone);
  return 0;
}
