// How each of the client's windows is built: the frame and its MDI area, the MDI children (the
// welcome window, chat rooms, IMs, the Send IM window), the top-level prompts and their controls.
#include <stdexcept>
#include <utility>

#include "client_state.h"
#include "client_windows.h"
#include "menu_bar.h"

namespace practice::detail {
namespace {

// Takes 0 to 9 only, the range of the loop in OpenSendIm. Index 9, "Send", is the one that loop
// gives Role::SendIcon, so the table's order and the loop must change together.
const char* IconCaption(int index) {
  static const char* const captions[] = {"Font",      "Text Color", "Background", "Bold",  "Italic",
                                         "Underline", "Left",       "Center",     "Right", "Send"};
  return captions[index];
}

std::string ButtonCaption(int index) {
  if (index == 0) return "OK";
  if (index == 1) return "Cancel";
  return "Button " + std::to_string(index + 1);
}

}  // namespace

// The record lives on the heap and windows_ owns it, so the reference stays good when the vector
// grows. State and role are set before any window exists because the first message already needs
// them: ClientWindowProc binds through state, and Handle picks the procedure by role.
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
  const std::string creationText(text.size() < kCreationTextLimit ? text : std::string_view{});
  // ClientWindowProc takes this pointer at the new window's first message and binds the record to
  // the handle. A class with a procedure of its own never takes it, so the old value is put back
  // after the call; otherwise the next window created would be bound to this record.
  ClientWindow* outer = std::exchange(windowBeingCreated, &window);
  HWND hwnd = CreateWindowExA(exStyle, window.className.c_str(), creationText.c_str(), style, place.left, place.top,
                              place.right - place.left, place.bottom - place.top, parent, menu, Module(), createParams);
  windowBeingCreated = outer;
  if (!hwnd) {
    throw std::runtime_error("the practice client could not create a window of class " + window.className + " (error " +
                             std::to_string(GetLastError()) + ")");
  }
  if (!window.hwnd) {  // a class of that name was there before us: it keeps its own procedure and records nothing
    // Bind normally does this during creation. Here only the handle and the map are filled in, so
    // Find works, while the window's user data is left to the class that owns it.
    window.hwnd = hwnd;
    byHandle_[hwnd] = &window;
  }
  if (text.size() >= kCreationTextLimit) SetTextQuietly(hwnd, text);
  return hwnd;
}

// Null for a handle without a record: the MDI area, which is made without NewWindow, or a window
// already past OnFinalDestroy.
ClientWindow* State::Find(HWND hwnd) const {
  auto found = byHandle_.find(hwnd);
  return found == byHandle_.end() ? nullptr : found->second;
}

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
  // WM_CREATE arrives inside this call and FrameProc builds the MDI area there, so mdiArea_ is set
  // before frame_ is.
  frame_ = CreateBound(frame, 0, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, Place(20, 20, 1000, 740), nullptr,
                       BuildMenuBar(), nullptr);
  SetTextQuietly(frame_, title);
  ShowWindow(frame_, SW_SHOWNORMAL);
  UpdateWindow(frame_);
  // Set after the first show, so that OnVisibility and OnFrameFocus add no event for the frame's
  // own appearance. With visible already true, a later hide counts as a change.
  frame.visible = frame.ready = true;
}

void State::CreateMdiArea(HWND frame) {
  // Commands from kFirstMdiChildId up belong to the MDI area's windows; OnFrameCommand tells them
  // apart by the same constant.
  CLIENTCREATESTRUCT mdi{nullptr, kFirstMdiChildId};
  // The size of zero does not last: DefFrameProcA fits the MDI area to the frame's client area
  // when the frame is sized.
  mdiArea_ = CreateWindowExA(WS_EX_CLIENTEDGE, "MDIClient", nullptr,
                             WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 0, 0, 0, 0, frame,
                             nullptr, Module(), &mdi);
  if (!mdiArea_) return;
  // The system's MDI area, with our recording procedure in front of it.
  SetPropA(mdiArea_, kStateProperty, this);
  mdiAreaProc_ =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(mdiArea_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MdiAreaProc)));
}

