#include "clientkit/client_kit.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "clienttext/im_reading.h"
#include "clienttext/im_windows.h"
#include "clienttext/punt_patterns.h"
#include "clienttext/text.h"

namespace clientkit {

namespace {

namespace names = clienttext::names;
using clienttext::ContainsIgnoringCase;
using clienttext::JudgedLength;
using clienttext::kClassNameBuffer;
using clienttext::kLongestTextRead;
using clienttext::MessageAfterSender;
using clienttext::ScreenNameFromWelcome;
using clienttext::SenderFromCaption;
using clienttext::UpperCase;
using clienttext::WildcardMatch;

constexpr int kWelcomeBuffer = 200;
constexpr int kMenuTextBuffer = 100;
constexpr std::size_t kOneMessageText = 4096;  // the buffer of a text read in one message, its NUL included
constexpr std::size_t kOneCallCaption = 256;   // the buffer of a caption read in one call, its NUL included
constexpr int kSendIconSteps = 9;              // the send icon is the tenth, counting the first icon
// Modal to the program, and above its topmost main window.
constexpr UINT kSignOnBoxStyle = MB_OK | MB_ICONINFORMATION | MB_TASKMODAL | MB_TOPMOST;
constexpr char kSignOnPrompt[] = "Please sign on before using this feature.";
constexpr char kSignOnTitle[] = "Online";

// The kit's window system as the client's window rules ask it.
struct KitWindows {
  WindowSystem& windows;
  WindowHandle FirstChild(WindowHandle window) const { return windows.GetWindow(window, GW_CHILD); }
  WindowHandle Next(WindowHandle window) const { return windows.GetWindow(window, GW_HWNDNEXT); }
  std::size_t ClassName(WindowHandle window, char* buffer, std::size_t room) const {
    const int length = windows.GetClassNameA(window, buffer, static_cast<int>(room));
    return length <= 0 ? 0 : static_cast<std::size_t>(length);
  }
};

// The test of ChildWithCaption: the caption begins with text that matches the pattern, letter case ignored.
bool CaptionPasses(std::string_view caption, std::string_view pattern) {
  return WildcardMatch(UpperCase(caption), UpperCase(pattern) + "*");
}

}  // namespace

ClientKit::ClientKit(WindowSystem& windows, WaitBounds bounds) : windows_(windows), bounds_(bounds) {}

// Lookups and actions.

WindowHandle ClientKit::ClientFrame() { return windows_.FindWindowA(names::kFrameClass, nullptr); }

// Every walk of the area's windows begins here. It first waits for what was sent without waiting:
// a window the client moves below while a walk passes it would end the walk early.
WindowHandle ClientKit::ClientMdiArea() {
  AwaitClient();
  return ChildWithClass(ClientFrame(), names::kMdiClass);
}

template <typename Test>
WindowHandle ClientKit::FirstChildPassing(WindowHandle parent, Test test) {
  if (parent == nullptr) return nullptr;
  for (WindowHandle child = windows_.GetWindow(parent, GW_CHILD); child != nullptr;
       child = windows_.GetWindow(child, GW_HWNDNEXT)) {
    if (test(child)) return child;
  }
  return nullptr;
}

WindowHandle ClientKit::ChildWithCaption(WindowHandle parent, std::string_view pattern) {
  return FirstChildPassing(parent, [&](WindowHandle child) { return CaptionPasses(WindowCaption(child), pattern); });
}

WindowHandle ClientKit::ChildWithClass(WindowHandle parent, std::string_view name) {
  KitWindows windows{windows_};
  return clienttext::FirstChildOfClass(windows, parent, name);
}

WindowHandle ClientKit::ImTextControl(WindowHandle im) {
  KitWindows windows{windows_};
  return clienttext::ImTextControl(windows, im);
}

std::string ClientKit::WindowCaption(WindowHandle window) {
  if (window == nullptr) return {};
  const int length = std::max(0, windows_.GetWindowTextLengthA(window));
  std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
  windows_.GetWindowTextA(window, buffer.data(), length + 1);
  buffer.resize(static_cast<std::size_t>(length));
  return buffer;
}

std::string ClientKit::WindowClassName(WindowHandle window) {
  std::string buffer(kClassNameBuffer, '\0');
  if (window != nullptr) windows_.GetClassNameA(window, buffer.data(), static_cast<int>(kClassNameBuffer));
  return buffer;
}

namespace {

// At most the longest text the guard reads, whatever the control says.
std::size_t CappedLength(LRESULT reported) {
  return reported > 0 ? std::min(static_cast<std::size_t>(reported), kLongestTextRead) : 0;
}

}  // namespace

std::string ClientKit::ControlText(WindowHandle control) {
  if (control == nullptr) return {};
  // A Unicode control is asked in its own width: the platform's conversion of a length asked in
  // ANSI reads the whole text, inside the client, into a buffer sized by what the control claims.
  if (windows_.IsWindowUnicode(control)) return WideControlText(control);
  const std::size_t length = CappedLength(windows_.SendMessageA(control, WM_GETTEXTLENGTH, 0, 0));
  // One more place than the text for the terminating NUL the control writes.
  std::string buffer(length + 1, ' ');
  windows_.SendMessageA(control, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(buffer.data()));
  buffer.resize(length);
  return buffer;
}

// In ANSI as the control would give it: the characters judged (a NUL inside among them), to the cap.
std::string ClientKit::WideControlText(WindowHandle control) {
  const std::size_t length = CappedLength(windows_.SendMessageW(control, WM_GETTEXTLENGTH, 0, 0));
  std::wstring wide(length + 1, L'\0');
  const LRESULT answered =
      windows_.SendMessageW(control, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(wide.data()));
  wide.resize(JudgedLength(answered, length + 1));
  const int wideLength = static_cast<int>(wide.size());
  const int ansiLength = WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(std::max(ansiLength, 0)), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, text.data(), ansiLength, nullptr, nullptr);
  if (text.size() > kLongestTextRead) text.resize(kLongestTextRead);
  return text;
}

