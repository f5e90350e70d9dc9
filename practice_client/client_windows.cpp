// The client's windows: their classes, their window procedures and how each kind is built.
#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

#include "client_state.h"

namespace practice::detail {
namespace {

// Runs a practice client's windows on a thread of their own and notes what reaches them. Work from
// other threads enters through Run, which sends it to a message-only window. A window message goes
// from the window procedure to Handle, which first lets Observe record it and raise events, then
// acts on it by the window's role or passes it to the system's default. The window records are
// used without a lock and so belong to the client's thread, while mutex_ guards the recorded
// messages, the events and the transcript that other threads read. Waiters are woken through
// eventAdded_, and teardown destroys the windows before it gives back their classes.
constexpr UINT kRunCall = WM_APP;
constexpr UINT kRaiseSwitchNotice = WM_APP + 1;  // wParam: 1 when IMs went on

constexpr char kCallsClass[] = "PracticeClientCalls";
constexpr char kFrameClass[] = "AOL Frame25";
constexpr char kChildClass[] = "AOL Child";
constexpr char kEditClass[] = "_AOL_Edit";
constexpr char kViewClass[] = "_AOL_View";
constexpr char kListboxClass[] = "_AOL_Listbox";
constexpr char kTextClass[] = "RICHCNTL";
constexpr char kIconClass[] = "_AOL_Icon";
constexpr char kButtonClass[] = "_AOL_Button";
constexpr char kStaticClass[] = "_AOL_Static";
constexpr char kStateProperty[] = "PracticeClientState";

constexpr UINT kSendImCommand = 1503;
constexpr UINT kFirstMdiChildId = 50000;       // far above the menu's commands
constexpr std::size_t kViewTextLimit = 32768;  // the view shows the latest lines only

// Hands a window's record to its procedure, because the first messages arrive before
// CreateWindowExA returns the handle. It is per thread, so clients creating windows at the same
// time cannot take each other's records.
thread_local ClientWindow* windowBeingCreated = nullptr;

HINSTANCE Module() { return GetModuleHandleA(nullptr); }

// Changes ASCII letters only, whatever the locale. Windows ignores case in class names, so names
// are compared and counted in this form.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::string TextOf(HWND hwnd) {
  std::string text(static_cast<std::size_t>(std::max(GetWindowTextLengthA(hwnd), 0)), '\0');
  // The size + 1 covers the terminator, which lands on the string's own. The result is cut to the
  // count really copied, since the length asked for beforehand may be larger than the text.
  if (!text.empty()) text.resize(static_cast<std::size_t>(GetWindowTextA(hwnd, text.data(), int(text.size()) + 1)));
  return text;
}

RECT Place(int x, int y, int width, int height) { return RECT{x, y, x + width, y + height}; }

RECT ClientArea(HWND hwnd) {
  RECT area{};
  GetClientRect(hwnd, &area);
  return area;
}

// The procedures are noexcept: on 32-bit Windows an exception cannot unwind through the window
// manager's frames, so one that reached them would end the client there on either bitness.
LRESULT CALLBACK ClientWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  auto* window = reinterpret_cast<ClientWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // No record is attached yet, so this is the first message of a window being made. Taking the
  // record out of the variable at once keeps a window created while this one handles its messages
  // from claiming it too.
  if (!window && windowBeingCreated) {
    window = std::exchange(windowBeingCreated, nullptr);
    window->state->Bind(*window, hwnd);
  }
  // Also reached after OnFinalDestroy has cleared the user data: a late message then gets the
  // default treatment instead of a record that is finished with.
  if (!window) return DefWindowProcA(hwnd, message, wParam, lParam);
  return window->state->Handle(*window, message, wParam, lParam);
}

// The dialog class has its own window procedure, so the record comes in as the creation parameter
// with WM_INITDIALOG and is kept in DWLP_USER. Messages before that find no record and go
// unrecorded.
INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == WM_INITDIALOG) {
    auto* window = reinterpret_cast<ClientWindow*>(lParam);
    SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
    window->state->Bind(*window, hwnd);
    return FALSE;
  }
  auto* window = reinterpret_cast<ClientWindow*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  return window ? window->state->HandleDialog(*window, message, wParam, lParam) : FALSE;
}

LRESULT CALLBACK MdiAreaProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  // The MDI area has no ClientWindow record, so its client is found through a window property,
  // which HandleMdiArea removes at the window's last message.
  auto* state = static_cast<State*>(GetPropA(hwnd, kStateProperty));
  return state ? state->HandleMdiArea(hwnd, message, wParam, lParam) : DefWindowProcA(hwnd, message, wParam, lParam);
}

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
    // A new name starts at zero, so only its first user goes on to register the class. Later
    // users, in whatever spelling, only raise the count.
    if (users_[Upper(name)]++ > 0) return;
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ClientWindowProc;
    windowClass.hInstance = Module();
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    // A string_view need not end in a null, so the name is copied, and the copy must live until
    // the registration below.
    const std::string className(name);
    windowClass.lpszClassName = className.c_str();
    RegisterClassExA(&windowClass);  // fails only for a class that exists already: then that one serves
  }
  void Release(const std::string& upperName) {
    std::lock_guard lock(mutex_);
    auto user = users_.find(upperName);
    // With two clients using a class, the first release takes the count from 2 to 1 and returns;
    // the second takes it to 0 and unregisters. An unknown name is ignored.
    if (user == users_.end() || --user->second > 0) return;
    users_.erase(user);
    // Windows refuses this while a window of the class still exists, which is why
    // DestroyEverything destroys the windows before it releases the classes.
    UnregisterClassA(upperName.c_str(), Module());
  }

 private:
  std::mutex mutex_;
  std::map<std::string, int> users_;
};

// Guards the set below, which the clients' threads change as they start and end while any thread
// may ask IsClientThread.
std::mutex liveThreadsMutex;
std::set<DWORD> liveThreads;

