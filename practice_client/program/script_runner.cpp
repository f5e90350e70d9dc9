/*
 * Reads command lines and turns each into a call on the practice client. RunAll draws lines from
 * the queue and gives them to Run, which parses the line, looks its first word up in a table of
 * member functions and calls the one it finds. A handler takes its arguments off the CommandLine
 * in the order they are written and then acts; bad input is thrown as an exception, which Run logs
 * as an event so that the script goes on. Between lines the runner itself keeps just a line count
 * and a quit flag, and neither has a lock.
 */
#include "script_runner.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>

namespace practice::program {

namespace {

using script::CommandLine;
using script::SyntaxError;
using std::chrono::milliseconds;

// One day, 86,400,000 ms, which still fits the 32-bit long of Windows. It bounds sleep, the
// spacing of a burst and the time-out of wait-event.
constexpr long kLongestPauseMs = 24L * 60 * 60 * 1000;
// Also the upper limit for the counts that wait-event and together take.
constexpr long kMostBurstIms = 1000000;
constexpr char kDefaultRoom[] = "Lobby";
constexpr char kFileTransferTitle[] = "File Transfer";
constexpr char kFileTransferStatus[] = "File Transfer - receiving picture.jpg";
constexpr char kFavoritePlaces[] = "Favorite Places";

// Goes round the senders from 1: with 3 senders, indexes 0, 1, 2, 3 give Sender1, Sender2,
// Sender3, Sender1. senders must not be 0, which DeliverBurst ensures by reading it with a least
// value of 1.
std::string BurstSender(long index, long senders) { return "Sender" + std::to_string(index % senders + 1); }

}  // namespace

// The list is built at the first call and lives until the program ends, so callers may keep the
// reference and the views in it.
const std::vector<ExampleIm>& ExampleIms() {
  static const std::vector<ExampleIm> examples = {
      {"plain", "Plain", "hello"},
      {"spaced", "With a space", "hello there"},
      {"chr13", "Chr(13)", "Chr(13)"},
      {"signature", "Site signature", std::string(PRACTICE_SITE_SIGNATURE) + ".com"},
  };
  return examples;
}

// RunCommand compares these names whole and with their case. A new command needs its entry here as
// well as its handler; without the entry the script gets "unknown command".
const ScriptRunner::Verb ScriptRunner::kVerbs[] = {
    {"signon", &ScriptRunner::SignOn},
    {"signon-caption", &ScriptRunner::SignOnCaption},
    {"signoff", &ScriptRunner::SignOff},
    {"frame-title", &ScriptRunner::FrameTitle},
    {"room", &ScriptRunner::Room},
    {"im", &ScriptRunner::Im},
    {"im-spaced", &ScriptRunner::ImSpaced},
    {"im-raw", &ScriptRunner::ImRaw},
    {"im-no-text", &ScriptRunner::ImNoText},
    {"close", &ScriptRunner::Close},
    {"set-text", &ScriptRunner::SetText},
    {"fill", &ScriptRunner::Fill},
    {"write", &ScriptRunner::Write},
    {"own-procedure", &ScriptRunner::OwnProcedure},
    {"burst", &ScriptRunner::Burst},
    {"burst-spaced", &ScriptRunner::BurstSpaced},
    {"example", &ScriptRunner::Example},
    {"idle-prompt", &ScriptRunner::IdlePrompt},
    {"modal", &ScriptRunner::Modal},
    {"file-transfer", &ScriptRunner::FileTransfer},
    {"favorites", &ScriptRunner::Favorites},
    {"notice", &ScriptRunner::Notice},
    {"send-im-window", &ScriptRunner::SendImWindow},
    {"answer-switch", &ScriptRunner::AnswerSwitch},
    {"text-close", &ScriptRunner::TextClose},
    {"time-text-waits", &ScriptRunner::TimeTextWaits},
    {"sleep", &ScriptRunner::Sleep},
    {"wait-event", &ScriptRunner::WaitEvent},
    {"echo", &ScriptRunner::Echo},
    {"count-sent", &ScriptRunner::CountSent},
    {"thread-times", &ScriptRunner::ThreadTimesSoFar},
    {"together", &ScriptRunner::Together},
    {"quit", &ScriptRunner::Quit},
};

ScriptRunner::ScriptRunner(PracticeClient& client, EventLog& log, CommandQueue& queue)
    : client_(client), log_(log), queue_(queue) {}

bool ScriptRunner::Run(std::string_view line) {
  ++lineNumber_;
  // Must come before the test for an empty line, or a blank line with a CRLF end would be taken
  // for a command.
  if (line.ends_with('\r')) line.remove_suffix(1);
  // A comment needs its # in the first column; with a space before it the line is parsed, and
  // fails for its empty first word.
  if (line.empty() || line.starts_with('#')) return true;
  try {
    // CommandLine keeps a view of the text, not a copy, so the line must outlive the handler's
    // run.
    CommandLine command(line);
    RunCommand(command);
  } catch (const std::exception& failure) {
    log_.Note("error", "line " + std::to_string(lineNumber_) + ": " + failure.what());
  }
  // Read after the handler, so the quit command itself gives false, while a line that failed gives
  // true and the script continues.
  return !quit_;
}

void ScriptRunner::RunAll() {
  // Ends when the queue gives no line. The string belongs to the loop body, which keeps it alive
  // for the views taken of it in Run.
  while (const std::optional<std::string> line = queue_.Next()) {
    if (!Run(*line)) return;
  }
}

void ScriptRunner::RunCommand(CommandLine& line) {
  const std::string verb = line.Word("command");
  for (const Verb& known : kVerbs) {
    // Returns from inside the loop, so that the throw below is reached only when no name matched.
    if (known.name == verb) return (this->*known.handler)(line);
  }
  throw SyntaxError("unknown command \"" + verb + "\"");
}

void ScriptRunner::SignOn(CommandLine& line) { NoteOpened(client_.SignOn(line.Rest())); }

void ScriptRunner::SignOnCaption(CommandLine& line) { NoteOpened(client_.SignOnCaption(line.Rest())); }

void ScriptRunner::SignOff(CommandLine& line) {
  line.End();
  client_.SignOff();
}

void ScriptRunner::FrameTitle(CommandLine& line) { client_.SetFrameTitle(line.Rest()); }

void ScriptRunner::Room(CommandLine& line) {
  const std::string action = line.Word("open or close");
  if (action == "open") {
    const std::string name = line.Rest();
    // With no name the default room opens: "room open" gives Lobby, "room open Den" gives Den.
    NoteOpened(client_.OpenChatRoom(name.empty() ? kDefaultRoom : name));
  } else if (action == "close") {
    line.End();
    client_.CloseChatRoom();
  } else {
    throw SyntaxError("room takes open or close, not \"" + action + "\"");
  }
}

void ScriptRunner::Im(CommandLine& line) {
  // Read into a local first because C++ leaves the order of evaluating call arguments open. If
  // Word and Rest stood in the same call, Rest could run first and take "Bob hello" whole, leaving
  // no sender.
  const std::string sender = line.Word("sender");
  client_.DeliverIm(sender, line.Rest(), ImCaptionForm::Arrow);
}

void ScriptRunner::ImSpaced(CommandLine& line) {
  const std::string sender = line.Word("sender");
  client_.DeliverIm(sender, line.Rest(), ImCaptionForm::Spaced);
}

void ScriptRunner::ImRaw(CommandLine& line) {
  const std::string caption = line.Word("caption");
  client_.DeliverImRaw(caption, line.Rest());
}

// The whole rest is the caption, so its inner spaces can be written plainly; im-raw reads its
// caption as a word and needs \x20 for them.
void ScriptRunner::ImNoText(CommandLine& line) { client_.DeliverImRaw(line.Rest(), "", false); }

// The member closing one of the client's windows, found by the handle an event line gave.
void ScriptRunner::Close(CommandLine& line) {
  const std::uintptr_t window = line.Window("window");
  // Checked before the window is touched, so a line with something left over closes nothing.
  line.End();
  client_.Destroy(reinterpret_cast<HWND>(window));
}

// The service replacing the text of a control that is already there, as a late IM text arrives.
void ScriptRunner::SetText(CommandLine& line) {
  const std::uintptr_t window = line.Window("window");
  client_.SetText(reinterpret_cast<HWND>(window), line.Rest());
}

// The client's own control taking a text by its own means, which no window message tells of.
void ScriptRunner::Fill(CommandLine& line) {
  const std::uintptr_t control = line.Window("text control");
  client_.FillText(reinterpret_cast<HWND>(control), line.Rest());
}

void ScriptRunner::Write(CommandLine& line) {
  const std::uintptr_t control = line.Window("text control");
  client_.WriteText(reinterpret_cast<HWND>(control), line.Rest());
}

void ScriptRunner::OwnProcedure(CommandLine& line) {
  const std::uintptr_t control = line.Window("text control");
  line.End();
  client_.PutOwnProcedure(reinterpret_cast<HWND>(control));
}

void ScriptRunner::Burst(CommandLine& line) { DeliverBurst(line, ImCaptionForm::Arrow); }

void ScriptRunner::BurstSpaced(CommandLine& line) { DeliverBurst(line, ImCaptionForm::Spaced); }

// The IMs keep to a fixed schedule from the first, so that a slow delivery does not stretch the burst.
void ScriptRunner::DeliverBurst(CommandLine& line, ImCaptionForm form) {
  // All three numbers and the text are read before the first IM goes out, so a malformed burst
  // delivers none. A count of 0 is allowed and does nothing.
  const long count = line.Number("N (IMs)", 0, kMostBurstIms);
  const long senders = line.Number("M (senders)", 1, kMostBurstIms);
  const long everyMs = line.Number("K (ms between IMs)", 0, kLongestPauseMs);
  const std::string text = line.Rest();
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    // Each due time is reckoned from start, not from the IM before: with K = 250 the first goes at
    // once and the fourth is due at 750 ms, even if the third was late. A false result drops the
    // rest of the burst.
    if (i > 0 && !queue_.PauseUntil(start + milliseconds(everyMs * i))) return;
    client_.DeliverIm(BurstSender(i, senders), text, form);
  }
}

