#include "shell/program.h"

#include <windows.h>

#include <exception>

#include "clientkit/win32_window_system.h"
#include "protection/chat_lines.h"
#include "protection/idle_bot.h"
#include "protection/im_switch.h"
#include "protection/settings.h"
#include "shell/program_window_system.h"

namespace shell {

std::string SplashNotice() {
  return "Sup this anti is made for aol 95 only if you use it for aol 30 it will work but the error punt will "
         "kill you.  So i suggest you use aol 95.  dont forget my www at " +
         std::string(protection::AuthorHomePage) +
         ".  See ya there, oh and by the way there is no need to turn ur ims off ever again.";
}

Program::Program(clientkit::ClientKit& kit, std::atomic<bool>& cancel)
    : kit_(kit), cancel_(cancel), form1_(kit), form2_(MenuHandlers()) {
  forms::SetApplicationTitle(protection::ApplicationTitle);
  form1_.ssCommand3.onClick = [this] { OpenImMenu(); };
  form1_.form.onClose = [this] { EndProgram(); };
}

ImMenuHandlers Program::MenuHandlers() {
  return {
      .ignore = [this] { OpenIgnoreWindow(); },
      .idlebot = [this] { protection::ToggleIdleBot(kit_, form2_.IdleBotItem(), form1_.timer3); },
      .onn = [this] { protection::UpchatOn(kit_); },
      .offf = [this] { protection::UpchatOff(kit_); },
      .on = [this] { protection::ImsOn(kit_); },
      .off = [this] { protection::ImsOff(kit_); },
  };
}

int RunProgram(clientkit::ClientKit& kit, std::atomic<bool>& cancel) {
  std::unique_ptr<Program> program;
  try {
    program = std::make_unique<Program>(kit, cancel);
    forms::RunLoadHandler([&program] { program->StartUpSequence(); });
  } catch (const std::exception& failure) {
    forms::ShowMessageBox(std::string(protection::ApplicationTitle) + " cannot start: " + failure.what() + ".",
                          MB_OK | MB_ICONERROR, protection::ApplicationTitle);
    return 1;
  }
  return forms::RunMessageLoop();
}

int RunOverWindowManager(std::chrono::milliseconds clientWait) {
  std::atomic<bool> cancel{false};
  clientkit::Win32WindowSystem windowManager;
  ProgramWindowSystem windows(windowManager);
  clientkit::ClientKit kit(windows, {.timeout = clientWait, .cancel = &cancel});
  return RunProgram(kit, cancel);
}

void Program::StartUpSequence() {
  kit_.KeepOnTop(form1_.form.handle());
  protection::AnnounceStartup(kit_);
  form4_ = std::make_unique<Form4>(kit_);
  form4_->image1.onClick = [this] { SplashClick(); };
  // Closing the splash (Alt+F4) goes on as its click does: otherwise no window would be left to reach.
  form4_->form.onClose = [this] { SplashClick(); };
  form4_->form.Show();
  form1_.form.Hide();
}

// The splash stays loaded, out of sight, for the rest of the run, and goes on once only.
void Program::SplashClick() {
  if (!form4_->form.Visible()) return;
  form4_->form.Hide();
  forms::ShowMessageBox(SplashNotice(), 0);
  form1_.form.Show();
}

void Program::OpenImMenu() { form2_.im.PopUp(); }

void Program::OpenIgnoreWindow() {
  if (!kit_.RequireSignOn()) return;
  if (!form3_) {
    form3_ = std::make_unique<Form3>(kit_, form1_.guard);
    form3_->form.onClose = [this, loaded = form3_.get()] { UnloadIgnoreWindow(loaded); };
  }
  form3_->form.Show();  // a window open already comes to the front, active
}

// Closing the IM Ignore window unloads it: its watch stops at once, and the window goes with its
// list once no handler runs any more (its own close handler is running now). A window closed again
// while it waits to go is no longer the loaded one and changes nothing.
void Program::UnloadIgnoreWindow(const Form3* closed) {
  if (form3_.get() != closed) return;
  form3_->timer1.SetEnabled(false);
  forms::DeferDestruction(std::shared_ptr<Form3>(std::move(form3_)));
}

// Closing the main window ends the program: the kit's waits end at their next pass and the message
// loop ends; every window goes with the program object.
void Program::EndProgram() {
  cancel_.store(true);
  if (form3_) form3_->form.Hide();
  PostQuitMessage(0);
}

}  // namespace shell