// An entry is one of three things: a separator when text is null, a popup when submenu has entries
// (its id is then unused), or else a command with its id.
struct MenuEntry {
  const char* text;  // nullptr: a separator
  UINT id;
  std::vector<MenuEntry> submenu;
};

// Fills the menu it is given and returns the same handle, so a submenu can be built by recursion
// within the call that appends it. An appended popup belongs to its parent and is destroyed with
// it.
HMENU BuildMenu(HMENU menu, const std::vector<MenuEntry>& entries) {
  for (const MenuEntry& entry : entries) {
    if (!entry.text)
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    else if (!entry.submenu.empty())
      AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(BuildMenu(CreatePopupMenu(), entry.submenu)), entry.text);
    else
      AppendMenuA(menu, MF_STRING, entry.id, entry.text);
  }
  return menu;
}

// The client's menu bar: the program runs its commands by the items' texts.
HMENU BuildMenuBar() {
  const MenuEntry separator{nullptr, 0, {}};
  return BuildMenu(
      CreateMenu(),
      {
          {"&File",
           0,
           {{"&New\tCtrl+N", 1001, {}},
            {"&Open...\tCtrl+O", 1002, {}},
            {"&Save\tCtrl+S", 1003, {}},
            {"Save &As...", 1004, {}},
            separator,
            {"&Print...", 1005, {}},
            {"Print Set&up...", 1006, {}},
            separator,
            {"E&xit", 1007, {}}}},
          {"&Edit",
           0,
           {{"&Undo\tCtrl+Z", 1101, {}},
            separator,
            {"Cu&t\tCtrl+X", 1102, {}},
            {"&Copy\tCtrl+C", 1103, {}},
            {"&Paste\tCtrl+V", 1104, {}},
            {"Select &All", 1105, {}}}},
          {"&Go To",
           0,
           {{"&Keyword...\tCtrl+K", 1201, {}},
            {"&Lobby\tCtrl+L", 1202, {}},
            {"&Favorite Places", 0, {{"&Edit Favorite Places...", 1211, {}}, {"America Online &Store", 1212, {}}}},
            separator,
            {"&Edit Go To Menu", 1203, {}}}},
          {"&Mail",
           0,
           {{"&Compose Mail\tCtrl+M", 1301, {}},
            {"&Read New Mail\tCtrl+R", 1302, {}},
            {"Check Mail You've &Read", 1303, {}},
            {"Check Mail You've &Sent", 1304, {}},
            separator,
            {"&Personal Filing Cabinet", 1305, {}}}},
          {"&Members",
           0,
           {{"&Member Directory", 1501, {}},
            {"Get a Member's &Profile\tCtrl+G", 1502, {}},
            {"&Send an Instant Message\tCtrl+I", kSendImCommand, {}},
            {"&Buddy List", 1504, {}},
            separator,
            {"My &AOL", 0, {{"Set Up &Screen Names", 1511, {}}, {"&Passwords", 1512, {}}}},
            {"Pr&eferences...", 1505, {}}}},
          {"&Window",
           0,
           {{"&Cascade", 1601, {}},
            {"&Tile", 1602, {}},
            {"&Arrange Icons", 1603, {}},
            {"Close &All", 1604, {}},
            separator,
            {"&Remember Window Size and Position", 1605, {}}}},
          {"&Help", 0, {{"&Contents", 1701, {}}, {"&About America Online...", 1702, {}}}},
      });
}

// The index must be 0 to 9, as the loop in OpenSendIm gives it; the last one is the caption of the
// icon that sends.
const char* IconCaption(int index) {
  static const char* const captions[] = {"Font",      "Text Color", "Background", "Bold",  "Italic",
                                         "Underline", "Left",       "Center",     "Right", "Send"};
  return captions[index];
}

std::string ButtonCaption(int index) {
  if (index == 0) return "OK";
  if (index == 1) return "Cancel";
  // The index counts from zero and the caption from one, so the third button, index 2, reads
  // "Button 3".
  return "Button " + std::to_string(index + 1);
}

}  // namespace

// --- The thread, its start and its end ---

State::State(std::string_view frameTitle) {
  // A manual-reset event, unset at first: it stays set after an event is added until WaitForEvents
  // resets it.
  eventAdded_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::promise<void> started;
  std::future<void> startedFuture = started.get_future();
  thread_ = std::thread([this, title = std::string(frameTitle), &started] { ThreadMain(title, started); });
  try {
    // Blocks until ThreadMain has made the calls window and the frame, or rethrows here what
    // stopped it. After this, Run has a window to send to.
    startedFuture.get();
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the thread and the
    // handle are dealt with here. The join ends because DestroyEverything has already posted the
    // quit message.
    thread_.join();
    CloseHandle(eventAdded_);
    throw;
  }
}

State::~State() {
  // A window can be destroyed only by the thread that made it, so the teardown is run over there.
  // It also posts the quit that lets the join below return.
  Run([this] { DestroyEverything(); });
  thread_.join();
  // Only after the join, since the client's thread sets this event whenever it adds one.
  CloseHandle(eventAdded_);
}

void State::ThreadMain(std::string frameTitle, std::promise<void>& started) {
  // Set before any window exists, since Run and DestroyEverything compare thread ids with it.
  threadId_ = GetCurrentThreadId();
  {
    std::lock_guard lock(liveThreadsMutex);
    liveThreads.insert(threadId_);
  }
  try {
    UseClass(kCallsClass);
    // A message-only window, never shown, which receives the calls from other threads. It comes
    // before the frame so that it is there for whatever the frame's windows post or send.
    calls_ = CreateBound(NewWindow(Role::Calls, kCallsClass), 0, 0, {}, HWND_MESSAGE, nullptr, nullptr);
    CreateFrame(frameTitle);
    started.set_value();
  } catch (...) {
    // Windows and classes go before the failure is passed on, so the constructor's caller sees the
    // exception only once they are released. The quit posted here ends the loop below at once.
    DestroyEverything();
    started.set_exception(std::current_exception());
  }
  MSG message;
  // GetMessageA gives 0 for the quit message and -1 on an error; the comparison ends the loop for
  // both.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  std::lock_guard lock(liveThreadsMutex);
  liveThreads.erase(threadId_);
}

