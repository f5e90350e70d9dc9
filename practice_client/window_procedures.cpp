// What the client's windows do with their messages: every window first records and notes a
// message, then the procedure of its role acts on it.
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "client_state.h"
#include "client_windows.h"
#include "menu_bar.h"

namespace practice::detail {

thread_local ClientWindow* windowBeingCreated = nullptr;

namespace {

constexpr std::size_t kViewTextLimit = 32768;  // the view shows the latest lines only

std::string TextGiven(LPARAM text) { return text ? reinterpret_cast<const char*>(text) : ""; }

void DrawPushButton(HDC dc, RECT& area, const std::string& text) {
  DrawFrameControl(dc, &area, DFC_BUTTON, DFCS_BUTTONPUSH);
  DrawTextA(dc, text.data(), int(text.size()), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void DrawLabel(HDC dc, RECT& area, const std::string& text) {
  DrawTextA(dc, text.data(), int(text.size()), &area, DT_WORDBREAK | DT_NOPREFIX);
}

void DrawField(HDC dc, RECT& area, const std::string& text) {
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawEdge(dc, &area, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  InflateRect(&area, -2, -2);
  DrawTextA(dc, text.data(), int(text.size()), &area, DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
}

}  // namespace

LRESULT CALLBACK ClientWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  auto* window = reinterpret_cast<ClientWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!window && windowBeingCreated) {
    window = std::exchange(windowBeingCreated, nullptr);
    window->state->Bind(*window, hwnd);
  }
  if (!window) return DefWindowProcA(hwnd, message, wParam, lParam);
  return window->state->Handle(*window, message, wParam, lParam);
}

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
  auto* state = static_cast<State*>(GetPropA(hwnd, kStateProperty));
  return state ? state->HandleMdiArea(hwnd, message, wParam, lParam) : DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK OwnTextProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  auto* window = reinterpret_cast<ClientWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!window || !window->replacedByOwn) return DefWindowProcA(hwnd, message, wParam, lParam);
  return window->state->HandleOwn(*window, message, wParam, lParam);
}

void State::Bind(ClientWindow& window, HWND hwnd) {
  window.hwnd = hwnd;
  byHandle_[hwnd] = &window;
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&window));
  recorder_.StartMessagesOf(hwnd);
}

LRESULT State::Handle(ClientWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
  Observe(window, message, wParam, lParam);
  switch (window.role) {
    case Role::Calls:
      return CallsProc(window, message, wParam, lParam);
    case Role::Frame:
      return FrameProc(window, message, wParam, lParam);
    case Role::MdiChild:
    case Role::Im:
    case Role::ChatRoom:
    case Role::SendIm:
      return MdiChildProc(window, message, wParam, lParam);
    case Role::TopLevel:
    case Role::Modal:
      return TopLevelProc(window, message, wParam, lParam);
    case Role::Control:
      return FieldProc(window, message, wParam, lParam);
    case Role::Label:
      return LabelProc(window, message, wParam, lParam);
    case Role::ImText:
      return ImTextProc(window, message, wParam, lParam);
    case Role::ChatEdit:
      return ChatEditProc(window, message, wParam, lParam);
    case Role::Button:
      return ButtonProc(window, message, wParam, lParam);
    case Role::Dismisser:
      return DismisserProc(window, message, wParam, lParam);
    case Role::SendIcon:
      return SendIconProc(window, message, wParam, lParam);
  }
  return DefWindowProcA(window.hwnd, message, wParam, lParam);  // not reached: every role has its procedure
}

INT_PTR State::HandleDialog(ClientWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
  Observe(window, message, wParam, lParam);
  if (message == WM_CLOSE) {
    DestroyWindow(window.hwnd);  // the dialog manager would only send a cancel command
    return TRUE;
  }
  if (message == WM_NCDESTROY) SetWindowLongPtrA(window.hwnd, DWLP_USER, 0);
  return FALSE;
}

LRESULT State::HandleMdiArea(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Record(hwnd, message, wParam, lParam);
  if (message == WM_NCDESTROY) RemovePropA(hwnd, kStateProperty);
  return CallWindowProcA(mdiAreaProc_, hwnd, message, wParam, lParam);
}

// --- What every window notes ---

void State::Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!quiet_) recorder_.AddMessage(hwnd, message, wParam, lParam);
}

void State::Observe(ClientWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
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
    case WM_DESTROY:
      OnDestroy(window);
      break;
    case WM_NCDESTROY:
      OnFinalDestroy(window);
      break;
    default:
      break;
  }
}

// The IM's text control records its own end instead: its close request is the program killing it.
void State::OnClose(ClientWindow& window) {
  if (window.role != Role::ImText) recorder_.AddEvent(kClosed, TextOf(window.hwnd), window.hwnd);
}

