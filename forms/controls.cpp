// The controls: standard window classes, each with the small behaviour of its own that its parent
// hands back to it (click, owner drawing, text colour, key event).
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "forms_internal.h"

namespace forms {
namespace internal {
namespace {

// A control's hooks and the window procedure it had before, kept in the control's user data.
struct HookedControl {
  WNDPROC original;
  std::shared_ptr<ControlHooks> hooks;
};

LRESULT CALLBACK HookedControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  auto* hooked = reinterpret_cast<HookedControl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  const WNDPROC original = hooked->original;
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    delete hooked;
    return CallWindowProcA(original, window, message, wParam, lParam);
  }
  const std::shared_ptr<ControlHooks> hooks = hooked->hooks;  // alive until the message is done
  hooks->BeforeMessage(message, wParam, lParam);
  const LRESULT answered = CallWindowProcA(original, window, message, wParam, lParam);
  if (message == WM_GETDLGCODE) return hooks->DialogCode(reinterpret_cast<const MSG*>(lParam), answered);
  return answered;
}

std::shared_ptr<ControlHooks> HooksOf(HWND control) {
  if (control == nullptr || GetWindowLongPtrA(control, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(HookedControlProc)) {
    return nullptr;
  }
  return reinterpret_cast<HookedControl*>(GetWindowLongPtrA(control, GWLP_USERDATA))->hooks;
}

}  // namespace

HWND CreateControl(Container& parent, const char* className, DWORD style, DWORD exStyle, Rect rect,
                   std::string_view text, const Font& font) {
  static INT_PTR nextControlId = 1000;
  const std::string initialText(text);
  // Clipped by its siblings, so that where two controls overlap the one in front paints alone.
  HWND control = CreateWindowExA(
      exStyle, className, initialText.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style,
      TwipsToPixelsX(rect.left), TwipsToPixelsY(rect.top), TwipsToPixelsX(rect.width), TwipsToPixelsY(rect.height),
      parent.handle(), reinterpret_cast<HMENU>(nextControlId++), GetModuleHandleA(nullptr), nullptr);
  if (control == nullptr)
    throw std::runtime_error(std::string("a control of class ") + className + " could not be made");
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle(font)), FALSE);
  return control;
}

void AttachHooks(HWND control, std::shared_ptr<ControlHooks> hooks) {
  auto* hooked = new HookedControl{nullptr, std::move(hooks)};
  SetWindowLongPtrA(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(hooked));
  hooked->original = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HookedControlProc)));
}

bool ReflectToControl(UINT message, WPARAM wParam, LPARAM lParam, HBRUSH parentBackground, LRESULT& result) {
  switch (message) {
    case WM_COMMAND:
      if (auto hooks = HooksOf(reinterpret_cast<HWND>(lParam))) {
        hooks->OnCommand(HIWORD(wParam));
        result = 0;
        return true;
      }
      return false;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (auto hooks = HooksOf(item.hwndItem)) {
        hooks->OnDrawItem(item);
        result = TRUE;
        return true;
      }
      return false;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
      if (auto hooks = HooksOf(reinterpret_cast<HWND>(lParam))) {
        if (HBRUSH brush = hooks->OnControlColour(reinterpret_cast<HDC>(wParam), parentBackground)) {
          result = reinterpret_cast<LRESULT>(brush);
          return true;
        }
      }
      return false;
    default:
      return false;
  }
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  if (bitmap == nullptr || GetObjectA(bitmap, sizeof info, &info) == 0) return {0, 0};
  return {info.bmWidth, std::abs(info.bmHeight)};
}

}  // namespace internal

// Button3D

struct Button3D::State : internal::ControlHooks {
  HWND window = nullptr;
  Button3D* owner = nullptr;
  COLORREF captionColour = 0;
  HFONT font = nullptr;
  HBITMAP face = nullptr;

  void OnCommand(WORD notification) override {
    // A quick second click reaches an owner-drawn button as a double click: it is a click all the same.
    if (notification == BN_CLICKED || notification == BN_DOUBLECLICKED) Click();
  }

  // Space presses the button as the platform's own does; Enter presses it too, at once, as it
  // presses a dialog's focused button. A key held down presses it once.
  LRESULT DialogCode(const MSG* key, LRESULT answered) override {
    return internal::IsEnterKeyDown(key) ? answered | DLGC_WANTMESSAGE : answered;
  }

  void BeforeMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    constexpr LPARAM kKeyWasDown = LPARAM{1} << 30;
    if (message == WM_KEYDOWN && wParam == VK_RETURN && (lParam & kKeyWasDown) == 0) Click();
  }

  void Click() const {
    if (owner != nullptr) RunEventHandler(owner->onClick);
  }

  void OnDrawItem(const DRAWITEMSTRUCT& item) override {
    HDC dc = item.hDC;
    RECT area = item.rcItem;
    DrawFace(dc, area);
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    DrawEdge(dc, &area, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    RECT textArea = area;
    if (pressed) OffsetRect(&textArea, 1, 1);
    const std::string caption = internal::WindowText(item.hwndItem);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, captionColour);
    HGDIOBJ previousFont = SelectObject(dc, font);
    DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &textArea,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previousFont);
    if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0 &&
        internal::KeyboardCuesShown(item.hwndItem)) {
      InflateRect(&area, -3, -3);
      DrawFocusRect(dc, &area);
    }
  }

  // The face picture stretched over the whole button.
  void DrawFace(HDC dc, const RECT& area) const {
    const SIZE size = internal::BitmapSize(face);
    if (size.cx == 0) {
      FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
      return;
    }
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(source, face);
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, source, 0, 0, size.cx, size.cy,
               SRCCOPY);
    SelectObject(source, previous);
    DeleteDC(source);
  }
};