// Runs on the client's thread, either from the destructor through Run or from ThreadMain when the
// start fails halfway, so it copes with a frame or calls window that was never made.
void State::DestroyEverything() {
  // Set first, so that the hiding, painting and destroying that follow raise no events of their
  // own, as if the program had caused them.
  closing_ = true;
  // A record whose creation failed has no handle, and one past its last message is marked gone;
  // both are skipped.
  auto alive = [](const ClientWindow& window) { return window.hwnd && !window.gone; };
  // Children of windows that are not ours first, then the top-level windows, the frame last.
  for (auto& window : windows_)
    if (alive(*window) && !IsTopLevel(*window) &&
        GetWindowThreadProcessId(GetAncestor(window->hwnd, GA_ROOT), nullptr) != threadId_)
      DestroyWindow(window->hwnd);
  // MDI children and controls inside our own windows are not listed here: they go with their
  // parents.
  for (auto& window : windows_)
    if (alive(*window) && IsTopLevel(*window) && window->hwnd != frame_ && window->hwnd != calls_)
      DestroyWindow(window->hwnd);
  // Find returns null for a handle that is null or already destroyed, so a start that failed
  // before the frame was made passes through here too.
  for (HWND last : {frame_, calls_})
    if (Find(last)) DestroyWindow(last);
  // One release for each name in the set, matching the single Acquire that UseClass made for it.
  for (const std::string& className : classesUsed_) ClassRegistry::Instance().Release(className);
  classesUsed_.clear();
  PostQuitMessage(0);
}

// Runs fn on the client's thread and returns when it is done. On that thread already, it calls fn
// directly; from elsewhere, the calls window's procedure runs it.
void State::Run(const std::function<void()>& fn) {
  if (GetCurrentThreadId() == threadId_) {
    fn();
    return;
  }
  // The window procedures are noexcept, so an exception from fn must be caught on the client's
  // thread, kept here and thrown again on the caller's.
  std::exception_ptr failure;
  std::function<void()> call = [&] {
    try {
      fn();
    } catch (...) {
      failure = std::current_exception();
    }
  };
  // SendMessageA returns only after the call has been handled, so the pointer to a local and the
  // captured references stay valid for as long as they are used. Posting would break that.
  SendMessageA(calls_, kRunCall, 0, reinterpret_cast<LPARAM>(&call));
  if (failure) std::rethrow_exception(failure);
}

// --- Making windows ---

void State::UseClass(std::string_view className) {
  // The registry counts clients, not windows: only the first use of a name by this client acquires
  // it, so a hundred controls of one class still need one release.
  if (classesUsed_.insert(Upper(className)).second) ClassRegistry::Instance().Acquire(className);
}

// The record is made before its window, since the window's first message already needs it. The
// vector holds pointers, so the reference returned stays valid when the vector grows.
ClientWindow& State::NewWindow(Role role, std::string_view className) {
  auto window = std::make_unique<ClientWindow>();
  window->state = this;
  window->role = role;
  window->className = className;
  windows_.push_back(std::move(window));
  return *windows_.back();
}

// A text given at creation must be shorter than 32767 characters (with a longer one Wine fails
// the creation), so a longer one is set once the window is made.
HWND State::CreateBound(ClientWindow& window, DWORD exStyle, DWORD style, RECT place, HWND parent, HMENU menu,
                        void* createParams, std::string_view text) {
  constexpr std::size_t kCreationTextLimit = 0x7FFF;
  // A text of 32766 characters still goes in with the creation; one of 32767 is replaced by an
  // empty string here and set further down.
  const std::string creationText(text.size() < kCreationTextLimit ? text : std::string_view{});
  ClientWindow* outer = std::exchange(windowBeingCreated, &window);
  HWND hwnd = CreateWindowExA(exStyle, window.className.c_str(), creationText.c_str(), style, place.left, place.top,
                              place.right - place.left, place.bottom - place.top, parent, menu, Module(), createParams);
  // Restores what an enclosing creation had pending. It also withdraws this record if the window's
  // own procedure never claimed it, so that no later window takes it by mistake.
  windowBeingCreated = outer;
  if (!hwnd) throw std::runtime_error("the practice client could not create a window of class " + window.className);
  if (!window.hwnd) {  // a class of that name was there before us: it keeps its own procedure and records nothing
    window.hwnd = hwnd;
    byHandle_[hwnd] = &window;
  }
  // Set quietly, so the client's own text does not appear among the messages recorded for the
  // window.
  if (text.size() >= kCreationTextLimit) SetTextQuietly(hwnd, text);
  return hwnd;
}

// Ties record and handle together in both directions, at the window's first message or, for a
// dialog, at WM_INITDIALOG. From then on Handle and Find can rely on window.hwnd.
void State::Bind(ClientWindow& window, HWND hwnd) {
  window.hwnd = hwnd;
  byHandle_[hwnd] = &window;
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&window));
  std::lock_guard lock(mutex_);
  messages_.erase(hwnd);  // a handle used again starts a new record
}

// Knows only windows the client made and that have not had their last message; for other handles,
// null included, it gives null.
ClientWindow* State::Find(HWND hwnd) const {
  auto found = byHandle_.find(hwnd);
  return found == byHandle_.end() ? nullptr : found->second;
}

