// The practice client: real windows of exactly the classes and captions the program looks
// for, behaving as the program relies on, on a UI thread of their own so that every message
// crosses threads as it crosses processes with the real client. It records what happens to
// it (the client's side of the conversation) so that tests can assert on it.
//
// Every method may be called from any thread; those that touch windows run on the client's
// thread and return when done. Texts are Windows-1252 byte strings.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace practice {

// One thing that happened on the client's side.
struct ClientEvent {
  std::int64_t micros = 0;  // QueryPerformanceCounter time, in microseconds
  std::string kind;         // see the kinds below
  std::string detail;       // Windows-1252 bytes
  HWND window = nullptr;
};

// Event kinds.
inline constexpr char kChatLine[] = "chat-line";            // detail: the line as sent
inline constexpr char kImSent[] = "im-sent";                // detail: recipient "\t" message
inline constexpr char kImOpened[] = "im-opened";            // detail: caption
inline constexpr char kTextDestroyed[] = "text-destroyed";  // an IM's RICHCNTL destroyed; detail: IM caption
inline constexpr char kTextPainted[] = "text-painted";  // an IM's RICHCNTL first painted its text; detail: IM caption
inline constexpr char kMinimised[] = "minimised";       // detail: caption
inline constexpr char kHidden[] = "hidden";
inline constexpr char kShown[] = "shown";
inline constexpr char kClosed[] = "closed";             // a window closed by WM_CLOSE; detail: caption
inline constexpr char kPressed[] = "pressed";           // a button pressed; detail: its caption or class
inline constexpr char kFocus[] = "focus";               // the frame got the keyboard focus
inline constexpr char kMenuCommand[] = "menu-command";  // detail: command id in decimal
inline constexpr char kRegisteredMessage[] =
    "registered-message";  // one reached the client's own procedure; detail: its name
// Only while SetTimeTextWaits is on: an IM's RICHCNTL was given its first paint message by the
// client's loop ("paint taken"), or died without one ("gone unpainted"); detail: IM caption, a
// tab, that, and what the client's thread did from the control's making to then, in ms.
inline constexpr char kTextWaited[] = "text-waited";

// One message a recording window received. Only the messages the program sends are kept:
// WM_SETTEXT (lParam kept as 0, the text in text), WM_CHAR, WM_KEYDOWN, WM_KEYUP,
// WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CLOSE and WM_COMMAND.
struct RecordedMessage {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::string text;
  bool operator==(const RecordedMessage&) const = default;
};

// The client's thread's time since its start, in microseconds, by what it did: in its loop's
// GetMessage (waiting, and whatever the window system runs there: the messages other threads send,
// a cross-thread ShowWindow or SetWindowPos), inside the messages other threads sent that a hook
// sees (the calls of this process's own threads, such as a script's commands, apart; timed only
// while text waits are, as the hook that sees their ends costs the client a call of the window
// system for every message sent to it), and dispatching paint messages and other posted ones from
// its loop.
struct ThreadTimes {
  std::int64_t at = 0;  // when they were taken (NowMicros)
  std::int64_t inGetMessage = 0;
  std::int64_t sentFromElsewhere = 0;
  std::int64_t calls = 0;
  std::int64_t painting = 0;
  std::int64_t paints = 0;  // paint messages dispatched
  std::int64_t posted = 0;
};

enum class ImCaptionForm { Arrow, Spaced };  // ">Instant Message From: X" or "  Instant Message From: X"

class PracticeClient {
 public:
  // Starts the client's thread and shows the frame "AOL Frame25" with its MDI area and menu.
  explicit PracticeClient(std::string_view frameTitle = "America  Online");
  ~PracticeClient();  // closes every window and ends the thread
  PracticeClient(const PracticeClient&) = delete;
  PracticeClient& operator=(const PracticeClient&) = delete;

  HWND Frame() const;
  HWND MdiArea() const;
  void SetFrameTitle(std::string_view title);

  // The welcome window "Welcome, " + name + "!" (any caption with SignOnCaption).
  HWND SignOn(std::string_view screenName);
  HWND SignOnCaption(std::string_view welcomeCaption);
  void SignOff();

  // A chat room: an MDI child with "_AOL_Edit", "_AOL_View" and "_AOL_Listbox" children. Its
  // edit field sends its text as a chat line on character 13 and then empties.
  HWND OpenChatRoom(std::string_view name = "Lobby");
  void CloseChatRoom();
  std::vector<std::string> ChatTranscript() const;  // every line sent, in order, as bytes

