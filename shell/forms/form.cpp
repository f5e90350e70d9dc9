// The containers: top-level forms and the 3-D panels inside them.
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

LRESULT CALLBACK FormWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrA(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
  }
  auto* form = reinterpret_cast<Form*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  LRESULT result = 0;
  if (internal::ReflectToControl(message, wParam, lParam, FormBackground(), result)) return result;
  switch (message) {
    case WM_CLOSE:
      // The window goes out of sight; it is destroyed with its Form, which its owner decides on.
      if (form != nullptr) RunEventHandler(form->onClose);
      ShowWindow(window, SW_HIDE);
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

void RegisterWindowClasses() {
  static const bool registered = [] {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA form{};
    form.lpfnWndProc = FormWindowProc;
    form.hInstance = instance;
    form.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.lpszClassName = kFormClass;
    RegisterClassA(&form);
    WNDCLASSA panel{};
    panel.style = CS_HREDRAW | CS_VREDRAW;
    panel.lpfnWndProc = PanelWindowProc;
    panel.hInstance = instance;
    panel.hCursor = form.hCursor;
    panel.lpszClassName = kPanelClass;
    RegisterClassA(&panel);
    return true;
  }();
  (void)registered;
}

}  // namespace

struct Form::State {
  HWND window = nullptr;
};

Form::Form(const FormDesign& design) : state_(std::make_unique<State>()) {
  RegisterWindowClasses();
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
                                   height, owner, nullptr, GetModuleHandleA(nullptr), this);
  if (design.iconResourceId != 0) SetIcon(state_->window, design.iconResourceId);
}

Form::~Form() {
  SetWindowLongPtrA(state_->window, GWLP_USERDATA, 0);
  DestroyWindow(state_->window);
}

HWND Form::handle() const { return state_->window; }
void Form::Show() { ShowWindow(state_->window, SW_SHOW); }
void Form::Hide() { ShowWindow(state_->window, SW_HIDE); }
bool Form::Visible() const { return IsWindowVisible(state_->window) != FALSE; }

Panel3D::Panel3D(Container& parent, Rect rect, Colour background) {
  RegisterWindowClasses();
  window_ = CreateWindowExA(0, kPanelClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                            TwipsToPixelsX(rect.left), TwipsToPixelsY(rect.top), TwipsToPixelsX(rect.width),
                            TwipsToPixelsY(rect.height), parent.handle(), nullptr, GetModuleHandleA(nullptr),
                            new PanelState{CreateSolidBrush(internal::ToColorRef(background))});
}

HWND Panel3D::handle() const { return window_; }

}  // namespace forms
