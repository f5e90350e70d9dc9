// The program with the short waits that the tests of a client that never answers run it with.
#include <windows.h>

#include "shell/program.h"
#include "testing/test_settings.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/) {
  return shell::RunOverWindowManager(testkit::kShortClientWait);
}