void ClientKit::SetControlText(WindowHandle control, std::string_view text) {
  if (control == nullptr) return;
  const std::string terminated(text);
  windows_.SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(terminated.c_str()));
}

void ClientKit::SendCharCodeWithoutWaiting(WindowHandle control, int code) {
  if (control == nullptr) return;
  windows_.SendNotifyMessageA(control, WM_CHAR, static_cast<WPARAM>(code), 0);
  unawaited_ = control;
}

void ClientKit::PressWithSpaceKey(WindowHandle control) {
  if (control == nullptr) return;
  windows_.SendMessageA(control, WM_KEYDOWN, VK_SPACE, 0);
  windows_.SendMessageA(control, WM_KEYUP, VK_SPACE, 0);
}

void ClientKit::PressWithMouse(WindowHandle control) {
  if (control == nullptr) return;
  windows_.SendMessageA(control, WM_LBUTTONDOWN, 0, 0);
  windows_.SendMessageA(control, WM_LBUTTONUP, 0, 0);
}

void ClientKit::SendCloseMessage(WindowHandle window) {
  if (window == nullptr) return;
  windows_.SendMessageA(window, WM_CLOSE, 0, 0);
}

void ClientKit::SendCloseWithoutWaiting(WindowHandle window) {
  if (window == nullptr) return;
  windows_.SendNotifyMessageA(window, WM_CLOSE, 0, 0);
  unawaited_ = window;
}

void ClientKit::MinimiseWithoutWaiting(WindowHandle window) {
  if (window == nullptr) return;
  windows_.ShowWindowAsync(window, SW_SHOWMINIMIZED);
  unawaited_ = window;
}

void ClientKit::MoveBelowWithoutWaiting(WindowHandle window) {
  if (window == nullptr) return;
  windows_.SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
  unawaited_ = window;
}

// A message that asks nothing, to the parent of the window last sent something without waiting
// (on the same thread, and leaving the window's own messages as they were): its answer comes
// after all of that.
void ClientKit::AwaitClient() {
  if (unawaited_ == nullptr) return;
  const WindowHandle window = std::exchange(unawaited_, nullptr);
  const WindowHandle parent = windows_.GetParent(window);
  windows_.SendMessageA(parent != nullptr ? parent : window, WM_NULL, 0, 0);
}