void ScriptRunner::Example(CommandLine& line) {
  const std::string name = line.Word("example name");
  const std::string sender = line.Word("sender");
  line.End();
  const std::vector<ExampleIm>& examples = ExampleIms();
  // Searches by the name field and not by the button's label. The iterator stays good because
  // examples refers to the lasting list, not to a copy.
  const auto example = std::ranges::find(examples, name, &ExampleIm::name);
  // The names in this message are written by hand, so a change to the list of examples has to be
  // made here too.
  if (example == examples.end()) throw SyntaxError("no example \"" + name + "\" (plain, spaced, chr13, signature)");
  client_.DeliverIm(sender, example->text);
}

void ScriptRunner::IdlePrompt(CommandLine& line) {
  line.End();
  NoteOpened(client_.RaiseIdlePrompt());
}

void ScriptRunner::Modal(CommandLine& line) {
  const std::string title = line.Rest();
  // The one text serves as the title and as the single entry of the list; both are empty if the
  // command has no argument.
  NoteOpened(client_.RaiseModal(title, {title}));
}

void ScriptRunner::FileTransfer(CommandLine& line) {
  line.End();
  NoteOpened(client_.RaiseModal(kFileTransferTitle, {kFileTransferStatus}));
}

void ScriptRunner::Favorites(CommandLine& line) {
  line.End();
  NoteOpened(client_.RaiseModal(kFavoritePlaces, {kFavoritePlaces}));
}

