// practice_client.exe: the practice client's windows with an operator panel from which a person
// plays the service and the other members, or, with --script, the same driven by command lines.
//   practice_client.exe [--events FILE] [--do COMMAND]...
//   practice_client.exe --script [FILE|-] [--events FILE]
#include <windows.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "command_queue.h"
#include "event_log.h"
#include "line_reader.h"
#include "operator_panel.h"
#include "practice_client/practice_client.h"
#include "script_runner.h"

namespace {

using namespace practice::program;

constexpr char kUsage[] =
    "usage: practice_client.exe [--events FILE] [--do COMMAND]...\n"
    "       practice_client.exe --script [FILE|-] [--events FILE]\n";

struct Options {
  bool script = false;
  std::string commands = "-";  // "-": standard input
  std::optional<std::string> events;
  std::vector<std::string> first;  // with the panel: command lines run before the panel's own
};

std::optional<Options> ParseOptions(const std::vector<std::string_view>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size() && !args[i + 1].starts_with("--");
    if (args[i] == "--script") {
      options.script = true;
      if (hasValue) options.commands = args[++i];
    } else if (args[i] == "--events" && hasValue) {
      options.events = args[++i];
    } else if (args[i] == "--do" && i + 1 < args.size()) {
      options.first.emplace_back(args[++i]);
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// Readers may follow the file while it is written.
HANDLE OpenEventsFile(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE OpenCommands(const std::string& path) {
  if (path == "-") return GetStdHandle(STD_INPUT_HANDLE);
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool Failed(HANDLE handle, const std::string& what) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) return false;
  std::fprintf(stderr, "practice_client: cannot open %s\n", what.c_str());
  return true;
}

int RunScript(const Options& options) {
  const HANDLE commands = OpenCommands(options.commands);
  if (Failed(commands, options.commands)) return 2;
  // Without standard output the events go nowhere, and the script runs all the same.
  const HANDLE events = options.events ? OpenEventsFile(*options.events) : GetStdHandle(STD_OUTPUT_HANDLE);
  if (options.events && Failed(events, *options.events)) return 2;

  practice::PracticeClient client;
  const auto queue = std::make_shared<CommandQueue>();
  EventLog log(client, {HandleSink(events)});
  ScriptRunner runner(client, log, *queue);
  log.Note("ready", "", client.Frame());
  StartReadingLines(commands, queue);
  runner.RunAll();
  log.End("bye");
  return 0;
}

// The program beside the client stands centred, its tallest window (the splash) 200 pixels high:
// the client's frame takes the screen above it and the panel the screen below it.
constexpr int kProgramHeight = 208;

RECT BandAbove() {
  const int height = (GetSystemMetrics(SM_CYSCREEN) - kProgramHeight) / 2;
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), height};
}

RECT BandBelow() {
  const int screen = GetSystemMetrics(SM_CYSCREEN);
  return {0, screen - (screen - kProgramHeight) / 2, GetSystemMetrics(SM_CXSCREEN), screen};
}

int RunPanel(const Options& options) {
  std::vector<LineSink> sinks;
  if (options.events) {
    const HANDLE events = OpenEventsFile(*options.events);
    if (Failed(events, *options.events)) return 2;
    sinks.push_back(HandleSink(events));
  }
  practice::PracticeClient client;
  const RECT above = BandAbove();
  SetWindowPos(client.Frame(), nullptr, above.left, above.top, above.right - above.left, above.bottom - above.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  CommandQueue queue;
  for (const std::string& line : options.first) queue.Push(line);
  OperatorPanel panel(queue, BandBelow());
  sinks.push_back(panel.Sink());
  EventLog log(client, std::move(sinks));
  ScriptRunner runner(client, log, queue);
  log.Note("ready", "", client.Frame());
  std::jthread worker([&] {
    runner.RunAll();
    panel.Close();
  });
  const int exitCode = panel.RunMessageLoop();
  queue.Stop();
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const std::optional<Options> options = ParseOptions(args);
  // --do goes with the panel: a script has its commands.
  if (!options || (options->script && !options->first.empty())) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  return options->script ? RunScript(*options) : RunPanel(*options);
}
