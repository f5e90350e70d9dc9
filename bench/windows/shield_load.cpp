// What loading the shield costs the client's thread, beside empty DLLs, in one run: the system
// loads the DLL into the client at each Activate of the guard, on the thread its hook is on, and
// frees it at the Deactivate. This process plays the client (a window of its own, so that the
// window system is up as it is there) and loads and frees each DLL in turn, in a new order each
// round. Then what a thread's start and end costs while each is loaded: the loader runs a DLL's
// thread-local callbacks and entry then, in every thread the client starts. Prints medians in
// microseconds and asserts nothing.
// Usage: shield_load.exe [DLL...]  (more DLLs beside the exe, measured after this tree's shield)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kLoads = 300;
constexpr int kThreadRounds = 20;
constexpr int kThreadsPerRound = 50;

// The first is the floor the others are set against.
const char* const kMeasured[] = {
    "empty.dll",               // an entry that returns at once, linked with no runtime, as the shield is
    "empty_c_runtime.dll",     // an empty DllMain, linked as MinGW links a DLL by default
    "cobalt_doru_shield.dll",  // this tree's shield
};

LONGLONG Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

double Microseconds(LONGLONG ticks) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(ticks) * 1e6 / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> figures) {
  std::nth_element(figures.begin(), figures.begin() + figures.size() / 2, figures.end());
  return figures[figures.size() / 2];
}

std::string Beside(const std::string& name) {
  char exe[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string path(exe, length);
  return path.substr(0, path.find_last_of('\\') + 1) + name;
}

struct Measured {
  std::string name;
  std::string path;
  double firstLoad = 0;
  std::vector<double> loads = {};
};

// The time LoadLibrary takes, the DLL freed after it, untimed.
double TimedLoad(const Measured& dll) {
  const LONGLONG start = Now();
  HMODULE module = LoadLibraryA(dll.path.c_str());
  const LONGLONG end = Now();
  if (module == nullptr) {
    std::fprintf(stderr, "%s did not load: error %lu\n", dll.path.c_str(), GetLastError());
    ExitProcess(1);
  }
  FreeLibrary(module);
  return Microseconds(end - start);
}

DWORD WINAPI ThreadDoingNothing(LPVOID) { return 0; }

// The start and end of threads that do nothing, each timed, with the DLL given loaded (none for
// an empty path).
void TimeThreads(const std::string& path, std::vector<double>& times) {
  HMODULE module = path.empty() ? nullptr : LoadLibraryA(path.c_str());
  for (int i = 0; i < kThreadsPerRound; ++i) {
    const LONGLONG start = Now();
    HANDLE thread = CreateThread(nullptr, 0, &ThreadDoingNothing, nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    times.push_back(Microseconds(Now() - start));
  }
  if (module != nullptr) FreeLibrary(module);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Measured> dlls;
  std::vector<std::string> names(std::begin(kMeasured), std::end(kMeasured));
  names.insert(names.end(), argv + 1, argv + argc);
  for (const std::string& name : names) dlls.push_back(Measured{.name = name, .path = Beside(name)});

  HWND window = CreateWindowExA(0, "STATIC", "client", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ShowWindow(window, SW_SHOWNOACTIVATE);

  for (Measured& dll : dlls) dll.firstLoad = TimedLoad(dll);
  for (int round = 0; round < kLoads; ++round) {
    for (std::size_t i = 0; i < dlls.size(); ++i) {
      Measured& dll = dlls[(i + static_cast<std::size_t>(round)) % dlls.size()];
      dll.loads.push_back(TimedLoad(dll));
    }
  }

  std::printf("per load by LoadLibrary, the DLL freed after each (first load; median of %d, us)\n", kLoads);
  const double floor = Median(dlls.front().loads);
  for (const Measured& dll : dlls) {
    const double median = Median(dll.loads);
    std::printf("  %-44s %10.1f %10.1f %8.2fx\n", dll.name.c_str(), dll.firstLoad, median, median / floor);
  }
  std::printf("%s against %s: %.2fx (goal: at most 3x)\n", kMeasured[2], kMeasured[0], Median(dlls[2].loads) / floor);

  // The same rounds for threads, with no DLL first; each round a batch of threads with each DLL.
  std::vector<std::string> paths{""};
  for (const Measured& dll : dlls) paths.push_back(dll.path);
  std::vector<std::vector<double>> threadTimes(paths.size());
  for (int round = 0; round < kThreadRounds; ++round) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const std::size_t which = (i + static_cast<std::size_t>(round)) % paths.size();
      TimeThreads(paths[which], threadTimes[which]);
    }
  }
  std::printf("per thread started and ended while the DLL is loaded (median of %d, us)\n",
              kThreadRounds * kThreadsPerRound);
  std::printf("  %-44s %10.1f\n", "no DLL", Median(threadTimes[0]));
  for (std::size_t i = 0; i < dlls.size(); ++i) {
    std::printf("  %-44s %10.1f\n", dlls[i].name.c_str(), Median(threadTimes[i + 1]));
  }
  DestroyWindow(window);
  return 0;
}