void State::OnDestroy(ClientWindow& window) { window.dying = true; }

void State::OnFinalDestroy(ClientWindow& window) {
  window.gone = true;
  SetWindowLongPtrA(window.hwnd, GWLP_USERDATA, 0);
  byHandle_.erase(window.hwnd);
  if (window.hwnd == welcome_) welcome_ = nullptr;
  std::erase(chatRooms_, window.hwnd);
  recorder_.EndMessagesOf(window.hwnd);
  // The thread's loop releases the record; a message posted makes sure the loop comes round.
  if (goneWindows_++ == 0) PostMessageA(calls_, WM_NULL, 0, 0);
}

// The client's top-level windows shown or hidden on request, as Upchat does it. Showing a
// minimised window again sends no WM_SHOWWINDOW, so its change of position tells instead.
void State::OnVisibility(ClientWindow& window, bool visible) {
  if (!window.ready || closing_ || !IsTopLevel(window) || window.visible == visible) return;
  window.visible = visible;
  recorder_.AddEvent(visible ? kShown : kHidden, TextOf(window.hwnd), window.hwnd);
}

void State::OnMinimised(ClientWindow& window) {
  if (window.ready && !closing_) recorder_.AddEvent(kMinimised, TextOf(window.hwnd), window.hwnd);
}

// --- The windows that are not controls ---

LRESULT State::CallsProc(ClientWindow& calls, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kRunCall:
      return OnRunCall(lParam);
    case kRaiseSwitchNotice:
      return OnSwitchAnswered(wParam);
    default:
      return DefWindowProcA(calls.hwnd, message, wParam, lParam);
  }
}

LRESULT State::FrameProc(ClientWindow& frame, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      CreateMdiArea(frame.hwnd);
      break;
    case WM_SETFOCUS:
      OnFrameFocus(frame);
      break;
    case WM_COMMAND:
      return OnFrameCommand(frame, wParam, lParam);
    default:
      break;
  }
  return DefFrameProcA(frame.hwnd, mdiArea_, message, wParam, lParam);
}

LRESULT State::MdiChildProc(ClientWindow& child, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefMDIChildProcA(child.hwnd, message, wParam, lParam);
}

LRESULT State::TopLevelProc(ClientWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window.hwnd, message, wParam, lParam);
}

LRESULT State::OnRunCall(LPARAM call) {
  (*reinterpret_cast<const std::function<void()>*>(call))();
  return 0;
}

LRESULT State::OnSwitchAnswered(WPARAM imsOn) {
  RaiseNotice(imsOn ? "You are now accepting Instant Messages." : "You are now ignoring Instant Messages.");
  return 0;
}

LRESULT State::OnFrameCommand(ClientWindow& frame, WPARAM wParam, LPARAM lParam) {
  const UINT command = LOWORD(wParam);
  recorder_.AddEvent(kMenuCommand, std::to_string(command), frame_);
  if (command == kSendImCommand) OpenSendIm();
  const bool mdiAreaCommand = command >= kFirstMdiChildId;  // the MDI area handles those of its windows
  return mdiAreaCommand ? DefFrameProcA(frame.hwnd, mdiArea_, WM_COMMAND, wParam, lParam) : 0;
}

void State::OnFrameFocus(ClientWindow& frame) {
  if (frame.ready) recorder_.AddEvent(kFocus, "", frame.hwnd);
}

// --- The controls ---

LRESULT State::FieldProc(ClientWindow& field, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProc(field, message, wParam, lParam, DrawField);
}

LRESULT State::LabelProc(ClientWindow& label, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProc(label, message, wParam, lParam, DrawLabel);
}

// Its text is its own, as a rich-text control's is: the window system's copy is only what it was
// given by WM_SETTEXT, and what it holds is what it answers and paints.
LRESULT State::ImTextProc(ClientWindow& text, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      text.text = TextGiven(reinterpret_cast<LPARAM>(reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpszName));
      text.waitTimed = timeTextWaits_;
      text.made = PracticeClient::NowMicros();
      text.timesAtMaking = TimesNow();
      break;
    case WM_SETTEXT:
      return OnTextSet(text, wParam, lParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(text.text.size());
    case WM_GETTEXT:
      return OnTextCopied(text, wParam, lParam);
    case kFillText:
      OnTextHeld(text, *reinterpret_cast<const std::string_view*>(lParam));
      return 0;
    case WM_CLOSE:
      if (!closeImText_) return 0;  // it refuses: whatever holds it outlives the program's kill
      break;
    case WM_PAINT:
      return OnTextPaint(text);
    case WM_DESTROY:
      if (text.waitTimed && !closing_) NoteTextWait(text, false);
      OnTextDestroyed(text);
      break;
    default:
      break;
  }
  return ControlProc(text, message, wParam, lParam, DrawField);
}

