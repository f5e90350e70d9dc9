// The practice client's inner workings: what it knows of each of its windows, and its state. All
// of it lives on the client's UI thread but the recorder, which the calling threads read, and
// the two switches they set.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "practice_client/practice_client.h"
#include "recorder.h"

namespace practice::detail {

// What a window does beyond recording its messages.
enum class Role {
  Calls,      // the hidden window that runs calls from other threads
  Frame,      // "AOL Frame25"
  MdiChild,   // an MDI child with no behaviour of its own (welcome window, added windows)
  Im,         // an IM window
  ChatRoom,   // a chat-room window
  SendIm,     // the Send IM window
  TopLevel,   // a top-level window with no behaviour of its own
  Modal,      // "_AOL_Modal", "_AOL_Palette" and the notice dialog
  Control,    // a child that only holds its text
  Label,      // a static text
  ImText,     // an IM's "RICHCNTL": its destruction is an event
  ChatEdit,   // a chat room's "_AOL_Edit": character 13 sends its text
  Button,     // a press is recorded
  Dismisser,  // a press is recorded and destroys the window the button belongs to
  SendIcon,   // a press sends the IM of its Send IM window
};

class State;

using practice::ThreadTimes;

struct ClientWindow {
  State* state = nullptr;
  Role role = Role::Control;
  HWND hwnd = nullptr;
  std::string className;
  ClientWindow* owner = nullptr;  // what a button acts on; a text's IM; a chat edit's room
  bool ready = false;             // creation is over: showing and hiding are recorded from now on
  bool visible = false;           // as last recorded
  bool dying = false;             // WM_DESTROY seen: its children do not die on their own
  bool gone = false;              // WM_NCDESTROY seen: the handle may name another window now
  bool keyDown = false;           // the first half of a press
  bool buttonDown = false;
  bool painted = false;    // an IM text: the text it holds has been painted
  bool waitTimed = false;  // an IM text made while waits are timed, its first paint message not yet taken
  std::int64_t made = 0;   // and when it was made, and the thread's times then
  ThreadTimes timesAtMaking;
  std::string text;  // an IM text: what it holds, answers and paints, kept as a rich-text control keeps its own
  WNDPROC replacedByOwn = nullptr;  // an IM text under the client's own procedure: the one it replaced
  HWND view = nullptr;              // a chat room's view
  HWND recipient = nullptr;         // a Send IM window's fields
  HWND message = nullptr;
};

class State {
 public:
  explicit State(std::string_view frameTitle);
  ~State();  // destroys every window and ends the UI thread
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // Runs fn on the UI thread and returns when it is done; an exception comes back to the caller.
  void Run(const std::function<void()>& fn);
  template <typename Result, typename Fn>
  Result Call(Fn fn) {
    Result result{};
    Run([&] { result = fn(); });
    return result;
  }

  DWORD threadId() const { return threadId_; }
  HWND frame() const { return frame_; }
  HWND mdiArea() const { return mdiArea_; }
  std::uint64_t messagesFromOtherThreads() const { return messagesFromOtherThreads_; }
  ThreadTimes TimesNow() const;  // on the UI thread: the spans in progress counted up to now
  const Recorder& recorder() const { return recorder_; }
  Recorder& recorder() { return recorder_; }

  // The client's windows, created and changed on the UI thread.
  HWND SignOn(std::string_view caption);
  void SignOff();
  HWND OpenChatRoom(std::string_view name);
  void CloseChatRoom();
  HWND DeliverIm(std::string_view caption, std::string_view controlText, bool hasText);
  HWND OpenSendIm();
  HWND RaiseIdlePrompt();
  HWND RaiseModal(std::string_view title, const std::vector<std::string>& childCaptions, int buttonCount);
  HWND RaiseNotice(std::string_view text);
  HWND AddChild(HWND parent, std::string_view className, std::string_view caption);
  HWND AddMdiChild(std::string_view className, std::string_view caption);
  HWND AddTopLevel(std::string_view className, std::string_view title);
  void Destroy(HWND window);
  void SetTextQuietly(HWND window, std::string_view text);
  // An IM text control takes a text by its own private message, or by the client's own code
  // writing it and invalidating the control: no message that anyone else knows reaches it.
  void FillText(HWND control, std::string_view text);
  void WriteText(HWND control, std::string_view text);
  // The client puts a procedure of its own on an IM text control (see PracticeClient).
  void PutOwnProcedure(HWND control);
  LRESULT HandleOwn(ClientWindow& window, UINT message, WPARAM wParam, LPARAM lParam);

  // Any thread.
  void SetAnswerImSwitch(bool answer) { answerImSwitch_ = answer; }
  void SetCloseImText(bool close) { closeImText_ = close; }

  // On the UI thread, inside a call: the hook that ends each sent message's time, only while asked.
  void SetTimeTextWaits(bool time);

