// The program's entry.
#include <windows.h>

#include "client_kit.h"
#include "program.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/) {
  return shell::RunOverWindowManager(clientkit::kClientWaitTimeout);
}