// These windows need the MDI child default procedure, and they are not painted as controls. A new
// role for an MDI child must be added here.
bool State::IsMdiChild(const ClientWindow& window) const {
  switch (window.role) {
    case Role::MdiChild:
    case Role::Im:
    case Role::ChatRoom:
    case Role::SendIm:
      return true;
    default:
      return false;
  }
}

// Decides which windows report being shown or hidden, which ones DestroyEverything destroys by
// themselves, and which leave painting to the default procedure.
bool State::IsTopLevel(const ClientWindow& window) const {
  switch (window.role) {
    case Role::Calls:
    case Role::Frame:
    case Role::TopLevel:
    case Role::Modal:
      return true;
    default:
      return false;
  }
}

void State::CreateFrame(std::string_view title) {
  UseClass(kFrameClass);
  UseClass(kChildClass);
  ClientWindow& frame = NewWindow(Role::Frame, kFrameClass);
  // WM_CREATE arrives inside this call and makes the MDI area, so mdiArea_ is set when it returns,
  // while frame_ is not yet set during it.
  frame_ = CreateBound(frame, 0, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, Place(20, 20, 1000, 740), nullptr,
                       BuildMenuBar(), nullptr);
  SetTextQuietly(frame_, title);
  ShowWindow(frame_, SW_SHOWNORMAL);
  UpdateWindow(frame_);
  // Set last: until ready is true, the frame's first showing and focus raise no events.
  frame.visible = frame.ready = true;
}

void State::OnCreateFrame(HWND frame) {
  CLIENTCREATESTRUCT mdi{nullptr, kFirstMdiChildId};
  // Made with no size, since DefFrameProcA fits the MDI area to the frame whenever the frame is
  // sized.
  mdiArea_ = CreateWindowExA(WS_EX_CLIENTEDGE, "MDIClient", nullptr,
                             WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 0, 0, 0, 0, frame,
                             nullptr, Module(), &mdi);
  if (!mdiArea_) return;
  // The system's MDI area, with our recording procedure in front of it.
  SetPropA(mdiArea_, kStateProperty, this);
  // The property is set before the procedure is swapped, so MdiAreaProc finds its client from its
  // first message on. The old procedure is kept, because HandleMdiArea hands every message on to
  // it.
  mdiAreaProc_ =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(mdiArea_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MdiAreaProc)));
}

// A window comes with its caption, as the client's do, and its children follow: the program may
// find an IM a moment before its text control is there, and finds it complete at the next look.
HWND State::CreateMdiChild(Role role, std::string_view className, std::string_view caption, SIZE size,
                           const AddChildren& addChildren) {
  UseClass(className);
  ClientWindow& window = NewWindow(role, className);
  // CreateBound takes the width as right minus left, so adding the size to CW_USEDEFAULT on both
  // sides gives back the plain size, for example 420, while the position remains the system's
  // choice.
  RECT place{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + size.cx, CW_USEDEFAULT + size.cy};
  HWND hwnd = CreateBound(window, WS_EX_MDICHILD, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, place,
                          mdiArea_, nullptr, nullptr, caption);
  if (addChildren) addChildren(window);
  window.ready = true;
  return hwnd;
}

HWND State::CreateTopLevel(Role role, std::string_view className, std::string_view title, HWND owner, SIZE size,
                           const AddChildren& addChildren) {
  UseClass(className);
  ClientWindow& window = NewWindow(role, className);
  // With an owner the window is a popup that stays above it and is destroyed with it; without one
  // it stands by itself.
  const DWORD style = owner ? WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX : WS_OVERLAPPEDWINDOW;
  HWND hwnd = CreateBound(window, 0, style, Place(160, 140, size.cx, size.cy), owner, nullptr, nullptr);
  if (addChildren) addChildren(window);
  SetTextQuietly(hwnd, title);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  // The showing just above raised no event, as ready was still false. Noting the window as visible
  // makes a later hiding count as a change.
  window.visible = window.ready = true;
  return hwnd;
}

// Returns the record rather than the handle so that the caller can set the owner. That happens
// after creation, so messages during creation find no owner yet.
ClientWindow& State::CreateChild(Role role, HWND parent, std::string_view className, std::string_view text,
                                 RECT place) {
  UseClass(className);
  ClientWindow& window = NewWindow(role, className);
  CreateBound(window, 0, WS_CHILD | WS_VISIBLE, place, parent, nullptr, nullptr, text);
  window.ready = true;
  return window;
}

// For texts the client sets itself: Record skips everything while quiet_ is on. The flag has no
// lock, and the window is expected to belong to this thread, so that its procedure runs within the
// call.
void State::SetTextQuietly(HWND window, std::string_view text) {
  const std::string windowText(text);
  quiet_ = true;
  SetWindowTextA(window, windowText.c_str());
  quiet_ = false;
}

HWND State::SignOn(std::string_view caption) {
  // Signing on again only gives the window already open a new caption. OnFinalDestroy clears
  // welcome_, so after a sign-off, or a closing by the program, a new window is made.
  if (welcome_) {
    SetTextQuietly(welcome_, caption);
    return welcome_;
  }
  welcome_ = CreateMdiChild(Role::MdiChild, kChildClass, caption, {420, 280}, nullptr);
  return welcome_;
}

void State::SignOff() {
  if (welcome_) Destroy(welcome_);
}

