// The client's UI thread, its start and its end, and the window classes its windows share with
// every other practice client in the process.
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "client_state.h"
#include "client_windows.h"

namespace practice::detail {
namespace {

// Window classes belong to the process: several clients, one after another or side by side,
// share them, and the last one out unregisters them so the next one may spell a name anew.
class ClassRegistry {
 public:
  static ClassRegistry& Instance() {
    static ClassRegistry registry;
    return registry;
  }
  void Acquire(std::string_view name) {
    std::lock_guard lock(mutex_);
    if (users_[Upper(name)]++ > 0) return;
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ClientWindowProc;
    windowClass.hInstance = Module();
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    const std::string className(name);
    windowClass.lpszClassName = className.c_str();
    RegisterClassExA(&windowClass);  // fails only for a class that exists already: then that one serves
  }
  void Release(const std::string& upperName) {
    std::lock_guard lock(mutex_);
    auto user = users_.find(upperName);
    if (user == users_.end() || --user->second > 0) return;
    users_.erase(user);
    UnregisterClassA(upperName.c_str(), Module());
  }

 private:
  std::mutex mutex_;
  std::map<std::string, int> users_;
};

std::mutex liveThreadsMutex;
std::set<DWORD> liveThreads;

thread_local State* stateOfThisThread = nullptr;  // the client whose thread this is, for its hook

}  // namespace

State::State(std::string_view frameTitle) {
  std::promise<void> started;
  std::future<void> startedFuture = started.get_future();
  thread_ = std::thread([this, title = std::string(frameTitle), &started] { ThreadMain(title, started); });
  try {
    startedFuture.get();
  } catch (...) {
    thread_.join();
    throw;
  }
}

State::~State() {
  Run([this] { DestroyEverything(); });
  thread_.join();
}

void State::ThreadMain(std::string frameTitle, std::promise<void>& started) {
  threadId_ = GetCurrentThreadId();
  {
    std::lock_guard lock(liveThreadsMutex);
    liveThreads.insert(threadId_);
  }
  stateOfThisThread = this;
  const HHOOK counter = SetWindowsHookExA(WH_CALLWNDPROC, CountSentMessage, nullptr, threadId_);
  try {
    UseClass(kCallsClass);
    calls_ = CreateBound(NewWindow(Role::Calls, kCallsClass), 0, 0, {}, HWND_MESSAGE, nullptr, nullptr);
    CreateFrame(frameTitle);
    started.set_value();
  } catch (...) {
    DestroyEverything();
    started.set_exception(std::current_exception());
  }
  RunLoop();
  SetTimeTextWaits(false);
  UnhookWindowsHookEx(counter);
  std::lock_guard lock(liveThreadsMutex);
  liveThreads.erase(threadId_);
}

// The loop times what the thread does (ThreadTimes).
void State::RunLoop() {
  MSG message;
  for (;;) {
    getMessageSince_ = PracticeClient::NowMicros();
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    const std::int64_t taken = PracticeClient::NowMicros();
    times_.inGetMessage += taken - std::exchange(getMessageSince_, 0);
    if (got <= 0) return;
    const bool paint = message.message == WM_PAINT;
    if (paint) {
      ++times_.paints;
      if (ClientWindow* window = Find(message.hwnd); window != nullptr && window->waitTimed)
        NoteTextWait(*window, true);
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
    (paint ? times_.painting : times_.posted) += PracticeClient::NowMicros() - taken;
    ReleaseGoneWindows();
  }
}

// The hook sees each sent message before any window procedure or subclass does, and is told
// whether this thread sent it: a message sent on from the client's own code is not counted again.
LRESULT CALLBACK State::CountSentMessage(int code, WPARAM sentByThisThread, LPARAM message) noexcept {
  State* state = stateOfThisThread;
  if (code == HC_ACTION && state != nullptr) {
    if (sentByThisThread == 0 && reinterpret_cast<const CWPSTRUCT*>(message)->hwnd != state->calls_)
      ++state->messagesFromOtherThreads_;
    if (state->sentEnds_ != nullptr) {
      if (sentByThisThread == 0 && state->fromElsewhereAt_ < 0) {
        state->fromElsewhereAt_ = state->sentDepth_;
        state->fromElsewhereSince_ = PracticeClient::NowMicros();
        state->fromElsewhereIsCall_ = reinterpret_cast<const CWPSTRUCT*>(message)->hwnd == state->calls_;
      }
      ++state->sentDepth_;
    }
  }
  return CallNextHookEx(nullptr, code, sentByThisThread, message);
}

// Each sent message's end, after its procedures: the time of the outermost one from another thread.
LRESULT CALLBACK State::EndSentMessage(int code, WPARAM wParam, LPARAM message) noexcept {
  State* state = stateOfThisThread;
  if (code == HC_ACTION && state != nullptr && state->sentDepth_ > 0 &&
      --state->sentDepth_ == state->fromElsewhereAt_) {
    (state->fromElsewhereIsCall_ ? state->times_.calls : state->times_.sentFromElsewhere) +=
        PracticeClient::NowMicros() - state->fromElsewhereSince_;
    state->fromElsewhereAt_ = -1;
  }
  return CallNextHookEx(nullptr, code, wParam, message);
}

// Made inside a call from another thread, whose start the hook did not count: its end leaves
// the depth at none.
void State::SetTimeTextWaits(bool time) {
  timeTextWaits_ = time;
  if (time == (sentEnds_ != nullptr)) return;
  sentDepth_ = time && InSendMessage() ? 1 : 0;
  fromElsewhereAt_ = -1;
  if (time) {
    sentEnds_ = SetWindowsHookExA(WH_CALLWNDPROCRET, EndSentMessage, nullptr, threadId_);
  } else {
    UnhookWindowsHookEx(std::exchange(sentEnds_, nullptr));
  }
}

ThreadTimes State::TimesNow() const {
  ThreadTimes now = times_;
  const std::int64_t micros = PracticeClient::NowMicros();
  now.at = micros;
  if (getMessageSince_ != 0) now.inGetMessage += micros - getMessageSince_;
  if (fromElsewhereAt_ >= 0) (fromElsewhereIsCall_ ? now.calls : now.sentFromElsewhere) += micros - fromElsewhereSince_;
  return now;
}

// The text control's wait, from its making to its first paint message or its end without one.
void State::NoteTextWait(ClientWindow& text, bool paintTaken) {
  text.waitTimed = false;
  const ThreadTimes& from = text.timesAtMaking;
  const ThreadTimes to = TimesNow();
  const auto ms = [](std::int64_t micros) { return static_cast<double>(micros) / 1000.0; };
  char figures[240];
  std::snprintf(figures, sizeof figures,
                "\t%s after %.2f ms: in GetMessage %.2f (in messages other threads sent %.2f, in the client's "
                "own calls %.2f), painting %.2f (%lld paints), other posted %.2f",
                paintTaken ? "paint taken" : "gone unpainted", ms(PracticeClient::NowMicros() - text.made),
                ms(to.inGetMessage - from.inGetMessage), ms(to.sentFromElsewhere - from.sentFromElsewhere),
                ms(to.calls - from.calls), ms(to.painting - from.painting),
                static_cast<long long>(to.paints - from.paints), ms(to.posted - from.posted));
  recorder_.AddEvent(kTextWaited, (text.owner ? TextOf(text.owner->hwnd) : std::string()) + figures, text.hwnd);
}

void State::DestroyEverything() {
  closing_ = true;
  auto alive = [](const ClientWindow& window) { return window.hwnd && !window.gone; };
  // Children of windows that are not ours first, then the top-level windows, the frame last.
  for (auto& window : windows_)
    if (alive(*window) && !IsTopLevel(*window) &&
        GetWindowThreadProcessId(GetAncestor(window->hwnd, GA_ROOT), nullptr) != threadId_)
      DestroyWindow(window->hwnd);
  for (auto& window : windows_)
    if (alive(*window) && IsTopLevel(*window) && window->hwnd != frame_ && window->hwnd != calls_)
      DestroyWindow(window->hwnd);
  for (HWND last : {frame_, calls_})
    if (Find(last)) DestroyWindow(last);
  for (const std::string& className : classesUsed_) ClassRegistry::Instance().Release(className);
  classesUsed_.clear();
  PostQuitMessage(0);
}

// Here no window procedure is running, so no procedure of a gone window can still use its record.
void State::ReleaseGoneWindows() {
  if (goneWindows_ == 0) return;
  std::erase_if(windows_, [](const std::unique_ptr<ClientWindow>& window) { return window->gone; });
  goneWindows_ = 0;
}

void State::Run(const std::function<void()>& fn) {
  if (GetCurrentThreadId() == threadId_) {
    fn();
    return;
  }
  std::exception_ptr failure;
  std::function<void()> call = [&] {
    try {
      fn();
    } catch (...) {
      failure = std::current_exception();
    }
  };
  SendMessageA(calls_, kRunCall, 0, reinterpret_cast<LPARAM>(&call));
  if (failure) std::rethrow_exception(failure);
}

void State::UseClass(std::string_view className) {
  if (classesUsed_.insert(Upper(className)).second) ClassRegistry::Instance().Acquire(className);
}

}  // namespace practice::detail

namespace practice {

bool PracticeClient::IsClientThread(DWORD threadId) {
  std::lock_guard lock(detail::liveThreadsMutex);
  return detail::liveThreads.count(threadId) > 0;
}

}  // namespace practice