// A window comes with its caption, as the client's do, and its children follow: the program may
// find an IM a moment before its text control is there, and finds it complete at the next look.
HWND State::CreateMdiChild(Role role, std::string_view className, std::string_view caption, SIZE size,
                           const AddChildren& addChildren) {
  UseClass(className);
  ClientWindow& window = NewWindow(role, className);
  // CreateBound subtracts left from right, so the default marker cancels out: for a width of 420
  // it passes CW_USEDEFAULT as the position and 420 as the width.
  RECT place{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + size.cx, CW_USEDEFAULT + size.cy};
  HWND hwnd = CreateBound(window, WS_EX_MDICHILD, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, place,
                          mdiArea_, nullptr, nullptr, caption);
  if (addChildren) addChildren(window);
  window.ready = true;
  return hwnd;
}

// Unlike an MDI child, the window is made hidden and gets its title only after its children, so a
// program that looks for the title finds the window complete.
HWND State::CreateTopLevel(Role role, std::string_view className, std::string_view title, HWND owner, SIZE size,
                           const AddChildren& addChildren) {
  UseClass(className);
  ClientWindow& window = NewWindow(role, className);
  const DWORD style = owner ? WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX : WS_OVERLAPPEDWINDOW;
  HWND hwnd = CreateBound(window, 0, style, Place(160, 140, size.cx, size.cy), owner, nullptr, nullptr);
  if (addChildren) addChildren(window);
  SetTextQuietly(hwnd, title);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  window.visible = window.ready = true;
  return hwnd;
}

// The owner is still null while the control is being created; a caller that needs one sets it on
// the returned record.
ClientWindow& State::CreateChild(Role role, HWND parent, std::string_view className, std::string_view text,
                                 RECT place) {
  UseClass(className);
  ClientWindow& window = NewWindow(role, className);
  CreateBound(window, 0, WS_CHILD | WS_VISIBLE, place, parent, nullptr, nullptr, text);
  window.ready = true;
  return window;
}

void State::SetTextQuietly(HWND window, std::string_view text) {
  const std::string windowText(text);
  // Only Record looks at this flag: the WM_SETTEXT stays out of the recorded messages but still
  // reaches the window's procedure, which stores and repaints the text.
  quiet_ = true;
  SetWindowTextA(window, windowText.c_str());
  quiet_ = false;
}

HWND State::SignOn(std::string_view caption) {
  // A second sign-on only renames the window. OnFinalDestroy clears welcome_, however the window
  // came to be destroyed, and the next sign-on then makes a new one.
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
  HWND room = CreateMdiChild(Role::ChatRoom, kChildClass, name, {560, 320}, [this](ClientWindow& room) {
    const RECT area = ClientArea(room.hwnd);
    const int listWidth = 160, editHeight = 26, gap = 8;
    // For a client area 544 by 280 the view is 360 by 230. The list starts at 376 and ends at 536,
    // and the edit starts at 246, which leaves a gap of 8 on every side.
    const int viewWidth = area.right - listWidth - 3 * gap, viewHeight = area.bottom - editHeight - 3 * gap;
    CreateChild(Role::ChatEdit, room.hwnd, kEditClass, "",
                Place(gap, area.bottom - editHeight - gap, area.right - 2 * gap, editHeight))
        .owner = &room;
    // ShowInView adds each chat line to this window, which OnChatChar reaches through the edit's
    // owner.
    room.view = CreateChild(Role::Control, room.hwnd, kViewClass, "", Place(gap, gap, viewWidth, viewHeight)).hwnd;
    CreateChild(Role::Control, room.hwnd, kListboxClass, "", Place(viewWidth + 2 * gap, gap, listWidth, viewHeight));
  });
  chatRooms_.push_back(room);
  return room;
}

void State::CloseChatRoom() {
  // The last entry is the newest room still open, as OnFinalDestroy takes destroyed rooms out of
  // the list.
  if (!chatRooms_.empty()) Destroy(chatRooms_.back());
}

HWND State::DeliverIm(std::string_view caption, std::string_view controlText, bool hasText) {
  HWND im = CreateMdiChild(Role::Im, kChildClass, caption, {420, 240}, [&](ClientWindow& im) {
    // Without text the IM has no text control at all, which differs from a control holding an
    // empty text.
    if (!hasText) return;
    const RECT area = ClientArea(im.hwnd);
    CreateChild(Role::ImText, im.hwnd, kTextClass, controlText, Place(8, 8, area.right - 16, area.bottom - 16)).owner =
        &im;
  });
  recorder_.AddEvent(kImOpened, std::string(caption), im);
  return im;
}