HWND State::OpenChatRoom(std::string_view name) {
  HWND room = CreateMdiChild(Role::ChatRoom, kChildClass, name, {560, 380}, [this](ClientWindow& room) {
    const RECT area = ClientArea(room.hwnd);
    const int listWidth = 160, editHeight = 26, gap = 8;
    // Three gaps: left of the view, between view and list, and right of the list. In an area 540
    // wide the view gets 540 - 160 - 24 = 356, the list starts at 372 and ends at 532, 8 short of
    // the edge.
    const int viewWidth = area.right - listWidth - 3 * gap, viewHeight = area.bottom - editHeight - 3 * gap;
    CreateChild(Role::ChatEdit, room.hwnd, kEditClass, "",
                Place(gap, area.bottom - editHeight - gap, area.right - 2 * gap, editHeight))
        .owner = &room;
    room.view = CreateChild(Role::Control, room.hwnd, kViewClass, "", Place(gap, gap, viewWidth, viewHeight)).hwnd;
    CreateChild(Role::Control, room.hwnd, kListboxClass, "", Place(viewWidth + 2 * gap, gap, listWidth, viewHeight));
  });
  // The newest room is last, which is the one CloseChatRoom destroys. OnFinalDestroy takes a room
  // out of the list, however it was closed.
  chatRooms_.push_back(room);
  return room;
}

void State::CloseChatRoom() {
  if (!chatRooms_.empty()) Destroy(chatRooms_.back());
}

HWND State::DeliverIm(std::string_view caption, std::string_view controlText, bool hasText) {
  HWND im = CreateMdiChild(Role::Im, kChildClass, caption, {420, 240}, [&](ClientWindow& im) {
    // An IM without its text control is a case of its own: the window opens and is reported just
    // the same.
    if (!hasText) return;
    const RECT area = ClientArea(im.hwnd);
    CreateChild(Role::ImText, im.hwnd, kTextClass, controlText, Place(8, 8, area.right - 16, area.bottom - 16)).owner =
        &im;
  });
  // Added after the children are made, so whoever waited for this event finds the text control in
  // place.
  AddEvent(kImOpened, std::string(caption), im);
  return im;
}

HWND State::OpenSendIm() {
  return CreateMdiChild(Role::SendIm, kChildClass, "Send Instant Message", {520, 300}, [this](ClientWindow& window) {
    const RECT area = ClientArea(window.hwnd);
    const int width = area.right - 16;
    window.recipient = CreateChild(Role::Control, window.hwnd, kEditClass, "", Place(8, 8, width, 24)).hwnd;
    window.message =
        CreateChild(Role::Control, window.hwnd, kTextClass, "", Place(8, 40, width, area.bottom - 100)).hwnd;
    for (int i = 0; i < 10; ++i) {
      // Only the tenth icon, index 9 at x = 8 + 48 * 9 = 440, sends; the nine before it just
      // report being pressed.
      const Role role = i == 9 ? Role::SendIcon : Role::Button;
      CreateChild(role, window.hwnd, kIconClass, IconCaption(i), Place(8 + 48 * i, area.bottom - 48, 44, 40)).owner =
          &window;
    }
  });
}

HWND State::RaiseIdlePrompt() {
  return CreateTopLevel(
      Role::Modal, "_AOL_Palette", "America Online Timer", frame_, {360, 150}, [this](ClientWindow& prompt) {
        CreateChild(Role::Label, prompt.hwnd, kStaticClass,
                    "You have been idle for 45 minutes. Press OK to stay online.", Place(12, 12, 330, 40));
        CreateChild(Role::Dismisser, prompt.hwnd, kButtonClass, "OK", Place(136, 64, 80, 28)).owner = &prompt;
      });
}

HWND State::RaiseModal(std::string_view title, const std::vector<std::string>& childCaptions, int buttonCount) {
  // Each label adds a row of 24. With three captions the window is 172 high, the labels sit at 12,
  // 36 and 60, and the buttons at 84 + 8 = 92.
  const int height = 100 + 24 * static_cast<int>(childCaptions.size());
  return CreateTopLevel(Role::Modal, "_AOL_Modal", title, frame_, {400, height}, [&](ClientWindow& modal) {
    int y = 12;
    for (const std::string& caption : childCaptions) {
      CreateChild(Role::Label, modal.hwnd, kStaticClass, caption, Place(12, y, 370, 20));
      y += 24;
    }
    for (int i = 0; i < buttonCount; ++i) {
      // Only the first button closes the modal; the others just report being pressed. A count of
      // zero leaves a window without buttons.
      const Role role = i == 0 ? Role::Dismisser : Role::Button;
      CreateChild(role, modal.hwnd, kButtonClass, ButtonCaption(i), Place(12 + 92 * i, y + 8, 84, 28)).owner = &modal;
    }
  });
}

// A real dialog, of the dialog class "#32770", built from a template with no controls.
HWND State::RaiseNotice(std::string_view text) {
  // This class is the system's own, so it does not go through UseClass, and the dialog manager
  // makes the window, so it does not go through CreateBound: DialogProc attaches the record
  // instead.
  ClientWindow& notice = NewWindow(Role::Modal, "#32770");
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  // style, extended style, no items, position and size in dialog units, no menu, default class, no title
  alignas(4) const WORD dialogTemplate[] = {LOWORD(style), HIWORD(style), 0, 0, 0, 0, 0, 200, 64, 0, 0, 0};
  // The style leaves out WS_VISIBLE, so the dialog stays hidden until its label, button and title
  // are there and it is shown below.
  HWND hwnd = CreateDialogIndirectParamA(Module(), reinterpret_cast<LPCDLGTEMPLATEA>(dialogTemplate), frame_,
                                         DialogProc, reinterpret_cast<LPARAM>(&notice));
  if (!hwnd) throw std::runtime_error("the practice client could not create its notice dialog");
  const RECT area = ClientArea(hwnd);
  CreateChild(Role::Label, hwnd, kStaticClass, text, Place(12, 12, area.right - 24, 40));
  CreateChild(Role::Dismisser, hwnd, kButtonClass, "OK", Place(area.right / 2 - 40, area.bottom - 40, 80, 28)).owner =
      &notice;
  SetTextQuietly(hwnd, "America Online");
  ShowWindow(hwnd, SW_SHOWNORMAL);
  notice.visible = notice.ready = true;
  return hwnd;
}

