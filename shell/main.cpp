// The program's entry.
#include <windows.h>

#include "clientkit/client_kit.h"
#include "shell/program.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/) {
  return shell::RunOverWindowManager(clientkit::kClientWaitTimeout);
}