  // An IM window in the MDI area with a "RICHCNTL" child holding sender + ": " + message.
  HWND DeliverIm(std::string_view sender, std::string_view message, ImCaptionForm form = ImCaptionForm::Arrow);
  // An IM window with any caption and any control text (control text empty and hasText
  // false: no RICHCNTL child at all).
  HWND DeliverImRaw(std::string_view caption, std::string_view controlText, bool hasText = true);

  // The Send IM window, as the menu command opens it (also for a member opening it by hand).
  HWND OpenSendImWindow();
  // When on (the default), an IM sent to "$im_off" or "$im_on" is answered by the notice dialog.
  void SetAnswerImSwitch(bool answer);
  // When on (the default), an IM's text control is destroyed by a close request; off, it refuses
  // it, so that whatever holds the control on the client's side outlives the program's kill.
  void SetCloseImText(bool close);
  // When on (off at start), a text-waited event tells of each IM text control made from then on,
  // and the thread's time inside messages sent from elsewhere is counted.
  void SetTimeTextWaits(bool time);

  HWND RaiseIdlePrompt();  // "_AOL_Palette" "America Online Timer" with an "OK" child
  // "_AOL_Modal" titled title, with one static child per caption and then buttonCount "_AOL_Button"s.
  HWND RaiseModal(std::string_view title, const std::vector<std::string>& childCaptions, int buttonCount = 1);
  HWND RaiseNotice();  // "#32770" "America Online" with an "OK" child

  // Plain windows for edge cases: a child of any parent, an MDI child, a top-level window;
  // each of a class registered on first use, recording its messages.
  HWND AddChild(HWND parent, std::string_view className, std::string_view caption);
  HWND AddMdiChild(std::string_view className, std::string_view caption);
  HWND AddTopLevel(std::string_view className, std::string_view title);
  void Destroy(HWND window);
  // Changes a window's caption or a control's text, on the client's thread.
  void SetText(HWND window, std::string_view text);
  // An IM's text control takes a new text the way the client's own control may, unseen by anyone
  // who knows only the window system's messages: FillText by the control's own private message
  // (sent on the client's thread, through whatever subclasses the control has), WriteText by the
  // client's own code writing the control's text and invalidating it, with no message to the
  // control at all. The control answers WM_GETTEXT with that text and paints it; any byte, NUL
  // included, stays. Throws std::runtime_error when the window is no IM text control of this client.
  void FillText(HWND control, std::string_view text);
  void WriteText(HWND control, std::string_view text);
  // The client puts a procedure of its own on an IM's text control, over whatever subclasses it
  // has: it passes the reads of the text to the procedure it replaced, and every other message
  // straight to the control's own, past those subclasses. Each registered message it gets is a
  // kRegisteredMessage event. Throws std::runtime_error as FillText does.
  void PutOwnProcedure(HWND control);
  // Runs fn on the client's thread and returns when it is done.
  void RunOnClientThread(const std::function<void()>& fn);

  // What happened so far, and waiting for it.
  std::vector<ClientEvent> Events() const;
  std::vector<ClientEvent> EventsOfKind(std::string_view kind) const;
  void ClearEvents();
  bool WaitForEvent(std::string_view kind, std::chrono::milliseconds timeout, std::size_t count = 1) const;
  // For a reader that follows the events as they come: each event has a number, from 0 at the
  // client's start and on through any clearing. EventsFrom gives the events numbered from on that
  // are still kept, and in next the number the next event will have; once the reader needs those
  // before a number no more, ForgetEventsBefore lets them go, so that a long run keeps only what
  // is new (Events and EventsOfKind hold them no more; WaitForEvent still counts them).
  std::vector<ClientEvent> EventsFrom(std::uint64_t from, std::uint64_t& next) const;
  void ForgetEventsBefore(std::uint64_t number);
  // The recorded messages of a window created by this client, in the order received.
  std::vector<RecordedMessage> MessagesOf(HWND window) const;
  // How many messages other threads have sent to the client's windows so far, each counted once
  // as it arrives, whatever it sets off on the client's own thread: what the client answered for
  // other programs. This class's own calls to the client's thread are not among them.
  std::uint64_t MessagesFromOtherThreads() const;
  // What the client's thread has done so far, taken on that thread.
  ThreadTimes TimesOfItsThread() const;

  // Starting the clock of event timestamps.
  static std::int64_t NowMicros();

  // The client's UI thread, which owns all its windows (its notice dialog included), and
  // whether a thread is that of any live practice client: a test's message-box answerer
  // leaves those threads' dialogs alone.
  DWORD ThreadId() const;
  static bool IsClientThread(DWORD threadId);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A window's caption as one read returned it, NULs and all; nothing when the window was gone
// before it could be read. A caption that changes between asking its length and reading it
// gives no stray bytes.
std::optional<std::string> ReadCaption(HWND window);

}  // namespace practice
