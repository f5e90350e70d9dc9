#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

namespace {

std::string WindowsPath(std::string path) {
  if (path.starts_with('/')) path = "Z:" + path;
  std::ranges::replace(path, '/', '\\');
  return path;
}

using ProbeSum = LONG(CALLBACK*)(LONG, LONG);

TEST(OurDll, LoadsAloneAndItsCallbackExportIsFoundByItsPlainName) {
  HMODULE dll = LoadLibraryA(WindowsPath(TOOLCHAIN_PROBE_DLL).c_str());
  ASSERT_NE(dll, nullptr) << "error " << GetLastError() << ": a runtime DLL missing?";
  const auto sum = reinterpret_cast<ProbeSum>(reinterpret_cast<void*>(GetProcAddress(dll, "ProbeSum")));
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum(40, 2), 42);
  FreeLibrary(dll);
}

}  // namespace