void ScriptRunner::Notice(CommandLine& line) {
  line.End();
  NoteOpened(client_.RaiseNotice());
}

void ScriptRunner::SendImWindow(CommandLine& line) {
  line.End();
  NoteOpened(client_.OpenSendImWindow());
}

void ScriptRunner::AnswerSwitch(CommandLine& line) {
  const std::string setting = line.Word("on or off");
  line.End();
  // Tested before the client is called, so that another word, "On" included, is an error and
  // leaves the switch as it was, rather than counting as off.
  if (setting != "on" && setting != "off") throw SyntaxError("answer-switch takes on or off");
  client_.SetAnswerImSwitch(setting == "on");
}

void ScriptRunner::TextClose(CommandLine& line) {
  const std::string setting = line.Word("on or off");
  line.End();
  if (setting != "on" && setting != "off") throw SyntaxError("text-close takes on or off");
  client_.SetCloseImText(setting == "on");
}

void ScriptRunner::TimeTextWaits(CommandLine& line) {
  const std::string setting = line.Word("on or off");
  line.End();
  if (setting != "on" && setting != "off") throw SyntaxError("time-text-waits takes on or off");
  client_.SetTimeTextWaits(setting == "on");
}

void ScriptRunner::Sleep(CommandLine& line) {
  const long ms = line.Number("milliseconds", 0, kLongestPauseMs);
  line.End();
  // The result can be dropped because nothing in this command follows the pause; whether another
  // line runs is settled by the queue when RunAll asks for it.
  queue_.PauseUntil(std::chrono::steady_clock::now() + milliseconds(ms));
}

