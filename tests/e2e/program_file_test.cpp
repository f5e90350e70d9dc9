// The program's exe as it is copied to a Windows machine: Wine starts an exe whatever its manifest
// says, Windows does not start one whose manifest names another processor than the exe's own; and
// its version is the build's, the one the release zip is named by.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/harness.h"
#include "testing/test_settings.h"

namespace {

std::vector<char> FileBytes(const std::string& path) {
  std::ifstream file(testkit::WindowsPath(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The processor of the exe's header, as a manifest names it.
std::string HeaderProcessor(const std::vector<char>& exe) {
  const auto at = [&](std::size_t offset, std::size_t size) {
    DWORD value = 0;
    if (offset + size <= exe.size()) std::memcpy(&value, exe.data() + offset, size);
    return value;
  };
  const DWORD header = at(0x3C, 4);  // e_lfanew
  if (at(header, 4) != IMAGE_NT_SIGNATURE) return "no PE header";
  switch (at(header + 4, 2)) {
    case IMAGE_FILE_MACHINE_I386:
      return "x86";
    case IMAGE_FILE_MACHINE_AMD64:
      return "amd64";
    default:
      return "another processor";
  }
}

std::string ResourceOf(const std::string& path, LPCSTR id, LPCSTR type) {
  HMODULE exe = LoadLibraryExA(testkit::WindowsPath(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (exe == nullptr) return {};
  std::string bytes;
  if (HRSRC found = FindResourceA(exe, id, type)) {
    const auto* data = static_cast<const char*>(LockResource(LoadResource(exe, found)));
    if (data != nullptr) bytes.assign(data, SizeofResource(exe, found));
  }
  FreeLibrary(exe);
  return bytes;
}

std::string ManifestOf(const std::string& path) {
  return ResourceOf(path, CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
}

// The file version of the version resource, "major.minor.patch.build"; empty without one.
std::string FileVersionOf(const std::string& path) {
  const std::string resource = ResourceOf(path, MAKEINTRESOURCEA(VS_VERSION_INFO), RT_VERSION);
  constexpr DWORD kSignature = 0xFEEF04BD;
  const std::size_t at = resource.find(std::string(reinterpret_cast<const char*>(&kSignature), sizeof kSignature));
  if (at == std::string::npos || at + sizeof(VS_FIXEDFILEINFO) > resource.size()) return {};
  VS_FIXEDFILEINFO info{};
  std::memcpy(&info, resource.data() + at, sizeof info);
  return std::to_string(HIWORD(info.dwFileVersionMS)) + "." + std::to_string(LOWORD(info.dwFileVersionMS)) + "." +
         std::to_string(HIWORD(info.dwFileVersionLS)) + "." + std::to_string(LOWORD(info.dwFileVersionLS));
}

TEST(ProgramFile, ItsManifestNamesTheProcessorOfItsHeader) {
  const std::string exe = testkit::ProgramExe();
  const std::string processor = HeaderProcessor(FileBytes(exe));
  ASSERT_TRUE(processor == "x86" || processor == "amd64") << exe << ": " << processor;
  const std::string manifest = ManifestOf(exe);
  EXPECT_TRUE(manifest.find("processorArchitecture=\"" + processor + "\"") != std::string::npos)
      << exe << " is built for " << processor << "; its manifest:\n"
      << manifest;
}

TEST(ProgramFile, ItsVersionIsTheBuilds) {
  const std::string exe = testkit::ProgramExe();
  EXPECT_EQ(FileVersionOf(exe), std::string(testkit::kVersion) + ".0") << exe;
}

}  // namespace
