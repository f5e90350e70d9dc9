// The runner of the test kit for Windows itself, which run-tests.cmd starts from the kit's folder.
// It runs each test exe of the kit's tests folder (tests\NAME\NAME.exe) one after another, as the
// tests share the desktop, each with GoogleTest's XML output in results\NAME.xml and its own output
// in results\NAME.log, and ends with the line "N passed, N failed". The tests that skipped-tests.txt
// names are left out of every exe, each named with its reason. The exit code is 1 when a test
// failed or an exe gave no results or ended badly.
//   kit_runner [NAME...]     only the test exes named
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An exe still running after this is ended and counted as failed: ctest gives an end-to-end test
// two minutes, and the longest exe holds some thirty tests of seconds each.
constexpr DWORD kExeTimeLimitMs = 20 * 60 * 1000;

struct Skip {
  std::string name;
  std::string reason;
};

struct Tally {
  int passed = 0;
  int failed = 0;
  std::vector<std::string> failedTests;
  std::vector<std::string> skippedByThemselves;
};

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

fs::path KitFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return fs::path(path).parent_path();
    }
    path.resize(path.size() * 2);
  }
}

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each line names a test, Suite.Case, then why it is left out; lines starting with # are comments.
std::vector<Skip> ReadSkips(const fs::path& file) {
  std::vector<Skip> skips;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (line.empty() || line.front() == '#') continue;
    const std::size_t gap = line.find_first_of(" \t");
    const std::size_t reason = gap == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", gap);
    skips.push_back({line.substr(0, gap), reason == std::string::npos ? "" : line.substr(reason)});
  }
  return skips;
}

// The value of the attribute in the tag; the names GoogleTest writes need no unescaping.
std::string Attribute(std::string_view tag, std::string_view name) {
  std::string key = " ";
  key.append(name).append("=\"");
  const std::size_t at = tag.find(key);
  if (at == std::string_view::npos) return {};
  const std::size_t start = at + key.size();
  return std::string(tag.substr(start, tag.find('"', start) - start));
}

// The tests of one results file; none when the file is missing or unfinished, as when the exe
// crashed before it could write it.
std::optional<Tally> ReadResults(const fs::path& xml) {
  const std::string text = FileText(xml);
  if (text.find("</testsuites>") == std::string::npos) return std::nullopt;
  Tally tally;
  for (std::size_t at = text.find("<testcase "); at != std::string::npos;) {
    const std::size_t next = text.find("<testcase ", at + 1);
    const std::string_view testcase = std::string_view(text).substr(at, next - at);
    const std::string_view tag = testcase.substr(0, testcase.find('>'));
    const std::string name = Attribute(tag, "classname") + "." + Attribute(tag, "name");
    if (Attribute(tag, "status") != "run") {
      // A disabled test: GoogleTest reports it without running it.
    } else if (testcase.find("<failure ") != std::string_view::npos) {
      ++tally.failed;
      tally.failedTests.push_back(name);
    } else if (Attribute(tag, "result") == "skipped") {
      tally.skippedByThemselves.push_back(name);
    } else {
      ++tally.passed;
    }
    at = next;
  }
  return tally;
}

struct Ended {
  DWORD exitCode = 0;
  bool timedOut = false;
  bool started = false;
  DWORD startError = 0;
};

// Runs the exe in its own folder, its output into the log and its input from nothing.
Ended RunLogged(const fs::path& exe, std::wstring commandLine, const fs::path& log) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE output = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
  HANDLE input =
      CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  Ended ended;
  ended.started =
      output != INVALID_HANDLE_VALUE && CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                                       nullptr, exe.parent_path().c_str(), &startup, &process);
  if (!ended.started) ended.startError = GetLastError();
  if (ended.started) {
    if (WaitForSingleObject(process.hProcess, kExeTimeLimitMs) == WAIT_TIMEOUT) {
      ended.timedOut = true;
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, INFINITE);
    }
    GetExitCodeProcess(process.hProcess, &ended.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  return ended;
}

