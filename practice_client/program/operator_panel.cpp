/*
 * Shows a window of buttons and boxes and turns button clicks into script command lines for the
 * shared CommandQueue; the panel runs none of them itself. Event lines travel the other way: the
 * function from Sink copies a line and posts it to the window, whose thread adds it to the log
 * list. The constructor creates the window and its controls, and RunMessageLoop must then run on
 * that same thread until the window is destroyed. Close and the sink only post messages, so other
 * threads can call them.
 */
#include "operator_panel.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "practice_script/script_text.h"
#include "script_runner.h"

namespace practice::program {

namespace {

constexpr char kClassName[] = "PracticeOperatorPanel";
constexpr char kCaption[] = "Practice client - operator panel";
constexpr UINT kEventLineMessage = WM_APP + 1;  // lParam: a std::string* the panel deletes
constexpr int kMostLogLines = 2000;
constexpr char kStrayModalTitle[] = "Download Now?";

// Consecutive ids, found again by GetDlgItem and carried in WM_COMMAND. kFirstExample must stay
// last, as the example buttons count up from it.
enum ControlId : int {
  kName = 100,
  kSignOn,
  kSignOff,
  kTitle,
  kSetTitle,
  kRoom,
  kOpenRoom,
  kCloseRoom,
  kSender,
  kSpaced,
  kMessage,
  kDeliver,
  kBurstCount,
  kBurstSenders,
  kBurstEvery,
  kBurst,
  kIdlePrompt,
  kModal,
  kFileTransfer,
  kFavorites,
  kSendImWindow,
  kAnswer,
  kLog,
  kFirstExample,  // one button per ready-made IM from here on
};

// The buttons and boxes on the left, the log of events on the right.
constexpr int kControlsWidth = 600;
constexpr int kRowHeight = 30;
constexpr int kLogLeft = kControlsWidth + 10;
constexpr int kSmallestLogWidth = 200;

// Rows are 30 pixels apart: row 0 starts at 10, row 1 at 40 and row 10 at 310.
constexpr int RowTop(int row) { return 10 + row * kRowHeight; }

constexpr int kLogTop = RowTop(1);

constexpr DWORD kEdit = WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kCheckBox = WS_TABSTOP | BS_AUTOCHECKBOX;

// row is turned into pixels by RowTop; labels take id 0 because nothing looks them up.
struct Control {
  const char* className;
  const char* text;
  DWORD style;
  int left, row, width;
  int id;
};

// The panel, row by row: what a person plays, with the boxes filled for a first try.
const Control kControls[] = {
    {"STATIC", "Screen name:", 0, 10, 0, 90, 0},
    {"EDIT", "Bob", kEdit, 105, 0, 170, kName},
    {"BUTTON", "Sign on", kButton, 285, 0, 100, kSignOn},
    {"BUTTON", "Sign off", kButton, 390, 0, 100, kSignOff},
    {"STATIC", "Frame title:", 0, 10, 1, 90, 0},
    {"EDIT", "America  Online", kEdit, 105, 1, 170, kTitle},
    {"BUTTON", "Set title", kButton, 285, 1, 100, kSetTitle},
    {"STATIC", "Chat room:", 0, 10, 2, 90, 0},
    {"EDIT", "Lobby", kEdit, 105, 2, 170, kRoom},
    {"BUTTON", "Open room", kButton, 285, 2, 100, kOpenRoom},
    {"BUTTON", "Close room", kButton, 390, 2, 100, kCloseRoom},
    {"STATIC", "IM from:", 0, 10, 3, 90, 0},
    {"EDIT", "Punter", kEdit, 105, 3, 170, kSender},
    {"BUTTON", "Spaced caption (\"  Instant Message From:\")", kCheckBox, 285, 3, 300, kSpaced},
    {"STATIC", "Message:", 0, 10, 4, 90, 0},
    {"EDIT", "hello there", kEdit, 105, 4, 280, kMessage},
    {"BUTTON", "Deliver IM", kButton, 390, 4, 100, kDeliver},
    {"STATIC", "(a space: a punt)", 0, 495, 4, 105, 0},
    {"STATIC", "Examples:", 0, 10, 5, 90, 0},
    {"STATIC", "Burst:", 0, 10, 6, 90, 0},
    {"EDIT", "10", kEdit, 105, 6, 40, kBurstCount},
    {"STATIC", "IMs from", 0, 150, 6, 55, 0},
    {"EDIT", "3", kEdit, 205, 6, 40, kBurstSenders},
    {"STATIC", "senders every", 0, 250, 6, 85, 0},
    {"EDIT", "100", kEdit, 335, 6, 45, kBurstEvery},
    {"STATIC", "ms", 0, 385, 6, 20, 0},
    {"BUTTON", "Burst", kButton, 410, 6, 80, kBurst},
    {"STATIC", "Dialogs:", 0, 10, 7, 90, 0},
    {"BUTTON", "Idle prompt", kButton, 105, 7, 95, kIdlePrompt},
    {"BUTTON", "Client modal", kButton, 205, 7, 95, kModal},
    {"BUTTON", "File transfer", kButton, 305, 7, 95, kFileTransfer},
    {"BUTTON", "Favorite Places", kButton, 405, 7, 105, kFavorites},
    {"STATIC", "IM switch:", 0, 10, 8, 90, 0},
    {"BUTTON", "Send IM window", kButton, 105, 8, 110, kSendImWindow},
    {"BUTTON", "Answer $im_off and $im_on with the notice", kCheckBox, 225, 8, 370, kAnswer},
    {"STATIC", "(open the window before IMs Off/On: under Wine the program cannot open it)", 0, 105, 9, 490, 0},
    {"STATIC", "Events (boxes take the script's escapes: \\r \\n \\t \\\\ \\xHH):", 0, kLogLeft, 0, 500, 0},
};

constexpr int kExampleLeft = 105;
constexpr int kExampleWidth = 100;

// Turns "Big Bob" into "Big\x20Bob" and leaves backslashes alone, since the box may already hold
// escapes that EscapeWord would escape again.
std::string SpacesEscaped(std::string_view text) {
  std::string word;
  for (const char c : text) word += c == ' ' ? std::string("\\x20") : std::string(1, c);
  return word;
}

}  // namespace

OperatorPanel::OperatorPanel(CommandQueue& queue, RECT place) : queue_(queue) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  RegisterClassA(&windowClass);

  constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // Never narrower than its controls and a little log.
  RECT smallest{0, 0, kLogLeft + kSmallestLogWidth + 10, RowTop(10) + 10};
  // Grows the client area of 820 by 320 pixels to the outer size, with caption and border, as
  // CreateWindowExA wants it.
  AdjustWindowRect(&smallest, style, FALSE);
  // A place that is too small is exceeded to the right and downwards, since left and top stay as
  // given.
  const int width = std::max<int>(place.right - place.left, smallest.right - smallest.left);
  const int height = std::max<int>(place.bottom - place.top, smallest.bottom - smallest.top);
  // The last argument reaches Procedure in WM_NCCREATE, before this call returns.
  window_ = CreateWindowExA(0, kClassName, kCaption, style, place.left, place.top, width, height, nullptr, nullptr,
                            windowClass.hInstance, this);
  CreateControls();
  ShowWindow(window_, SW_SHOWNORMAL);
}

OperatorPanel::~OperatorPanel() {
  // After a normal close the window is already gone; otherwise this has to run on the thread that
  // created it, as DestroyWindow demands.
  if (IsWindow(window_)) DestroyWindow(window_);
}

LineSink OperatorPanel::Sink() {
  // Captures the handle and not the panel, so the sink needs no access to the object from another
  // thread.
  const HWND window = window_;
  return [window](const std::string& line) {
    auto copy = std::make_unique<std::string>(line);
    // A posted line belongs to OnEventLine, which deletes it; when posting fails, as after the
    // window is gone, copy still owns it and frees it.
    if (PostMessageA(window, kEventLineMessage, 0, reinterpret_cast<LPARAM>(copy.get()))) copy.release();
  };
}

int OperatorPanel::RunMessageLoop() {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    // Handles Tab and the like between the boxes; what it has processed must not be dispatched a
    // second time.
    if (IsDialogMessageA(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

// Posted, because the call may come from a thread that cannot destroy the window; DefWindowProcA
// answers WM_CLOSE by destroying it.
void OperatorPanel::Close() { PostMessageA(window_, WM_CLOSE, 0, 0); }

// Windows calls this static function, which finds the panel in the window's user data. noexcept
// ends the program rather than letting an exception unwind through Windows.
LRESULT CALLBACK OperatorPanel::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == WM_NCCREATE) {
    auto* creating = static_cast<OperatorPanel*>(reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams);
    // Set here already, because Handle uses window_ while CreateWindowExA is still running.
    creating->window_ = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creating));
  }
  auto* panel = reinterpret_cast<OperatorPanel*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // Some messages arrive before WM_NCCREATE has stored the panel.
  if (panel == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  return panel->Handle(message, wParam, lParam);
}

LRESULT OperatorPanel::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case kEventLineMessage:
      OnEventLine(reinterpret_cast<std::string*>(lParam));
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window_, message, wParam, lParam);
  }
}

