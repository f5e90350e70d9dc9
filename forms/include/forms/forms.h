// Our forms layer on plain Win32: the windows, controls, timers, menus and message boxes the
// program's four windows are made of. Sizes and positions are in twips, converted to pixels
// by the screen's DPI; colours are OLE colour values (&H00BBGGRR&, or a system colour index
// with the top bit set). Every event handler runs on the one UI thread, and no exception
// leaves a handler into the message loop: a handler that throws is abandoned there. A window or
// control that cannot be made throws std::runtime_error naming it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

using Colour = std::uint32_t;

struct Rect {  // twips, relative to the parent's client area
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct Font {
  std::string face = "MS Sans Serif";
  double points = 8.25;
};

// A picture compiled into the exe as a resource (JPEG), decoded by the platform's imaging component.
struct Picture {
  int resourceId = 0;
};

int TwipsToPixelsX(int twips);
int TwipsToPixelsY(int twips);

// Every control and menu gives its window or menu by handle(), as the platform's own do. The program
// passes a few to the kit; the rest it does not call, and they are kept for whatever looks at the
// windows themselves.

// Anything a control can be placed in.
class Container {
 public:
  virtual ~Container() = default;
  virtual HWND handle() const = 0;
};

enum class FrameStyle { FixedDialog, FixedSingle, None };
enum class Placement { CentredOnScreen, PlatformDefault };

struct FormDesign {
  std::string caption;
  FrameStyle frame = FrameStyle::FixedSingle;
  int clientWidth = 0;  // twips
  int clientHeight = 0;
  bool taskbarButton = true;
  Placement placement = Placement::PlatformDefault;
  int iconResourceId = 0;  // 0: no icon
};

class Form : public Container {
 public:
  explicit Form(const FormDesign& design);
  ~Form() override;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  HWND handle() const override;
  // Shows the window, brings it to the front and activates it, also when it is shown already.
  void Show();
  void Hide();
  bool Visible() const;
  // The control that has the keyboard focus the next time the window is activated; from then on
  // the window keeps the focus where the member leaves it. Without one, the first tab stop.
  void SetFocusControl(HWND control);
  // Runs when the member closes the window with its close box. The window is then hidden; it is
  // destroyed with its Form, whose owner decides when (see DeferDestruction).
  std::function<void()> onClose;

  struct State;  // what the window procedure keeps of the form

 private:
  std::unique_ptr<State> state_;
};

class Panel3D : public Container {
 public:
  Panel3D(Container& parent, Rect rect, Colour background);
  HWND handle() const override;

 private:
  HWND window_ = nullptr;
};

class Button3D {
 public:
  Button3D(Container& parent, Rect rect, std::string_view caption, Picture face, Colour captionColour, Font font = {});
  ~Button3D();
  Button3D(const Button3D&) = delete;  // the window's events find their handler at this address
  Button3D& operator=(const Button3D&) = delete;
  HWND handle() const;
  std::string Caption() const;
  void SetCaption(std::string_view caption);
  std::function<void()> onClick;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

class ListBox {
 public:
  ListBox(Container& parent, Rect rect, Font font);
  HWND handle() const;
  void Append(std::string_view item);
  int Count() const;
  std::string Item(int index) const;
  void Clear();
  void Select(int index);
  // -1 when nothing is selected. The program does not call this: it only selects, and this reads
  // the selection back, as a list box of the platform's does.
  int Selected() const;

 private:
  HWND window_ = nullptr;
};

class Label {
 public:
  Label(Container& parent, Rect rect, std::string_view caption, Colour textColour, Font font);
  HWND handle() const;
  std::string Caption() const;
  void SetCaption(std::string_view caption);

 private:
  HWND window_ = nullptr;
};

class TextBox {
 public:
  TextBox(Container& parent, Rect rect, int maxLength, Font font);
  ~TextBox();
  TextBox(const TextBox&) = delete;  // the window's events find their handler at this address
  TextBox& operator=(const TextBox&) = delete;
  HWND handle() const;
  std::string Text() const;
  void SetText(std::string_view text);
  // Runs for each character typed, before the box takes it; the box takes it all the same.
  std::function<void(int characterCode)> onKeyPress;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

class Image {
 public:
  Image(Container& parent, Rect rect, Picture picture);  // shown at the picture's own size
  ~Image();
  Image(const Image&) = delete;  // the window's events find their handler at this address
  Image& operator=(const Image&) = delete;
  HWND handle() const;
  std::function<void()> onClick;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Ticks run on the UI thread, on the owner form's window; an interval of 1 ms means as often as the
// platform delivers (every 10 ms). A tick delivered while the same timer's tick lets events run
// runs nested, as any other event would.
class Timer {
 public:
  Timer(Form& owner, int intervalMs, bool enabled, std::function<void()> onTick);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  bool Enabled() const;
  void SetEnabled(bool enabled);
  // Ticks soon, besides the interval: posted to the owner form, once until that tick has run.
  // Only while enabled.
  void Wake();
  // Ticks now, if enabled, for a caller that is itself a posted message; inside a tick of its own
  // (a tick that lets events run), as Wake.
  void WakeNow();
  // What the timer runs on each tick, for a tick wired once the timer is there.
  void SetOnTick(std::function<void()> onTick);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A pop-up menu with submenus, separators ("-") and check marks.
class Menu {
 public:
  struct Item {
    std::string caption;
    std::function<void()> onClick = {};  // initialised here, so that an item may name only what it has
    std::vector<Item> submenu = {};
    bool checked = false;
  };
  class ItemRef {
   public:
    bool Checked() const;
    void SetChecked(bool checked);

   private:
    friend class Menu;
    ItemRef(HMENU menu, UINT id) : menu_(menu), id_(id) {}
    HMENU menu_;
    UINT id_;
  };

  Menu(Form& owner, std::vector<Item> items);
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;
  // The item reached by captions from the top, e.g. {"Upchat", "On"}.
  ItemRef Find(const std::vector<std::string>& path) const;
  // Opens at the mouse pointer and returns once an item was chosen (its handler has run) or the menu dismissed.
  void PopUp();
  HMENU handle() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The application's title, borne by message boxes that have none of their own.
void SetApplicationTitle(std::string_view title);
// Modal to the whole program: every other window of it is disabled while the box is up, which stays
// above them all; the window that was active is active again afterwards. Returns the button pressed.
int ShowMessageBox(std::string_view prompt, UINT style, std::string_view title = {});
// Lets pending window events run once.
void DoEvents();
// Runs a handler as the forms' own events are run: for the events the program raises itself.
// A handler that throws is abandoned.
void RunEventHandler(const std::function<void()>& handler) noexcept;
// The same for a load handler, whose failure goes to the caller: a program that cannot load ends.
void RunLoadHandler(const std::function<void()>& handler);
// Keeps object alive until no event handler is running any more, then destroys it: for a window
// closed from one of its own handlers, or from a handler that another of its handlers is waiting in.
void DeferDestruction(std::shared_ptr<void> object);
// Runs the message loop until the program quits; returns its exit code.
int RunMessageLoop();

}  // namespace forms