HWND State::AddChild(HWND parent, std::string_view className, std::string_view caption) {
  // Null when the parent is not one of the client's windows; the child then gets a role that needs
  // no owner.
  ClientWindow* parentWindow = Find(parent);
  const std::string upper = Upper(className);
  Role role = Role::Control;
  // A button added this way has no owner, so pressing it raises an event and closes nothing.
  if (upper == Upper(kButtonClass) || upper == Upper(kIconClass))
    role = Role::Button;
  else if (parentWindow && parentWindow->role == Role::Im && upper == kTextClass)
    role = Role::ImText;
  else if (parentWindow && parentWindow->role == Role::ChatRoom && upper == Upper(kEditClass))
    role = Role::ChatEdit;
  // Counts the children already there to place the new one below them: with two present it goes to
  // y = 8 + 28 * 2 = 64.
  int siblings = 0;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ++siblings;
  ClientWindow& child = CreateChild(role, parent, className, caption, Place(8, 8 + 28 * siblings, 240, 24));
  if (role == Role::ImText || role == Role::ChatEdit) child.owner = parentWindow;
  return child.hwnd;
}

HWND State::AddMdiChild(std::string_view className, std::string_view caption) {
  return CreateMdiChild(Role::MdiChild, className, caption, {360, 220}, nullptr);
}

HWND State::AddTopLevel(std::string_view className, std::string_view title) {
  return CreateTopLevel(Role::TopLevel, className, title, nullptr, {360, 240}, nullptr);
}

void State::Destroy(HWND window) {
  // Closing a window that is already gone does nothing, so a caller need not know whether the
  // program closed it first.
  if (!IsWindow(window)) return;
  // An MDI child is destroyed through its MDI area, which then keeps its own account of the
  // children and the active one.
  if (GetParent(window) == mdiArea_ && (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_MDICHILD))
    SendMessageA(mdiArea_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
  else
    DestroyWindow(window);
}

// --- Messages ---

void State::Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The client's own text changes are not what the program did, so they leave no trace.
  if (quiet_) return;
  RecordedMessage recorded{message, wParam, lParam, ""};
  switch (message) {
    case WM_SETTEXT:
      // The pointer is good only while the message is being handled, so the text is copied and the
      // pointer dropped.
      recorded.lParam = 0;
      if (lParam) recorded.text = reinterpret_cast<const char*>(lParam);
      break;
    case WM_CHAR:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_CLOSE:
    case WM_COMMAND:
      break;
    default:
      return;
  }
  std::lock_guard lock(mutex_);
  messages_[hwnd].push_back(std::move(recorded));
}

// What every window of the client notes of a message before it acts on it.
void State::Observe(ClientWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Recording comes before any handling, because a message such as WM_CLOSE can end with the
  // window destroyed.
  Record(window.hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CLOSE:
      OnClose(window);
      break;
    case WM_SHOWWINDOW:
      if (lParam == 0) OnVisibility(window, wParam != 0);  // not a change of its owner's
      break;
    case WM_WINDOWPOSCHANGED:
      if (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW) OnVisibility(window, true);
      break;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) OnMinimised(window);
      break;
    case WM_SETFOCUS:
      if (window.role == Role::Frame && window.ready) AddEvent(kFocus, "", window.hwnd);
      break;
    case WM_DESTROY:
      // At WM_DESTROY the children still exist and texts can be read. WM_NCDESTROY, the last
      // message, is where the record lets go of the handle.
      OnDestroy(window);
      break;
    case WM_NCDESTROY:
      OnFinalDestroy(window);
      break;
    default:
      break;
  }
}

LRESULT State::Handle(ClientWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
  Observe(window, message, wParam, lParam);
  switch (message) {
    case kRunCall:
      // The lParam is followed as a pointer only on the calls window. On any other window the same
      // message number goes to the default procedure.
      if (window.role != Role::Calls) break;
      (*reinterpret_cast<const std::function<void()>*>(lParam))();
      return 0;
    case kRaiseSwitchNotice:
      if (window.role != Role::Calls) break;
      RaiseNotice(wParam ? "You are now accepting Instant Messages." : "You are now ignoring Instant Messages.");
      return 0;
    case WM_CREATE:
      if (window.role == Role::Frame) OnCreateFrame(window.hwnd);
      break;
    case WM_COMMAND:
      if (window.role != Role::Frame) break;
      // Commands below 50000 are the menu's and end here. From 50000 on they select MDI children,
      // so they are noted and then still passed to DefFrameProcA.
      OnMenuCommand(wParam);
      if (LOWORD(wParam) >= kFirstMdiChildId) break;  // the MDI area's own commands
      return 0;
    case WM_CLOSE:
      // The request was recorded in Observe already; unless closeImText_ is set, the control then
      // stays open. If it is set, the default procedure destroys it.
      if (window.role == Role::ImText && !closeImText_) return 0;
      break;
    case WM_CHAR:
      if (window.role != Role::ChatEdit) break;
      OnChatChar(window, wParam);
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      if (window.role != Role::Button && window.role != Role::Dismisser && window.role != Role::SendIcon) break;
      OnPressHalf(window, message, wParam);  // may destroy the button: nothing of it is touched after
      return 0;
    case WM_PAINT:
      // Controls draw themselves in Paint. Top-level windows and MDI children leave painting to
      // their default procedures.
      if (IsTopLevel(window) || IsMdiChild(window)) break;
      Paint(window);
      if (window.role == Role::ImText) OnTextPainted(window);
      return 0;
    case WM_SETTEXT:
      // The default procedure stores the text below but does not know how Paint draws it, so the
      // control is invalidated here. Clearing painted lets OnTextPainted report the new text as
      // well.
      if (!IsTopLevel(window) && !IsMdiChild(window)) InvalidateRect(window.hwnd, nullptr, TRUE);
      window.painted = false;  // a new text, not painted yet
      break;
    default:
      break;
  }
  return Default(window, message, wParam, lParam);
}

