// The program's exe as it is copied to a Windows machine: Wine starts an exe whatever its manifest
// says, Windows does not start one whose manifest names another processor than the exe's own.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"

namespace {

std::vector<char> FileBytes(const std::string& path) {
  std::ifstream file(kit::WindowsPath(path), std::ios::binary);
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

std::string ManifestOf(const std::string& path) {
  HMODULE exe = LoadLibraryExA(kit::WindowsPath(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (exe == nullptr) return {};
  std::string manifest;
  if (HRSRC found = FindResourceA(exe, CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST)) {
    const auto* text = static_cast<const char*>(LockResource(LoadResource(exe, found)));
    if (text != nullptr) manifest.assign(text, SizeofResource(exe, found));
  }
  FreeLibrary(exe);
  return manifest;
}

TEST(ProgramFile, ItsManifestNamesTheProcessorOfItsHeader) {
  const std::string exe = kit::ProgramExe();
  const std::string processor = HeaderProcessor(FileBytes(exe));
  ASSERT_TRUE(processor == "x86" || processor == "amd64") << exe << ": " << processor;
  const std::string manifest = ManifestOf(exe);
  EXPECT_TRUE(manifest.find("processorArchitecture=\"" + processor + "\"") != std::string::npos)
      << exe << " is built for " << processor << "; its manifest:\n"
      << manifest;
}

}  // namespace