LRESULT State::ChatEditProc(ClientWindow& edit, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CHAR:
      return OnChatChar(edit, wParam);
    default:
      return ControlProc(edit, message, wParam, lParam, DrawField);
  }
}

LRESULT State::ButtonProc(ClientWindow& button, UINT message, WPARAM wParam, LPARAM lParam) {
  return PushButtonProc(button, message, wParam, lParam, &State::OnPressed);
}

LRESULT State::DismisserProc(ClientWindow& button, UINT message, WPARAM wParam, LPARAM lParam) {
  return PushButtonProc(button, message, wParam, lParam, &State::OnDismisserPressed);
}

LRESULT State::SendIconProc(ClientWindow& icon, UINT message, WPARAM wParam, LPARAM lParam) {
  return PushButtonProc(icon, message, wParam, lParam, &State::OnSendPressed);
}

// What every control does: it paints its text and repaints when the text changes.
LRESULT State::ControlProc(ClientWindow& control, UINT message, WPARAM wParam, LPARAM lParam, Draw draw) {
  switch (message) {
    case WM_PAINT:
      return OnPaint(control, draw);
    case WM_SETTEXT:
      OnNewText(control);
      break;
    default:
      break;
  }
  return DefWindowProcA(control.hwnd, message, wParam, lParam);
}

// A press is both halves on the same control, in order: key down and up, or button down and up.
// A press may destroy the button: nothing of it is touched after.
LRESULT State::PushButtonProc(ClientWindow& button, UINT message, WPARAM wParam, LPARAM lParam, PressAction press) {
  switch (message) {
    case WM_KEYDOWN:
      return OnKeyDown(button, wParam);
    case WM_KEYUP:
      return OnKeyUp(button, wParam, press);
    case WM_LBUTTONDOWN:
      return OnButtonDown(button);
    case WM_LBUTTONUP:
      return OnButtonUp(button, press);
    default:
      return ControlProc(button, message, wParam, lParam, DrawPushButton);
  }
}

void State::OnNewText(ClientWindow& control) {
  InvalidateRect(control.hwnd, nullptr, TRUE);
  control.painted = false;  // a new text, not painted yet
}

LRESULT State::OnPaint(ClientWindow& control, Draw draw) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(control.hwnd, &paint);
  RECT area = ClientArea(control.hwnd);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  std::string text = TextOf(control.hwnd);
  constexpr std::size_t kShownLimit = 4096;  // a text of megabytes shows only its start (the view, its end)
  if (text.size() > kShownLimit)
    text = Upper(control.className) == Upper(kViewClass) ? text.substr(text.size() - kShownLimit)
                                                         : text.substr(0, kShownLimit);
  SetBkMode(dc, TRANSPARENT);
  draw(dc, area, text);
  SelectObject(dc, oldFont);
  EndPaint(control.hwnd, &paint);
  return 0;
}

// Each text an IM's control holds is painted once, when it first shows: that is when a punt's
// rendering code would run.
LRESULT State::OnTextPaint(ClientWindow& text) {
  OnPaint(text, DrawField);
  if (std::exchange(text.painted, true) || closing_) return 0;
  recorder_.AddEvent(kTextPainted, text.owner ? TextOf(text.owner->hwnd) : std::string(), text.hwnd);
  return 0;
}

// The text the window system took, never the caller's pointer: a bad one fails there, as for any
// control, and the client lives.
LRESULT State::OnTextSet(ClientWindow& text, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = ControlProc(text, WM_SETTEXT, wParam, lParam, DrawField);
  const LRESULT length = DefWindowProcA(text.hwnd, WM_GETTEXTLENGTH, 0, 0);
  std::string taken(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
  taken.resize(static_cast<std::size_t>(std::max<LRESULT>(
      DefWindowProcA(text.hwnd, WM_GETTEXT, taken.size(), reinterpret_cast<LPARAM>(taken.data())), 0)));
  text.text = std::move(taken);
  return result;
}

// As many of its characters as the room takes, a NUL among them included, and a NUL after them.
LRESULT State::OnTextCopied(const ClientWindow& text, WPARAM room, LPARAM buffer) const {
  if (room == 0 || buffer == 0) return 0;
  const std::size_t copied = std::min(text.text.size(), static_cast<std::size_t>(room) - 1);
  auto* out = reinterpret_cast<char*>(buffer);
  text.text.copy(out, copied);
  out[copied] = '\0';
  return static_cast<LRESULT>(copied);
}

void State::OnTextHeld(ClientWindow& text, std::string_view held) {
  text.text = held;
  OnNewText(text);
}

ClientWindow& State::ImTextControl(HWND control) const {
  ClientWindow* window = Find(control);
  if (!window || window->role != Role::ImText || window->gone)
    throw std::runtime_error("the window is not an IM's text control of the client");
  return *window;
}

// Sent on the client's own thread, so that it passes whatever subclasses the control has like any
// message of the client's own code.
void State::FillText(HWND control, std::string_view text) {
  ImTextControl(control);
  SendMessageA(control, kFillText, 0, reinterpret_cast<LPARAM>(&text));
}

void State::WriteText(HWND control, std::string_view text) { OnTextHeld(ImTextControl(control), text); }

void State::PutOwnProcedure(HWND control) {
  ClientWindow& text = ImTextControl(control);
  const auto replaced =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OwnTextProc)));
  // Put twice, it keeps the first one it replaced.
  if (replaced != &OwnTextProc) text.replacedByOwn = replaced;
}