std::wstring Quoted(const std::wstring& argument) { return L"\"" + argument + L"\""; }

// The exe's tests with their results; an exe that gave none, or ended badly with no test failed,
// counts as one failure.
Tally RunTestExe(const fs::path& exe, const fs::path& results, const std::wstring& filter) {
  const std::string name = exe.stem().string();
  const fs::path xml = results / (exe.stem().wstring() + L".xml");
  const fs::path log = results / (exe.stem().wstring() + L".log");
  fs::remove(xml);
  std::wstring commandLine = Quoted(exe.wstring()) + L" " + Quoted(L"--gtest_output=xml:" + xml.wstring());
  if (!filter.empty()) commandLine += L" " + Quoted(L"--gtest_filter=-" + filter);
  const auto started = std::chrono::steady_clock::now();
  const Ended ended = RunLogged(exe, commandLine, log);
  const long seconds = static_cast<long>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count());
  std::optional<Tally> tally = ReadResults(xml);
  std::string fault;
  if (!ended.started) {
    fault = "could not be started (error " + std::to_string(ended.startError) + ")";
  } else if (ended.timedOut) {
    fault = "was still running after " + std::to_string(kExeTimeLimitMs / 60000) + " minutes and was ended";
  } else if (!tally) {
    fault = "ended with exit code " + std::to_string(ended.exitCode) + " before it wrote its results";
  } else if (ended.exitCode != 0 && tally->failed == 0) {
    fault = "ended with exit code " + std::to_string(ended.exitCode) + " with no test failed";
  }
  if (!tally) tally.emplace();
  Say(name + ": " + std::to_string(tally->passed) + " passed, " + std::to_string(tally->failed) + " failed (" +
      std::to_string(seconds) + " s)");
  for (const std::string& test : tally->failedTests) Say("  failed: " + test);
  for (const std::string& test : tally->skippedByThemselves) Say("  skipped by the test itself (see its log): " + test);
  if (!fault.empty()) {
    Say("  " + name + ".exe " + fault + (ended.started ? ": see results\\" + name + ".log" : ""));
    ++tally->failed;
  }
  return *tally;
}

// The kit's test exes, each in a folder of its own name; only those named when any are.
std::vector<fs::path> TestExes(const fs::path& tests, const std::vector<std::string>& named) {
  std::vector<fs::path> exes;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(tests, error)) {
    const fs::path exe = entry.path() / (entry.path().filename().wstring() + L".exe");
    const bool wanted = named.empty() || std::find(named.begin(), named.end(), exe.stem().string()) != named.end();
    if (entry.is_directory() && fs::exists(exe) && wanted) exes.push_back(exe);
  }
  std::sort(exes.begin(), exes.end());
  return exes;
}

}  // namespace

int main(int argc, char** argv) {
  // Inherited by every exe started: one that crashes ends at once and fails, where Windows would
  // otherwise hold it in a dialog until someone comes.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  const fs::path kit = KitFolder();
  const std::vector<std::string> named(argv + 1, argv + argc);
  const std::vector<fs::path> exes = TestExes(kit / "tests", named);
  if (exes.empty() || (!named.empty() && exes.size() != named.size())) {
    Say("no such test exe in the kit: each is tests\\NAME\\NAME.exe");
    return 1;
  }
  std::wstring filter;
  for (const Skip& skip : ReadSkips(kit / "skipped-tests.txt")) {
    Say("skipped " + skip.name + ": " + skip.reason);
    filter += (filter.empty() ? L"" : L":") + fs::path(skip.name).wstring();
  }
  const fs::path results = kit / "results";
  fs::create_directories(results);
  int passed = 0;
  int failed = 0;
  for (const fs::path& exe : exes) {
    const Tally tally = RunTestExe(exe, results, filter);
    passed += tally.passed;
    failed += tally.failed;
  }
  Say(std::to_string(passed) + " passed, " + std::to_string(failed) + " failed");
  return failed == 0 ? 0 : 1;
}