  // Where the window procedures come in, on the UI thread.
  void Bind(ClientWindow& window, HWND hwnd);
  LRESULT Handle(ClientWindow& window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleDialog(ClientWindow& window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMdiArea(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  using AddChildren = std::function<void(ClientWindow&)>;
  using Draw = void (*)(HDC dc, RECT& area, const std::string& text);
  using PressAction = void (State::*)(ClientWindow& button);

  // The thread (client_thread.cpp).
  void ThreadMain(std::string frameTitle, std::promise<void>& started);
  static LRESULT CALLBACK CountSentMessage(int code, WPARAM sentByThisThread, LPARAM message) noexcept;
  static LRESULT CALLBACK EndSentMessage(int code, WPARAM wParam, LPARAM message) noexcept;
  void RunLoop();
  void NoteTextWait(ClientWindow& text, bool paintTaken);
  void DestroyEverything();
  void ReleaseGoneWindows();
  void UseClass(std::string_view className);

  // Making windows (window_builders.cpp).
  void CreateFrame(std::string_view title);
  void CreateMdiArea(HWND frame);
  ClientWindow& NewWindow(Role role, std::string_view className);
  HWND CreateBound(ClientWindow& window, DWORD exStyle, DWORD style, RECT place, HWND parent, HMENU menu,
                   void* createParams, std::string_view text = {});
  HWND CreateMdiChild(Role role, std::string_view className, std::string_view caption, SIZE size,
                      const AddChildren& addChildren);
  HWND CreateTopLevel(Role role, std::string_view className, std::string_view title, HWND owner, SIZE size,
                      const AddChildren& addChildren);
  ClientWindow& CreateChild(Role role, HWND parent, std::string_view className, std::string_view text, RECT place);
  ClientWindow* Find(HWND hwnd) const;
  bool IsTopLevel(const ClientWindow& window) const;

  // What the windows do (window_procedures.cpp): what every window notes, then its role's procedure.
  void Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Observe(ClientWindow& window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT CallsProc(ClientWindow& calls, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT FrameProc(ClientWindow& frame, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT MdiChildProc(ClientWindow& child, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT TopLevelProc(ClientWindow& window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT FieldProc(ClientWindow& field, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT LabelProc(ClientWindow& label, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT ImTextProc(ClientWindow& text, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT ChatEditProc(ClientWindow& edit, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT ButtonProc(ClientWindow& button, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT DismisserProc(ClientWindow& button, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT SendIconProc(ClientWindow& icon, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT ControlProc(ClientWindow& control, UINT message, WPARAM wParam, LPARAM lParam, Draw draw);
  LRESULT PushButtonProc(ClientWindow& button, UINT message, WPARAM wParam, LPARAM lParam, PressAction press);

  LRESULT OnRunCall(LPARAM call);
  LRESULT OnSwitchAnswered(WPARAM imsOn);
  LRESULT OnFrameCommand(ClientWindow& frame, WPARAM wParam, LPARAM lParam);
  void OnFrameFocus(ClientWindow& frame);
  void OnClose(ClientWindow& window);
  void OnDestroy(ClientWindow& window);
  void OnFinalDestroy(ClientWindow& window);
  void OnVisibility(ClientWindow& window, bool visible);
  void OnMinimised(ClientWindow& window);
  void OnNewText(ClientWindow& control);
  LRESULT OnPaint(ClientWindow& control, Draw draw);
  LRESULT OnTextPaint(ClientWindow& text);
  LRESULT OnTextSet(ClientWindow& text, WPARAM wParam, LPARAM lParam);
  LRESULT OnTextCopied(const ClientWindow& text, WPARAM room, LPARAM buffer) const;
  void OnTextHeld(ClientWindow& text, std::string_view held);
  ClientWindow& ImTextControl(HWND control) const;
  void OnTextDestroyed(ClientWindow& text);
  LRESULT OnChatChar(ClientWindow& edit, WPARAM code);
  LRESULT OnKeyDown(ClientWindow& button, WPARAM key);
  LRESULT OnKeyUp(ClientWindow& button, WPARAM key, PressAction press);
  LRESULT OnButtonDown(ClientWindow& button);
  LRESULT OnButtonUp(ClientWindow& button, PressAction press);
  void OnPressed(ClientWindow& button);
  void OnDismisserPressed(ClientWindow& button);
  void OnSendPressed(ClientWindow& icon);
  void ShowInView(ClientWindow& room, const std::string& line);

  std::thread thread_;
  DWORD threadId_ = 0;
  HWND calls_ = nullptr;
  HWND frame_ = nullptr;
  HWND mdiArea_ = nullptr;
  WNDPROC mdiAreaProc_ = nullptr;  // the system's, under our recording one
  HWND welcome_ = nullptr;
  std::vector<HWND> chatRooms_;
  // A window's record goes once the window is gone and no procedure of its own can be running:
  // between two messages of the thread's loop (ReleaseGoneWindows).
  std::vector<std::unique_ptr<ClientWindow>> windows_;
  std::size_t goneWindows_ = 0;
  std::unordered_map<HWND, ClientWindow*> byHandle_;
  std::set<std::string> classesUsed_;  // upper-case names, released at the end
  bool quiet_ = false;                 // the client's own text changes are not the program's messages
  bool closing_ = false;
  std::atomic<bool> answerImSwitch_{true};
  std::atomic<bool> closeImText_{true};
  std::atomic<std::uint64_t> messagesFromOtherThreads_{0};
  std::atomic<bool> timeTextWaits_{false};
  HHOOK sentEnds_ = nullptr;  // while text waits are timed
  ThreadTimes times_;
  int sentDepth_ = 0;         // messages sent to the thread being handled, nested ones counted
  int fromElsewhereAt_ = -1;  // the depth at which one from another thread began; -1: none
  std::int64_t fromElsewhereSince_ = 0;
  bool fromElsewhereIsCall_ = false;  // that one is a call of this process's (to the calls window)
  std::int64_t getMessageSince_ = 0;  // 0: not in GetMessage
  Recorder recorder_;
};

}  // namespace practice::detail