void OperatorPanel::CreateControls() {
  font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  const auto add = [this](const char* className, const char* text, DWORD style, RECT place, int id) {
    const DWORD edge =
        std::string_view(className) == "STATIC" || std::string_view(className) == "BUTTON" ? 0 : WS_EX_CLIENTEDGE;
    // right and bottom of place hold the width and height here, not coordinates.
    const HWND control = CreateWindowExA(edge, className, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                                         place.right, place.bottom, window_, reinterpret_cast<HMENU>(INT_PTR{id}),
                                         GetModuleHandleA(nullptr), nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  };
  for (const Control& control : kControls) {
    // Labels sit lower, level with the text of the boxes beside them.
    const int top = RowTop(control.row) + (std::string_view(control.className) == "STATIC" ? 6 : 3);
    add(control.className, control.text, control.style, {control.left, top, control.width, 22}, control.id);
  }
  const std::vector<ExampleIm>& examples = ExampleIms();
  // The third button, i = 2, stands at 105 + 2 * 105 = 315 and gets the id kFirstExample + 2.
  for (int i = 0; i < static_cast<int>(examples.size()); ++i) {
    add("BUTTON", std::string(examples[i].label).c_str(), kButton,
        {kExampleLeft + i * (kExampleWidth + 5), RowTop(5) + 3, kExampleWidth, 22}, kFirstExample + i);
  }
  RECT area{};
  // Measured afresh, as the window may be larger than its smallest size; the list fills what is
  // left, with a margin of 10.
  GetClientRect(window_, &area);
  add("LISTBOX", "", WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT,
      {kLogLeft, kLogTop, area.right - kLogLeft - 10, area.bottom - kLogTop - 10}, kLog);
  SendMessageA(GetDlgItem(window_, kLog), LB_SETHORIZONTALEXTENT, 2000, 0);
  // Setting the mark sends no click, so no command is queued for it.
  SendMessageA(GetDlgItem(window_, kAnswer), BM_SETCHECK, BST_CHECKED, 0);
}

void OperatorPanel::OnCommand(int id, int notification) {
  // Boxes report changes through WM_COMMAND too; those are no commands.
  if (notification != BN_CLICKED) return;
  switch (id) {
    case kSignOn:
      return Queue("signon " + Field(kName));
    case kSignOff:
      return Queue("signoff");
    case kSetTitle:
      return Queue("frame-title " + Field(kTitle));
    case kOpenRoom:
      return Queue("room open " + Field(kRoom));
    case kCloseRoom:
      return Queue("room close");
    case kDeliver:
      return Queue(ImCommand(Field(kMessage)));
    case kBurst:
      // With the boxes as first filled this is "burst 10 3 100 hello there".
      return Queue((Checked(kSpaced) ? "burst-spaced " : "burst ") + Field(kBurstCount) + ' ' + Field(kBurstSenders) +
                   ' ' + Field(kBurstEvery) + ' ' + Field(kMessage));
    case kIdlePrompt:
      return Queue("idle-prompt");
    case kModal:
      return Queue(std::string("modal ") + kStrayModalTitle);
    case kFileTransfer:
      return Queue("file-transfer");
    case kFavorites:
      return Queue("favorites");
    case kSendImWindow:
      return Queue("send-im-window");
    case kAnswer:
      // The box has already toggled itself when the click arrives, so this reads the new state.
      return Queue(Checked(kAnswer) ? "answer-switch on" : "answer-switch off");
    default:
      break;
  }
  const std::vector<ExampleIm>& examples = ExampleIms();
  // Ids from elsewhere, such as the IDOK that Enter can send, give a negative index and are
  // ignored.
  const int example = id - kFirstExample;
  if (example >= 0 && example < static_cast<int>(examples.size())) {
    // Example texts are unescaped, unlike what the message box holds, so they are escaped first.
    Queue(ImCommand(script::EscapeText(examples[example].text)));
  }
}

void OperatorPanel::OnEventLine(std::string* line) {
  // Takes over the string the sink released, so that it is freed on return.
  const std::unique_ptr<std::string> owned(line);
  const HWND log = GetDlgItem(window_, kLog);
  // At the limit one line goes for each that comes, so the list holds at most 2000.
  if (SendMessageA(log, LB_GETCOUNT, 0, 0) >= kMostLogLines) SendMessageA(log, LB_DELETESTRING, 0, 0);
  const LRESULT index = SendMessageA(log, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(owned->c_str()));
  SendMessageA(log, LB_SETTOPINDEX, index, 0);
}

std::string OperatorPanel::Field(int id) const { return ReadCaption(GetDlgItem(window_, id)).value_or(""); }

bool OperatorPanel::Checked(int id) const {
  return SendMessageA(GetDlgItem(window_, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The boxes hold text in the script's escapes already; only the sender, a word, needs its spaces escaped.
std::string OperatorPanel::ImCommand(std::string_view message) const {
  // Punter and "hello there" give "im Punter hello there"; the message goes last because it may
  // hold spaces.
  return (Checked(kSpaced) ? "im-spaced " : "im ") + SpacesEscaped(Field(kSender)) + ' ' + std::string(message);
}

void OperatorPanel::Queue(std::string line) { queue_.Push(std::move(line)); }

}  // namespace practice::program