Button3D::Button3D(Container& parent, Rect rect, std::string_view caption, Picture face, Colour captionColour,
                   Font font)
    : state_(std::make_shared<State>()) {
  state_->owner = this;
  state_->captionColour = internal::ToColorRef(captionColour);
  state_->font = internal::FontHandle(font);
  state_->face = internal::PictureBitmap(face);
  state_->window = internal::CreateControl(parent, "BUTTON", BS_OWNERDRAW | WS_TABSTOP, 0, rect, caption, font);
  internal::AttachHooks(state_->window, state_);
}

Button3D::~Button3D() { state_->owner = nullptr; }

HWND Button3D::handle() const { return state_->window; }
std::string Button3D::Caption() const { return internal::WindowText(state_->window); }

void Button3D::SetCaption(std::string_view caption) {
  SetWindowTextA(state_->window, std::string(caption).c_str());
  InvalidateRect(state_->window, nullptr, FALSE);
}

// ListBox

ListBox::ListBox(Container& parent, Rect rect, Font font)
    : window_(internal::CreateControl(parent, "LISTBOX", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
                                      WS_EX_CLIENTEDGE, rect, "", font)) {}

HWND ListBox::handle() const { return window_; }

void ListBox::Append(std::string_view item) {
  SendMessageA(window_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::string(item).c_str()));
}

int ListBox::Count() const { return static_cast<int>(SendMessageA(window_, LB_GETCOUNT, 0, 0)); }

std::string ListBox::Item(int index) const {
  const LRESULT length = SendMessageA(window_, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR) return {};  // no such item reads as empty text
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const LRESULT copied =
      SendMessageA(window_, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied == LB_ERR ? 0 : static_cast<size_t>(copied));
  return text;
}

void ListBox::Clear() { SendMessageA(window_, LB_RESETCONTENT, 0, 0); }
void ListBox::Select(int index) { SendMessageA(window_, LB_SETCURSEL, static_cast<WPARAM>(index), 0); }
int ListBox::Selected() const { return static_cast<int>(SendMessageA(window_, LB_GETCURSEL, 0, 0)); }

// Label

namespace {

struct LabelHooks : internal::ControlHooks {
  explicit LabelHooks(COLORREF colour) : textColour(colour) {}
  COLORREF textColour;

  // Transparent: the text goes straight onto the parent's own background.
  HBRUSH OnControlColour(HDC dc, HBRUSH parentBackground) override {
    SetTextColor(dc, textColour);
    SetBkMode(dc, TRANSPARENT);
    return parentBackground;
  }
};

}  // namespace

Label::Label(Container& parent, Rect rect, std::string_view caption, Colour textColour, Font font)
    : window_(internal::CreateControl(parent, "STATIC", SS_LEFT | SS_NOPREFIX, 0, rect, caption, font)) {
  internal::AttachHooks(window_, std::make_shared<LabelHooks>(internal::ToColorRef(textColour)));
}

HWND Label::handle() const { return window_; }
std::string Label::Caption() const { return internal::WindowText(window_); }

void Label::SetCaption(std::string_view caption) {
  if (Caption() == caption) return;  // set on every tick of a fast timer: repaint only on a change
  SetWindowTextA(window_, std::string(caption).c_str());
}

// TextBox

struct TextBox::State : internal::ControlHooks {
  HWND window = nullptr;
  TextBox* owner = nullptr;

  // The dialog keyboard would take Enter from a single-line box; the box's key event needs it.
  LRESULT DialogCode(const MSG* key, LRESULT answered) override {
    return internal::IsEnterKeyDown(key) ? answered | DLGC_WANTMESSAGE : answered;
  }

  void BeforeMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/) override {
    if (message != WM_CHAR || owner == nullptr || !owner->onKeyPress) return;
    const int characterCode = static_cast<int>(wParam & 0xFF);
    RunEventHandler([this, characterCode] { owner->onKeyPress(characterCode); });
  }
};

TextBox::TextBox(Container& parent, Rect rect, int maxLength, Font font) : state_(std::make_shared<State>()) {
  state_->owner = this;
  state_->window =
      internal::CreateControl(parent, "EDIT", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, rect, "", font);
  SendMessageA(state_->window, EM_SETLIMITTEXT, static_cast<WPARAM>(maxLength), 0);
  internal::AttachHooks(state_->window, state_);
}

TextBox::~TextBox() { state_->owner = nullptr; }

HWND TextBox::handle() const { return state_->window; }
std::string TextBox::Text() const { return internal::WindowText(state_->window); }
void TextBox::SetText(std::string_view text) { SetWindowTextA(state_->window, std::string(text).c_str()); }

// Image

struct Image::State : internal::ControlHooks {
  HWND window = nullptr;
  Image* owner = nullptr;

  void OnCommand(WORD notification) override {
    if (notification == STN_CLICKED && owner != nullptr) RunEventHandler(owner->onClick);
  }
};

Image::Image(Container& parent, Rect rect, Picture picture) : state_(std::make_shared<State>()) {
  state_->owner = this;
  // A bitmap static sizes itself to its picture.
  state_->window = internal::CreateControl(parent, "STATIC", SS_BITMAP | SS_NOTIFY, 0, rect, "", Font{});
  SendMessageA(state_->window, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(internal::PictureBitmap(picture)));
  internal::AttachHooks(state_->window, state_);
}

Image::~Image() { state_->owner = nullptr; }

HWND Image::handle() const { return state_->window; }

}  // namespace forms
