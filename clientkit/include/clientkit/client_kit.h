// Every operation on the client's windows, from the primitive lookups to the client-specific
// operations built on them. The kit holds nothing between calls but the window system it
// talks through and the bounds of its waits: every operation finds its windows afresh.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clientkit/window_system.h"
#include "clienttext/client_names.h"

namespace clientkit {

// How long the waits of SendInstantMessage and AwaitClientNoticeOk go on without their window.
inline constexpr std::chrono::milliseconds kClientWaitTimeout{30000};

struct WaitBounds {
  std::chrono::milliseconds timeout = kClientWaitTimeout;
  // Set by the shell on exit: every running wait ends at its next pass.
  const std::atomic<bool>* cancel = nullptr;
};

// An IM window and its caption, read together.
struct CaptionedIm {
  WindowHandle window = nullptr;
  std::string caption;
};

// An IM's text control and the message it holds, read together.
struct ImMessage {
  WindowHandle control = nullptr;
  std::string message;
};

class ClientKit {
 public:
  explicit ClientKit(WindowSystem& windows, WaitBounds bounds = {});

  WindowSystem& windows() { return windows_; }

  // Lookups and actions.
  WindowHandle ClientFrame();
  WindowHandle ClientMdiArea();
  WindowHandle ChildWithCaption(WindowHandle parent, std::string_view pattern);
  WindowHandle ChildWithClass(WindowHandle parent, std::string_view name);
  // An IM's text control, by the rule the shield finds it by too (clienttext/im_windows.h).
  WindowHandle ImTextControl(WindowHandle im);
  std::string WindowCaption(WindowHandle window);
  std::string WindowClassName(WindowHandle window);  // always 250 characters
  std::string ControlText(WindowHandle control);
  void SetControlText(WindowHandle control, std::string_view text);
  void PressWithSpaceKey(WindowHandle control);
  void PressWithMouse(WindowHandle control);
  void SendCloseMessage(WindowHandle window);
  // Sent without waiting (a chat line's key, the guard's kill and what follows it): the client
  // carries them out in order, before it answers whatever is sent to it next.
  void SendCharCodeWithoutWaiting(WindowHandle control, int code);
  void SendCloseWithoutWaiting(WindowHandle window);
  void MinimiseWithoutWaiting(WindowHandle window);
  void MoveBelowWithoutWaiting(WindowHandle window);
  // Returns once the client's thread has carried out what was sent to it without waiting.
  void AwaitClient();
  void KeepOnTop(WindowHandle ownWindow);

  // Sign-on state and screen name.
  WindowHandle WelcomeWindow();
  bool RequireSignOn();
  std::string CurrentScreenName();

  // Chat room and chat lines.
  WindowHandle ChatRoomWindow();
  void PostChatLine(std::string_view line);
  // Lines that go out one after the other: a line posted from inside their pumps waits until
  // the last of them is out. A failing line drops the rest of its own lines, and the failure
  // reaches the caller once the lines queued behind them are out.
  void PostChatLines(std::vector<std::string> lines);
  // Whether lines are going out now: a tick run inside their pump is running inside a post.
  bool PostingChatLines() const { return postingChatLine_; }

  // Instant-message windows.
  WindowHandle FindOpenIm();
  // The sender and the message of the IM in front, as the member reads them. The program does not
  // call these: its handlers read every IM through CaptionedImOf and ImMessageOf. Kept as the kit's
  // reads of the front IM alone, which its tests hold to the caption and message rules.
  std::string ImSenderName();
  std::string ImMessageText();
  void KillImText(WindowHandle im);
  // Every IM window of the MDI area: those of the first caption form from the top of the
  // z-order, then those of the second. Taken in one pass before anything acts on them, since
  // minimising an IM moves it in the z-order, under a walk that is still going on.
  std::vector<CaptionedIm> ImWindows();
  // The same, only those with any child window: an IM without any has lost its text control.
  std::vector<WindowHandle> ImWindowsWithChildren();
  // The message of an IM while it holds its text control, cut by the sender of its caption, with
  // the control it came from, so that a kill needs no second lookup; nothing when it has no text
  // control (or no longer has one).
  std::optional<ImMessage> ImMessageOf(const CaptionedIm& im);
  // The window and its caption while it bears an IM caption of either form; nothing otherwise.
  std::optional<CaptionedIm> CaptionedImOf(WindowHandle window);
  // The direct child of the MDI area that window is, or is a child of: how an IM window is
  // reached from its own creation or its text control's. 0 when it is neither.
  WindowHandle MdiChildOf(WindowHandle area, WindowHandle window);

  // The idle bot's dismissal of a stray client modal.
  void DismissClientModal();

  // Sending instant messages.
  void RunMenuCommandByText(WindowHandle window, std::string_view wanted);
  // Each gives false when its wait ended without its window: nothing was sent, or no notice
  // was there to confirm.
  bool SendInstantMessage(std::string_view recipient, std::string_view message);
  bool AwaitClientNoticeOk();
  // True once the cancel switch is set: the program is ending, and nothing should be shown.
  bool Cancelled() const;

 private:
  template <typename Test>
  WindowHandle FirstChildPassing(WindowHandle parent, Test test);
  template <typename Test>
  std::vector<CaptionedIm> ImWindowsPassing(Test test);
  WindowHandle SendImWindow();
  std::string TextInOneMessage(WindowHandle control);
  std::string WideControlText(WindowHandle control);
  std::string CaptionInOneCall(WindowHandle window);
  bool WaitOver(std::chrono::steady_clock::time_point started) const;
  void PostOneChatLine(std::string_view line);

  WindowSystem& windows_;
  WaitBounds bounds_;
  // Lines posted while another line is on its way wait here, in the order posted.
  std::deque<std::vector<std::string>> pendingChatLines_;
  bool postingChatLine_ = false;
  WindowHandle unawaited_ = nullptr;  // the window last sent something without waiting, until waited for
};

}  // namespace clientkit