HWND State::OpenSendIm() {
  return CreateMdiChild(Role::SendIm, kChildClass, "Send Instant Message", {520, 300}, [this](ClientWindow& window) {
    const RECT area = ClientArea(window.hwnd);
    const int width = area.right - 16;
    // OnSendPressed reads the recipient and the message back through these two handles when the
    // Send icon is pressed.
    window.recipient = CreateChild(Role::Control, window.hwnd, kEditClass, "", Place(8, 8, width, 24)).hwnd;
    window.message =
        CreateChild(Role::Control, window.hwnd, kTextClass, "", Place(8, 40, width, area.bottom - 100)).hwnd;
    for (int i = 0; i < 10; ++i) {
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
  // Two captions give a height of 148: the labels stand at 12 and 36, y ends at 60 and the buttons
  // start at 68.
  const int height = 100 + 24 * static_cast<int>(childCaptions.size());
  return CreateTopLevel(Role::Modal, "_AOL_Modal", title, frame_, {400, height}, [&](ClientWindow& modal) {
    int y = 12;
    for (const std::string& caption : childCaptions) {
      CreateChild(Role::Label, modal.hwnd, kStaticClass, caption, Place(12, y, 370, 20));
      y += 24;
    }
    for (int i = 0; i < buttonCount; ++i) {
      // Only the first button destroys the window. The others, "Cancel" included, just record
      // their press.
      const Role role = i == 0 ? Role::Dismisser : Role::Button;
      CreateChild(role, modal.hwnd, kButtonClass, ButtonCaption(i), Place(12 + 92 * i, y + 8, 84, 28)).owner = &modal;
    }
  });
}

// A real dialog, of the dialog class "#32770", built from a template with no controls.
HWND State::RaiseNotice(std::string_view text) {
  // The dialog class has its own procedure, so CreateBound's way of binding does not serve here.
  // The record travels as the creation parameter instead, and DialogProc binds it at
  // WM_INITDIALOG.
  ClientWindow& notice = NewWindow(Role::Modal, "#32770");
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  // style, extended style, no items, position and size in dialog units, no menu, default class, no title
  alignas(4) const WORD dialogTemplate[] = {LOWORD(style), HIWORD(style), 0, 0, 0, 0, 0, 200, 64, 0, 0, 0};
  HWND hwnd = CreateDialogIndirectParamA(Module(), reinterpret_cast<LPCDLGTEMPLATEA>(dialogTemplate), frame_,
                                         DialogProc, reinterpret_cast<LPARAM>(&notice));
  if (!hwnd) throw std::runtime_error("the practice client could not create its notice dialog");
  // The template's size is in dialog units, so the size in pixels is known only once the dialog
  // exists.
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
  ClientWindow* parentWindow = Find(parent);
  const std::string upper = Upper(className);
  Role role = Role::Control;
  // A button added here has no owner and the plain role, so a press is recorded and closes
  // nothing.
  if (upper == Upper(kButtonClass) || upper == Upper(kIconClass))
    role = Role::Button;
  else if (parentWindow && parentWindow->role == Role::Im && upper == kTextClass)
    role = Role::ImText;
  else if (parentWindow && parentWindow->role == Role::ChatRoom && upper == Upper(kEditClass))
    role = Role::ChatEdit;
  int siblings = 0;
  // Each new child goes one row below those already there: with three siblings its top is 8 + 28 *
  // 3 = 92.
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ++siblings;
  ClientWindow& child = CreateChild(role, parent, className, caption, Place(8, 8 + 28 * siblings, 240, 24));
  // Events of these two controls are reported under the IM or room that owns them.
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
  if (!IsWindow(window)) return;
  // An MDI child has to go through the MDI area, which keeps track of its active child; a plain
  // DestroyWindow would bypass that. The style is checked too, because other children may share
  // the parent.
  if (GetParent(window) == mdiArea_ && (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_MDICHILD))
    SendMessageA(mdiArea_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
  else
    DestroyWindow(window);
}

}  // namespace practice::detail