// The reads of the text go to the procedure it replaced; everything else straight to the
// control's class, past whatever was over it. A registered message, which the client's own code
// never sends, is noted by its name as it goes by.
LRESULT State::HandleOwn(ClientWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= 0xC000 && message <= 0xFFFF) {
    char name[128] = {};
    const int length = GetClipboardFormatNameA(message, name, sizeof name);
    recorder_.AddEvent(kRegisteredMessage, std::string(name, length > 0 ? static_cast<std::size_t>(length) : 0),
                       window.hwnd);
  }
  const HWND hwnd = window.hwnd;
  if (message == WM_GETTEXT || message == WM_GETTEXTLENGTH) {
    return CallWindowProcA(window.replacedByOwn, hwnd, message, wParam, lParam);
  }
  return ClientWindowProc(hwnd, message, wParam, lParam);
}

void State::OnTextDestroyed(ClientWindow& text) {
  if (text.owner && !text.owner->dying && !closing_)
    recorder_.AddEvent(kTextDestroyed, TextOf(text.owner->hwnd), text.hwnd);
}

LRESULT State::OnChatChar(ClientWindow& edit, WPARAM code) {
  std::string text = TextOf(edit.hwnd);
  if (code == '\r') {
    DefWindowProcA(edit.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    recorder_.AddChatLine(text);
    HWND room = edit.owner ? edit.owner->hwnd : GetParent(edit.hwnd);
    recorder_.AddEvent(kChatLine, text, room);
    if (edit.owner) ShowInView(*edit.owner, text);
  } else {
    if (code == '\b') {
      if (!text.empty()) text.pop_back();
    } else {
      text += static_cast<char>(code);
    }
    DefWindowProcA(edit.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  InvalidateRect(edit.hwnd, nullptr, TRUE);
  return 0;
}

void State::ShowInView(ClientWindow& room, const std::string& line) {
  if (!room.view || !IsWindow(room.view)) return;
  std::string shown = TextOf(room.view);
  if (!shown.empty()) shown += "\r\n";
  shown += line;
  if (shown.size() > kViewTextLimit) {
    const std::size_t lineStart = shown.find("\r\n", shown.size() - kViewTextLimit);
    shown.erase(0, lineStart == std::string::npos ? shown.size() - kViewTextLimit : lineStart + 2);
  }
  DefWindowProcA(room.view, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  InvalidateRect(room.view, nullptr, TRUE);
}

LRESULT State::OnKeyDown(ClientWindow& button, WPARAM key) {
  if (key == VK_SPACE) button.keyDown = true;
  return 0;
}

LRESULT State::OnKeyUp(ClientWindow& button, WPARAM key, PressAction press) {
  if (key == VK_SPACE && std::exchange(button.keyDown, false)) (this->*press)(button);
  return 0;
}

LRESULT State::OnButtonDown(ClientWindow& button) {
  button.buttonDown = true;
  return 0;
}

LRESULT State::OnButtonUp(ClientWindow& button, PressAction press) {
  if (std::exchange(button.buttonDown, false)) (this->*press)(button);
  return 0;
}

void State::OnPressed(ClientWindow& button) {
  const std::string caption = TextOf(button.hwnd);
  recorder_.AddEvent(kPressed, caption.empty() ? button.className : caption, button.hwnd);
}

void State::OnDismisserPressed(ClientWindow& button) {
  OnPressed(button);
  if (button.owner && !button.owner->gone) DestroyWindow(button.owner->hwnd);
}

// The service answers its IM switch commands; the notice comes a moment after the send.
void State::OnSendPressed(ClientWindow& icon) {
  if (!icon.owner) return;
  const ClientWindow& sendWindow = *icon.owner;
  const std::string recipient = TextOf(sendWindow.recipient);
  recorder_.AddEvent(kImSent, recipient + "\t" + TextOf(sendWindow.message), sendWindow.hwnd);
  const std::string command = Upper(recipient);
  if (answerImSwitch_ && (command == "$IM_OFF" || command == "$IM_ON"))
    PostMessageA(calls_, kRaiseSwitchNotice, command == "$IM_ON", 0);
}

}  // namespace practice::detail
