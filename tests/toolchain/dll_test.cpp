#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// The probe is built beside this exe, and goes beside it wherever it is copied.
std::string BesideThisExe(const char* file) {
  std::string path(MAX_PATH, '\0');
  path.resize(GetModuleFileNameA(nullptr, path.data(), MAX_PATH));
  path.resize(path.find_last_of("\\/") + 1);
  return path + file;
}

using ProbeSum = LONG(CALLBACK*)(LONG, LONG);

TEST(OurDll, LoadsAloneAndItsCallbackExportIsFoundByItsPlainName) {
  HMODULE dll = LoadLibraryA(BesideThisExe(TOOLCHAIN_PROBE_DLL).c_str());
  ASSERT_NE(dll, nullptr) << "error " << GetLastError() << ": a runtime DLL missing?";
  const auto sum = reinterpret_cast<ProbeSum>(reinterpret_cast<void*>(GetProcAddress(dll, "ProbeSum")));
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum(40, 2), 42);
  FreeLibrary(dll);
}

}  // namespace