void ScriptRunner::WaitEvent(CommandLine& line) {
  const std::string kind = line.Word("event kind");
  const long count = line.Number("count", 1, kMostBurstIms);
  const long timeoutMs = line.Number("time-out in ms", 0, kLongestPauseMs);
  line.End();
  // The cast to an unsigned type cannot wrap, since Number has held count to 1 or more. Running
  // out of time is no error: it gives a "timed-out" event with the same detail, such as "focus 2",
  // and the script goes on.
  const bool seen = client_.WaitForEvent(kind, milliseconds(timeoutMs), static_cast<std::size_t>(count));
  log_.Note(seen ? "waited" : "timed-out", kind + ' ' + std::to_string(count));
}

void ScriptRunner::Echo(CommandLine& line) { log_.Note("echo", line.Rest()); }

// What the client has answered for other programs, for a benchmark to take the difference of.
// What the client's thread has done, for a benchmark to take the difference of (microseconds).
void ScriptRunner::ThreadTimesSoFar(CommandLine& line) {
  line.End();
  // Copied once before the line is put together, so every figure in it comes from the same
  // reading.
  const ThreadTimes times = client_.TimesOfItsThread();
  log_.Note("thread-times", "at " + std::to_string(times.at) + " get " + std::to_string(times.inGetMessage) + " sent " +
                                std::to_string(times.sentFromElsewhere) + " calls " + std::to_string(times.calls) +
                                " painting " + std::to_string(times.painting) + " paints " +
                                std::to_string(times.paints) + " posted " + std::to_string(times.posted));
}

void ScriptRunner::CountSent(CommandLine& line) {
  line.End();
  log_.Note("sent-count", std::to_string(client_.MessagesFromOtherThreads()));
}

// The next lines run in one step of the client's thread, which handles no message of another
// program between them: two IMs opened together, and no guard can look at the client in between.
void ScriptRunner::Together(CommandLine& line) {
  const long count = line.Number("N (lines)", 1, kMostBurstIms);
  line.End();
  std::vector<std::string> lines;
  // The lines are drawn here, before the step on the client's thread begins, so that step does not
  // wait for the queue. Blank lines and comments count towards N. If the queue ends early, the
  // lines got so far still run.
  while (static_cast<long>(lines.size()) < count) {
    std::optional<std::string> next = queue_.Next();
    if (!next) break;
    lines.push_back(std::move(*next));
  }
  // The lambda refers to the local lines and to this runner, so it must have finished before this
  // function returns. Run catches each line's error by itself, so a bad line does not hold back
  // the next. Its result is ignored here: after a quit the remaining lines of the group still run,
  // and the quit flag takes effect afterwards.
  client_.RunOnClientThread([&] {
    for (const std::string& each : lines) Run(each);
  });
}

// Tells the script which window a command opened, so that it can follow that window, or that
// the window had gone (the program closed it at once) before its caption could be read.
void ScriptRunner::NoteOpened(HWND window) {
  const std::optional<std::string> caption = ReadCaption(window);
  // Tests whether a caption could be read, not whether it has text: a window with an empty caption
  // is still "opened". The handle is logged either way.
  if (caption)
    log_.Note("opened", *caption, window);
  else
    log_.Note("opened-gone", "", window);
}

void ScriptRunner::Quit(CommandLine& line) {
  line.End();
  // Only sets the flag. Run then returns false and RunAll stops, leaving the lines still in the
  // queue unrun.
  quit_ = true;
}

}  // namespace practice::program
