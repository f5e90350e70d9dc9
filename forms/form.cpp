// The containers: top-level forms and the 3-D panels inside them.
#include <stdexcept>
#include <string>

#include "forms_internal.h"

namespace forms {
namespace {

constexpr char kFormClass[] = "FormsWindow";
constexpr char kPanelClass[] = "FormsPanel3D";

HBRUSH FormBackground() { return GetSysColorBrush(COLOR_BTNFACE); }

struct FrameStyles {
  DWORD style;
  DWORD exStyle;
};

// Caption and close box only: none of the frames offers minimise, maximise or resizing.
FrameStyles StylesOf(FrameStyle frame) {
  switch (frame) {
    case FrameStyle::FixedDialog:
      return {WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE};
    case FrameStyle::FixedSingle:
      return {WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, WS_EX_WINDOWEDGE};
    case FrameStyle::None:
      break;
  }
  return {WS_POPUP | WS_CLIPCHILDREN, 0};
}

void SetIcon(HWND window, int iconResourceId) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  auto load = [&](int metricX, int metricY) {
    return reinterpret_cast<LPARAM>(LoadImageA(instance, MAKEINTRESOURCEA(iconResourceId), IMAGE_ICON,
                                               GetSystemMetrics(metricX), GetSystemMetrics(metricY), LR_SHARED));
  };
  SendMessageA(window, WM_SETICON, ICON_BIG, load(SM_CXICON, SM_CYICON));
  SendMessageA(window, WM_SETICON, ICON_SMALL, load(SM_CXSMICON, SM_CYSMICON));
}

}  // namespace

struct Form::State {
  HWND window = nullptr;
  Form* owner = nullptr;
  HWND focus = nullptr;  // where the focus goes when the window is activated again
  bool shownOnce = false;
  bool keyboardCuesShown = true;

  // Only while shown: a hidden window can be activated (made topmost, say), and its focus then
  // says nothing of the member's.
  void RememberFocus() {
    const HWND focused = GetFocus();
    if (IsWindowVisible(window) && focused != nullptr && IsChild(window, focused)) focus = focused;
  }

  void RestoreFocus() const {
    if (!IsWindowVisible(window)) return;
    const bool usable = focus != nullptr && IsChild(window, focus) && IsWindowVisible(focus) && IsWindowEnabled(focus);
    const HWND target = usable ? focus : GetNextDlgTabItem(window, nullptr, FALSE);
    if (target != nullptr) SetFocus(target);
  }
};