INT_PTR State::HandleDialog(ClientWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
  Observe(window, message, wParam, lParam);
  if (message == WM_CLOSE) {
    DestroyWindow(window.hwnd);  // the dialog manager would only send a cancel command
    return TRUE;
  }
  // The dialog's record is found through DWLP_USER, which OnFinalDestroy does not clear, so it is
  // cleared here.
  if (message == WM_NCDESTROY) SetWindowLongPtrA(window.hwnd, DWLP_USER, 0);
  return FALSE;
}

LRESULT State::HandleMdiArea(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Record(hwnd, message, wParam, lParam);
  // The property must be removed before the window is gone; the system's procedure still gets this
  // last message from the call below.
  if (message == WM_NCDESTROY) RemovePropA(hwnd, kStateProperty);
  return CallWindowProcA(mdiAreaProc_, hwnd, message, wParam, lParam);
}

// Each kind of window needs its own default procedure: the frame's also looks after the MDI area,
// and an MDI child's handles its activation and maximising.
LRESULT State::Default(ClientWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window.role == Role::Frame) return DefFrameProcA(window.hwnd, mdiArea_, message, wParam, lParam);
  if (IsMdiChild(window)) return DefMDIChildProcA(window.hwnd, message, wParam, lParam);
  return DefWindowProcA(window.hwnd, message, wParam, lParam);
}

void State::OnMenuCommand(WPARAM wParam) {
  const UINT command = LOWORD(wParam);
  AddEvent(kMenuCommand, std::to_string(command), frame_);
  if (command == kSendImCommand) OpenSendIm();
}

// The IM's text control records its own end instead: its close request is the program killing it.
void State::OnClose(ClientWindow& window) {
  if (window.role != Role::ImText) AddEvent(kClosed, TextOf(window.hwnd), window.hwnd);
}

void State::OnDestroy(ClientWindow& window) {
  // A parent gets WM_DESTROY before its children do, so an IM is marked dying by the time its text
  // control is destroyed. Only a control destroyed on its own, with its IM left open, raises the
  // event.
  window.dying = true;
  if (window.role == Role::ImText && window.owner && !window.owner->dying && !closing_)
    AddEvent(kTextDestroyed, TextOf(window.owner->hwnd), window.hwnd);
}

void State::OnFinalDestroy(ClientWindow& window) {
  // The record is marked, unlinked from the handle and taken out of the lookups, so a handle the
  // system gives out again cannot lead back to it.
  window.gone = true;
  SetWindowLongPtrA(window.hwnd, GWLP_USERDATA, 0);
  byHandle_.erase(window.hwnd);
  if (window.hwnd == welcome_) welcome_ = nullptr;
  std::erase(chatRooms_, window.hwnd);
}

// The client's top-level windows shown or hidden on request, as Upchat does it. Showing a
// minimised window again sends no WM_SHOWWINDOW, so its change of position tells instead.
void State::OnVisibility(ClientWindow& window, bool visible) {
  // One showing can arrive both as WM_SHOWWINDOW and as a change of position; comparing with the
  // state last noted makes it one event.
  if (!window.ready || closing_ || !IsTopLevel(window) || window.visible == visible) return;
  window.visible = visible;
  AddEvent(visible ? kShown : kHidden, TextOf(window.hwnd), window.hwnd);
}

void State::OnMinimised(ClientWindow& window) {
  if (window.ready && !closing_) AddEvent(kMinimised, TextOf(window.hwnd), window.hwnd);
}

// Each text an IM's control holds is painted once, when it first shows: that is when a punt's
// rendering code would run.
void State::OnTextPainted(ClientWindow& text) {
  // The exchange marks the text as painted, so later repaints of the same text raise nothing until
  // WM_SETTEXT clears the mark.
  if (std::exchange(text.painted, true) || closing_) return;
  AddEvent(kTextPainted, text.owner ? TextOf(text.owner->hwnd) : std::string(), text.hwnd);
}