void ClientKit::KeepOnTop(WindowHandle ownWindow) {
  if (ownWindow == nullptr) return;
  windows_.SetWindowPos(ownWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Sign-on state and screen name.

WindowHandle ClientKit::WelcomeWindow() { return ChildWithCaption(ClientMdiArea(), names::kWelcomeCaption); }

bool ClientKit::RequireSignOn() {
  if (WelcomeWindow() != nullptr) return true;
  windows_.MessageBoxA(nullptr, kSignOnPrompt, kSignOnTitle, kSignOnBoxStyle);
  return false;
}

std::string ClientKit::CurrentScreenName() {
  const WindowHandle frame = windows_.FindWindowA(names::kFrameClass, names::kFrameTitle);
  const WindowHandle welcome = ChildWithCaption(ChildWithClass(frame, names::kMdiClass), names::kWelcomeCaption);
  if (welcome == nullptr) return {};
  const int length = std::max(0, windows_.GetWindowTextLengthA(welcome));
  std::string buffer(kWelcomeBuffer, '\0');
  windows_.GetWindowTextA(welcome, buffer.data(), std::min(length + 1, kWelcomeBuffer));
  return ScreenNameFromWelcome(buffer);
}

// Chat room and chat lines.

WindowHandle ClientKit::ChatRoomWindow() {
  return FirstChildPassing(ClientMdiArea(), [&](WindowHandle child) {
    // All three lookups run for every child, as the room is recognised by the three together.
    const bool edit = ChildWithClass(child, names::kEditClass) != nullptr;
    const bool view = ChildWithClass(child, names::kViewClass) != nullptr;
    const bool list = ChildWithClass(child, names::kListboxClass) != nullptr;
    return edit && view && list;
  });
}

void ClientKit::PostChatLine(std::string_view line) { PostChatLines({std::string(line)}); }

void ClientKit::PostChatLines(std::vector<std::string> lines) {
  // A line posted from inside another post's pump would replace the text already in the
  // edit field; it waits its turn instead and goes out after the earlier lines.
  pendingChatLines_.push_back(std::move(lines));
  if (postingChatLine_) return;
  postingChatLine_ = true;
  // The caller's lines are the first; the others' callers have returned, and hear of no failure.
  std::exception_ptr callersFailure;
  for (bool callers = true; !pendingChatLines_.empty(); callers = false) {
    const std::vector<std::string> next = std::move(pendingChatLines_.front());
    pendingChatLines_.pop_front();
    try {
      for (const std::string& line : next) PostOneChatLine(line);
    } catch (...) {
      // Drops the rest of these lines only: the lines queued behind them go out now, in order.
      if (callers) callersFailure = std::current_exception();
    }
  }
  postingChatLine_ = false;
  // The last line's key went without waiting: the lines are out once the client has taken it.
  try {
    AwaitClient();
  } catch (...) {
    if (!callersFailure) throw;
  }
  if (callersFailure) std::rethrow_exception(callersFailure);
}

// The line's key goes without waiting for the client: the next line's text, which waits, is
// taken after it, so a line costs the client's busy thread one wait, not two.
void ClientKit::PostOneChatLine(std::string_view line) {
  const WindowHandle room = ChatRoomWindow();
  SetControlText(ChildWithClass(room, names::kEditClass), line);
  windows_.PumpPendingMessages();
  SendCharCodeWithoutWaiting(ChildWithClass(room, names::kEditClass), '\r');
}

// Instant-message windows.

WindowHandle ClientKit::FindOpenIm() {
  const WindowHandle arrow = ChildWithCaption(ClientMdiArea(), names::kImCaption);
  if (arrow != nullptr) return arrow;
  return ChildWithCaption(ClientMdiArea(), names::kImCaptionSpaced);
}

std::string ClientKit::ImSenderName() {
  const WindowHandle im = FindOpenIm();
  if (im == nullptr) return {};
  return SenderFromCaption(WindowCaption(im));
}

std::string ClientKit::ImMessageText() {
  const WindowHandle im = FindOpenIm();
  if (im == nullptr) return {};
  const std::string text = ControlText(ImTextControl(im));
  // The sender's length comes from the window the text came from: an IM opened meanwhile must
  // not lend its name's length to this one's text, which would cut a harmless message wrongly.
  return MessageAfterSender(text, SenderFromCaption(WindowCaption(im)).size());
}

void ClientKit::KillImText(WindowHandle im) { SendCloseMessage(ImTextControl(im)); }

template <typename Test>
std::vector<CaptionedIm> ClientKit::ImWindowsPassing(Test test) {
  std::vector<CaptionedIm> arrow;
  std::vector<CaptionedIm> spaced;
  const WindowHandle area = ClientMdiArea();
  if (area == nullptr) return {};
  for (WindowHandle child = windows_.GetWindow(area, GW_CHILD); child != nullptr;
       child = windows_.GetWindow(child, GW_HWNDNEXT)) {
    if (!test(child)) continue;
    std::string caption = WindowCaption(child);
    if (CaptionPasses(caption, names::kImCaption)) {
      arrow.push_back({child, std::move(caption)});
    } else if (CaptionPasses(caption, names::kImCaptionSpaced)) {
      spaced.push_back({child, std::move(caption)});
    }
  }
  arrow.insert(arrow.end(), spaced.begin(), spaced.end());
  return arrow;
}

std::vector<CaptionedIm> ClientKit::ImWindows() {
  return ImWindowsPassing([](WindowHandle) { return true; });
}

std::vector<WindowHandle> ClientKit::ImWindowsWithChildren() {
  std::vector<WindowHandle> ims;
  // A handled IM, whose text control is gone, then costs one call and no caption read.
  for (const CaptionedIm& im :
       ImWindowsPassing([&](WindowHandle child) { return windows_.GetWindow(child, GW_CHILD) != nullptr; })) {
    ims.push_back(im.window);
  }
  return ims;
}

std::optional<ImMessage> ClientKit::ImMessageOf(const CaptionedIm& im) {
  const WindowHandle text = ImTextControl(im.window);
  if (text == nullptr) return {};
  return ImMessage{text, MessageAfterSender(TextInOneMessage(text), SenderFromCaption(im.caption).size())};
}

std::optional<CaptionedIm> ClientKit::CaptionedImOf(WindowHandle window) {
  if (window == nullptr) return {};
  std::string caption = CaptionInOneCall(window);
  if (!CaptionPasses(caption, names::kImCaption) && !CaptionPasses(caption, names::kImCaptionSpaced)) return {};
  return CaptionedIm{window, std::move(caption)};
}

WindowHandle ClientKit::MdiChildOf(WindowHandle area, WindowHandle window) {
  if (area == nullptr || window == nullptr) return nullptr;
  const WindowHandle parent = windows_.GetParent(window);
  if (parent == area) return window;
  if (parent != nullptr && windows_.GetParent(parent) == area) return parent;
  return nullptr;
}

// A caption that fits the buffer comes in one call; a longer one is read again by its length.
std::string ClientKit::CaptionInOneCall(WindowHandle window) {
  std::string buffer(kOneCallCaption, '\0');
  const int copied = windows_.GetWindowTextA(window, buffer.data(), static_cast<int>(kOneCallCaption));
  if (copied < 0 || static_cast<std::size_t>(copied) + 1 >= kOneCallCaption) return WindowCaption(window);
  buffer.resize(static_cast<std::size_t>(copied));
  return buffer;
}

// The guard reads every open IM on every tick, and each message to the client waits for its
// answer: a text that fits the buffer comes in one message instead of two. The control says how
// much it copied, a NUL inside counted, and ends it with a NUL: an answer that leaves room to spare
// and is so ended is a whole text; any other is read again by ControlText.
std::string ClientKit::TextInOneMessage(WindowHandle control) {
  if (control == nullptr) return {};
  std::string buffer(kOneMessageText, '\x01');
  const LRESULT answered =
      windows_.SendMessageA(control, WM_GETTEXT, kOneMessageText, reinterpret_cast<LPARAM>(buffer.data()));
  const std::size_t length = JudgedLength(answered, kOneMessageText);
  if (length + 1 >= kOneMessageText || buffer[length] != '\0') return ControlText(control);
  buffer.resize(length);
  return buffer;
}

// The idle bot's dismissal of a stray client modal.

void ClientKit::DismissClientModal() {
  const WindowHandle modal = windows_.FindWindowA(names::kModalClass, nullptr);
  if (ChildWithCaption(modal, names::kFavoritePlacesCaption) != nullptr) return;
  if (ChildWithCaption(modal, names::kFileTransferCaption) != nullptr) return;
  PressWithSpaceKey(ChildWithClass(modal, names::kButtonClass));
}

// Sending instant messages.

void ClientKit::RunMenuCommandByText(WindowHandle window, std::string_view wanted) {
  const HMENU bar = window != nullptr ? windows_.GetMenu(window) : nullptr;
  const int menus = bar != nullptr ? windows_.GetMenuItemCount(bar) : 0;
  for (int i = 0; i < menus; ++i) {
    const HMENU dropDown = windows_.GetSubMenu(bar, i);
    const int items = dropDown != nullptr ? windows_.GetMenuItemCount(dropDown) : 0;
    for (int j = 0; j < items; ++j) {
      const UINT id = windows_.GetMenuItemID(dropDown, j);
      std::string buffer(kMenuTextBuffer, ' ');
      windows_.GetMenuStringA(dropDown, id, buffer.data(), kMenuTextBuffer, MF_BYCOMMAND);
      if (ContainsIgnoringCase(buffer, wanted)) {
        windows_.SendMessageA(window, WM_COMMAND, id, 0);
        return;
      }
    }
  }
  if (window != nullptr) windows_.SendMessageA(window, WM_COMMAND, 0, 0);
}

WindowHandle ClientKit::SendImWindow() {
  const WindowHandle frame = windows_.FindWindowA(names::kFrameClass, nullptr);
  return ChildWithCaption(ChildWithClass(frame, names::kMdiClass), names::kSendImCaption);
}

bool ClientKit::Cancelled() const { return bounds_.cancel != nullptr && bounds_.cancel->load(); }

bool ClientKit::WaitOver(std::chrono::steady_clock::time_point started) const {
  if (Cancelled()) return true;
  return std::chrono::steady_clock::now() - started >= bounds_.timeout;
}

bool ClientKit::SendInstantMessage(std::string_view recipient, std::string_view message) {
  RunMenuCommandByText(ClientFrame(), names::kSendImMenuText);
  const auto started = std::chrono::steady_clock::now();
  WindowHandle sendWindow = nullptr;
  WindowHandle recipientField = nullptr;
  WindowHandle messageField = nullptr;
  for (;;) {
    windows_.PumpPendingMessages();
    sendWindow = SendImWindow();
    recipientField = ChildWithClass(sendWindow, names::kEditClass);
    messageField = ChildWithClass(sendWindow, names::kImTextClass);
    const WindowHandle firstIcon = ChildWithClass(sendWindow, names::kIconClass);
    if (recipientField != nullptr && messageField != nullptr && firstIcon != nullptr) break;
    // A wait that ends without its window does nothing more.
    if (WaitOver(started)) return false;
  }
  SetControlText(recipientField, recipient);
  SetControlText(messageField, message);
  WindowHandle sendIcon = ChildWithClass(sendWindow, names::kIconClass);
  for (int step = 0; step < kSendIconSteps && sendIcon != nullptr; ++step)
    sendIcon = windows_.GetWindow(sendIcon, GW_HWNDNEXT);
  PressWithMouse(sendIcon);
  windows_.PumpPendingMessages();
  SendCloseMessage(SendImWindow());
  return true;
}

bool ClientKit::AwaitClientNoticeOk() {
  const auto started = std::chrono::steady_clock::now();
  WindowHandle notice = nullptr;
  for (;;) {
    windows_.PumpPendingMessages();
    notice = windows_.FindWindowA(names::kNoticeClass, names::kNoticeTitle);
    windows_.PumpPendingMessages();
    if (notice != nullptr) break;
    if (WaitOver(started)) return false;
  }
  PressWithMouse(ChildWithCaption(notice, names::kOkCaption));
  return true;
}

}  // namespace clientkit