namespace {

LRESULT CALLBACK FormWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrA(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
  }
  auto* state = reinterpret_cast<Form::State*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  LRESULT result = 0;
  if (internal::ReflectToControl(message, wParam, lParam, FormBackground(), result)) return result;
  switch (message) {
    case WM_CLOSE:
      // The window goes out of sight; it is destroyed with its Form, which its owner decides on.
      if (state != nullptr) RunEventHandler(state->owner->onClose);
      ShowWindow(window, SW_HIDE);
      return 0;
    case WM_ACTIVATE:
      if (state != nullptr && LOWORD(wParam) == WA_INACTIVE) state->RememberFocus();
      // Activation gives the window itself the focus, which it hands on (WM_SETFOCUS).
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_SETFOCUS:
      if (state != nullptr) state->RestoreFocus();
      return 0;
    case WM_TIMER:
    case internal::kTimerWakeMessage:
      internal::RunTimerTick(wParam, message == internal::kTimerWakeMessage);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

struct PanelState {
  HBRUSH background;
};

LRESULT CALLBACK PanelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrA(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
  }
  auto* state = reinterpret_cast<PanelState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  HBRUSH background = state != nullptr ? state->background : FormBackground();
  LRESULT result = 0;
  if (internal::ReflectToControl(message, wParam, lParam, background, result)) return result;
  switch (message) {
    case WM_ERASEBKGND: {
      RECT area;
      GetClientRect(window, &area);
      FillRect(reinterpret_cast<HDC>(wParam), &area, background);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT area;
      GetClientRect(window, &area);
      DrawEdge(dc, &area, BDR_RAISEDINNER, BF_RECT);  // a raised bevel, one pixel wide
      EndPaint(window, &paint);
      return 0;
    }
    case WM_NCDESTROY:
      if (state != nullptr) {
        DeleteObject(state->background);
        delete state;
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      }
      return DefWindowProcA(window, message, wParam, lParam);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

void Register(const WNDCLASSA& windowClass) {
  if (RegisterClassA(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw std::runtime_error(std::string("the window class ") + windowClass.lpszClassName + " could not be registered");
  }
}

void RegisterWindowClasses() {
  static const bool registered = [] {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA form{};
    form.lpfnWndProc = FormWindowProc;
    form.hInstance = instance;
    form.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.lpszClassName = kFormClass;
    Register(form);
    WNDCLASSA panel{};
    panel.style = CS_HREDRAW | CS_VREDRAW;
    panel.lpfnWndProc = PanelWindowProc;
    panel.hInstance = instance;
    panel.hCursor = form.hCursor;
    panel.lpszClassName = kPanelClass;
    Register(panel);
    return true;
  }();
  (void)registered;
}

// Focus rectangles stay hidden until the member uses the keyboard in the window, unless the system
// is set to show them always. The platform's controls hear of it by the UI state.
void HideKeyboardCuesUntilUsed(Form::State& state) {
  BOOL alwaysShown = FALSE;
  SystemParametersInfoA(SPI_GETKEYBOARDCUES, 0, &alwaysShown, 0);
  state.keyboardCuesShown = alwaysShown != FALSE;
  if (!alwaysShown) {
    SendMessageA(state.window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
  }
}

void ShowKeyboardCues(Form::State& state) {
  state.keyboardCuesShown = true;
  SendMessageA(state.window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
  RedrawWindow(state.window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

bool CallsForKeyboardCues(const MSG& message) {
  if (message.message == WM_SYSKEYDOWN) return true;  // Alt shows the cues, as it does in a dialog
  if (message.message != WM_KEYDOWN) return false;
  switch (message.wParam) {
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      return true;
    default:
      return false;
  }
}

// The form a window belongs to, if it is one of ours.
Form::State* FormStateOf(HWND window) {
  const HWND root = window != nullptr ? GetAncestor(window, GA_ROOT) : nullptr;
  if (root == nullptr || GetClassLongPtrA(root, GCLP_WNDPROC) != reinterpret_cast<ULONG_PTR>(FormWindowProc)) {
    return nullptr;
  }
  return reinterpret_cast<Form::State*>(GetWindowLongPtrA(root, GWLP_USERDATA));
}

}  // namespace

namespace internal {

bool TakeKeyboardMessage(MSG& message) {
  if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST) return false;
  Form::State* form = FormStateOf(message.hwnd);
  if (form == nullptr) return false;
  if (CallsForKeyboardCues(message) && !form->keyboardCuesShown) ShowKeyboardCues(*form);
  // The platform's dialog keyboard: Tab and Shift+Tab through the tab stops, panels included
  // (WS_EX_CONTROLPARENT); controls that want a key say so through WM_GETDLGCODE.
  return IsDialogMessageA(form->window, &message) != FALSE;
}

bool KeyboardCuesShown(HWND control) {
  const Form::State* form = FormStateOf(control);
  return form == nullptr || form->keyboardCuesShown;
}

bool IsEnterKeyDown(const MSG* key) { return key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_RETURN; }

}  // namespace internal

Form::Form(const FormDesign& design) : state_(std::make_unique<State>()) {
  RegisterWindowClasses();
  state_->owner = this;
  const FrameStyles styles = StylesOf(design.frame);
  RECT frame{0, 0, TwipsToPixelsX(design.clientWidth), TwipsToPixelsY(design.clientHeight)};
  AdjustWindowRectEx(&frame, styles.style, FALSE, styles.exStyle);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  int x = CW_USEDEFAULT;
  int y = CW_USEDEFAULT;
  if (design.placement == Placement::CentredOnScreen) {
    x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  }
  HWND owner = design.taskbarButton ? nullptr : internal::ServiceWindow();
  state_->window = CreateWindowExA(styles.exStyle, kFormClass, design.caption.c_str(), styles.style, x, y, width,
                                   height, owner, nullptr, GetModuleHandleA(nullptr), state_.get());
  if (state_->window == nullptr) throw std::runtime_error("the window \"" + design.caption + "\" could not be made");
  if (design.iconResourceId != 0) SetIcon(state_->window, design.iconResourceId);
}

Form::~Form() {
  SetWindowLongPtrA(state_->window, GWLP_USERDATA, 0);
  DestroyWindow(state_->window);
}

HWND Form::handle() const { return state_->window; }

void Form::Show() {
  // Set once its controls are all there, so that every one of them takes the state.
  if (!state_->shownOnce) HideKeyboardCuesUntilUsed(*state_);
  state_->shownOnce = true;
  ShowWindow(state_->window, SW_SHOW);
  SetForegroundWindow(state_->window);
  // A window activated while hidden (made topmost on loading, say) is not activated again here.
  const HWND focused = GetFocus();
  if (GetActiveWindow() == state_->window && !IsChild(state_->window, focused)) state_->RestoreFocus();
}

void Form::Hide() { ShowWindow(state_->window, SW_HIDE); }
bool Form::Visible() const { return IsWindowVisible(state_->window) != FALSE; }
void Form::SetFocusControl(HWND control) { state_->focus = control; }

Panel3D::Panel3D(Container& parent, Rect rect, Colour background) {
  RegisterWindowClasses();
  // A control parent, so that Tab goes on to the controls inside it.
  window_ =
      CreateWindowExA(WS_EX_CONTROLPARENT, kPanelClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                      TwipsToPixelsX(rect.left), TwipsToPixelsY(rect.top), TwipsToPixelsX(rect.width),
                      TwipsToPixelsY(rect.height), parent.handle(), nullptr, GetModuleHandleA(nullptr),
                      new PanelState{CreateSolidBrush(internal::ToColorRef(background))});
  if (window_ == nullptr) throw std::runtime_error("a 3-D panel could not be made");
}

HWND Panel3D::handle() const { return window_; }

}  // namespace forms