void State::OnChatChar(ClientWindow& edit, WPARAM code) {
  std::string text = TextOf(edit.hwnd);
  if (code == '\r') {
    // Goes straight to the default procedure, past ClientWindowProc, so the client's own edit is
    // not recorded as a text the program set.
    DefWindowProcA(edit.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    {
      // The lock ends with this block because AddEvent takes the same mutex.
      std::lock_guard lock(mutex_);
      transcript_.push_back(text);
    }
    HWND room = edit.owner ? edit.owner->hwnd : GetParent(edit.hwnd);
    AddEvent(kChatLine, text, room);
    if (edit.owner) ShowInView(*edit.owner, text);
  } else {
    // The edit keeps its text by rewriting it whole: "hi", a backspace and "o" leave "ho". A
    // backspace on an empty text does nothing.
    if (code == '\b') {
      if (!text.empty()) text.pop_back();
    } else {
      text += static_cast<char>(code);
    }
    DefWindowProcA(edit.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  InvalidateRect(edit.hwnd, nullptr, TRUE);
}

void State::ShowInView(ClientWindow& room, const std::string& line) {
  // The view can be destroyed on its own while the room stays open; the line is then in the
  // transcript and the events only.
  if (!room.view || !IsWindow(room.view)) return;
  std::string shown = TextOf(room.view);
  if (!shown.empty()) shown += "\r\n";
  shown += line;
  if (shown.size() > kViewTextLimit) {
    // Cuts at a line's start. With 33000 characters the search begins at 232 and everything up to
    // and including the next line break goes, so slightly less than the limit may remain. With no
    // break after that point, exactly the last 32768 are kept.
    const std::size_t lineStart = shown.find("\r\n", shown.size() - kViewTextLimit);
    shown.erase(0, lineStart == std::string::npos ? shown.size() - kViewTextLimit : lineStart + 2);
  }
  DefWindowProcA(room.view, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  InvalidateRect(room.view, nullptr, TRUE);
}

// A press is both halves on the same control, in order: key down and up, or button down and up.
void State::OnPressHalf(ClientWindow& button, UINT message, WPARAM wParam) {
  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) button.keyDown = true;
      break;
    case WM_KEYUP:
      // A key up without its key down does nothing. The flag is cleared before Press, since Press
      // may destroy the button.
      if (wParam == VK_SPACE && std::exchange(button.keyDown, false)) Press(button);
      break;
    case WM_LBUTTONDOWN:
      button.buttonDown = true;
      break;
    case WM_LBUTTONUP:
      if (std::exchange(button.buttonDown, false)) Press(button);
      break;
    default:
      break;
  }
}

void State::Press(ClientWindow& button) {
  // The send icon reports the IM it sends and raises no pressed event.
  if (button.role == Role::SendIcon) {
    if (button.owner) SendImOf(*button.owner);
    return;
  }
  const std::string caption = TextOf(button.hwnd);
  // A button without a caption is reported by its class name, so the event still tells what was
  // pressed.
  AddEvent(kPressed, caption.empty() ? button.className : caption, button.hwnd);
  // Must stay the last step, because destroying the owner destroys this button with it. An owner
  // already gone is left alone.
  if (button.role == Role::Dismisser && button.owner && !button.owner->gone) DestroyWindow(button.owner->hwnd);
}

void State::SendImOf(ClientWindow& sendWindow) {
  const std::string recipient = TextOf(sendWindow.recipient);
  // Recipient and message share one detail string, with a tab between them.
  AddEvent(kImSent, recipient + "\t" + TextOf(sendWindow.message), sendWindow.hwnd);
  const std::string command = Upper(recipient);
  // The service answers its IM switch commands; the notice comes a moment after the send.
  if (answerImSwitch_ && (command == "$IM_OFF" || command == "$IM_ON"))
    PostMessageA(calls_, kRaiseSwitchNotice, command == "$IM_ON", 0);
}

void State::Paint(ClientWindow& window) {
  PAINTSTRUCT paint;
  // BeginPaint also marks the area as painted; without it the system would go on asking with
  // WM_PAINT.
  HDC dc = BeginPaint(window.hwnd, &paint);
  RECT area = ClientArea(window.hwnd);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  std::string text = TextOf(window.hwnd);
  constexpr std::size_t kShownLimit = 4096;  // a text of megabytes shows only its start (the view, its end)
  if (text.size() > kShownLimit)
    text = Upper(window.className) == Upper(kViewClass) ? text.substr(text.size() - kShownLimit)
                                                        : text.substr(0, kShownLimit);
  SetBkMode(dc, TRANSPARENT);
  switch (window.role) {
    case Role::Button:
    case Role::Dismisser:
    case Role::SendIcon:
      DrawFrameControl(dc, &area, DFC_BUTTON, DFCS_BUTTONPUSH);
      DrawTextA(dc, text.data(), int(text.size()), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      break;
    case Role::Label:
      DrawTextA(dc, text.data(), int(text.size()), &area, DT_WORDBREAK | DT_NOPREFIX);
      break;
    default:
      FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      DrawEdge(dc, &area, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
      InflateRect(&area, -2, -2);
      DrawTextA(dc, text.data(), int(text.size()), &area, DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
      break;
  }
  // The device context gets its own font back before it is given up.
  SelectObject(dc, oldFont);
  EndPaint(window.hwnd, &paint);
}

// --- Events ---

void State::AddEvent(std::string_view kind, std::string detail, HWND window) {
  ClientEvent event{PracticeClient::NowMicros(), std::string(kind), std::move(detail), window};
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  // Set after the event is in the list and the lock released, so a waiter that wakes finds it
  // there.
  SetEvent(eventAdded_);
}

std::vector<ClientEvent> State::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

// Empties the events only; the recorded messages and the transcript stay.
void State::ClearEvents() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

bool State::WaitForEvents(std::string_view kind, std::chrono::milliseconds timeout, std::size_t count) const {
  // A fixed deadline, so waking up for other messages or events does not lengthen the wait.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto seen = [&] {
    std::lock_guard lock(mutex_);
    // Counts every event of this kind since the last clearing, including those from before the
    // wait, and is satisfied by count or more.
    return static_cast<std::size_t>(std::count_if(events_.begin(), events_.end(),
                                                  [&](const ClientEvent& e) { return e.kind == kind; })) >= count;
  };
  for (;;) {
    // Reset before the list is looked at: an event added between the two leaves the flag set and
    // the wait below returns at once. The other way round, it could be missed.
    ResetEvent(eventAdded_);
    if (seen()) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Checked after the list, so a timeout of zero still gets one look.
    if (left.count() <= 0) return false;
    // The caller's own windows and timers go on while it waits, as the program's do in its waits.
    MsgWaitForMultipleObjects(1, &eventAdded_, FALSE, static_cast<DWORD>(std::min<long long>(left.count(), 10)),
                              QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // The quit message belongs to the caller's own loop, so it is put back for that loop to
        // find.
        PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

std::vector<RecordedMessage> State::MessagesOf(HWND window) const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller can read it while the client goes on recording. A window with no
  // recorded messages gives an empty list.
  auto found = messages_.find(window);
  return found == messages_.end() ? std::vector<RecordedMessage>{} : found->second;
}

std::vector<std::string> State::Transcript() const {
  std::lock_guard lock(mutex_);
  return transcript_;
}

}  // namespace practice::detail

namespace practice {

// True from the start of a client's thread, before its first window, until its message loop has
// ended.
bool PracticeClient::IsClientThread(DWORD threadId) {
  std::lock_guard lock(detail::liveThreadsMutex);
  return detail::liveThreads.count(threadId) > 0;
}

}  // namespace practice
