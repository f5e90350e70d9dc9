// What the forms layer's source files share: the handler boundary, the behaviour a parent window
// hands its children's notifications back to, fonts, colours and pictures.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "forms/forms.h"

// Every window procedure and callback here is noexcept, and what may throw runs through
// RunEventHandler: on 32-bit Windows an exception cannot unwind through the window manager's frames.
namespace forms::internal {

// The forms layer's own window messages.
inline constexpr UINT kDestroyAwaitingMessage = WM_APP + 1;  // to the service window
inline constexpr UINT kTimerWakeMessage = WM_APP + 2;        // to a timer's owner form; wParam: the timer

// A control's own reaction to the notifications its parent receives about it. Parents (forms and
// panels) hand WM_COMMAND, WM_DRAWITEM and WM_CTLCOLOR* back to the control they concern.
class ControlHooks {
 public:
  virtual ~ControlHooks() = default;
  virtual void OnCommand(WORD /*notification*/) {}
  virtual void OnDrawItem(const DRAWITEMSTRUCT& /*item*/) {}
  // The brush to paint the control's background with; parentBackground is the parent's own.
  virtual HBRUSH OnControlColour(HDC /*dc*/, HBRUSH /*parentBackground*/) { return nullptr; }
  // Seen by the control before its own window procedure; for the text box's key event.
  virtual void BeforeMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {}
  // The control's answer to WM_GETDLGCODE, given what its own window procedure answered.
  virtual LRESULT DialogCode(const MSG* /*key*/, LRESULT answered) { return answered; }
};

// Whether a key message is the Enter key going down.
bool IsEnterKeyDown(const MSG* key);

// Creates a visible child control of a standard class, placed in twips.
HWND CreateControl(Container& parent, const char* className, DWORD style, DWORD exStyle, Rect rect,
                   std::string_view text, const Font& font);
// The hooks live as long as the control's window (and as long as any other owner keeps them).
void AttachHooks(HWND control, std::shared_ptr<ControlHooks> hooks);
// The parent's side: hands a child's notification to its hooks; false when it is not one of ours.
bool ReflectToControl(UINT message, WPARAM wParam, LPARAM lParam, HBRUSH parentBackground, LRESULT& result);

HFONT FontHandle(const Font& font);             // made once per face and size, kept for the run
COLORREF ToColorRef(Colour colour);             // resolves system colour indices
HBITMAP PictureBitmap(const Picture& picture);  // 32-bit DIB section, decoded once; nullptr if it cannot be
SIZE BitmapSize(HBITMAP bitmap);
std::string WindowText(HWND window);

// A hidden window that is never shown: it owns the forms that have no taskbar button (an owned window
// gets none, and keeps its ordinary caption), and it runs deferred destruction.
HWND ServiceWindow();

// The form's window procedure hands its timer events and wake-ups here.
void RunTimerTick(UINT_PTR timerId, bool wakeUp);

// The keyboard interface of our forms, for every message loop and pump to call before it dispatches:
// true when the message was a key that moved the focus or pressed a control, and needs nothing more.
bool TakeKeyboardMessage(MSG& message);
// Whether the window a control stands in shows focus rectangles now.
bool KeyboardCuesShown(HWND control);

}  // namespace forms::internal
