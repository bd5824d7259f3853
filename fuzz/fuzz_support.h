// Shared by the fuzz targets: a private working folder, and a stop that libFuzzer reports as a
// crash when a property the code promises does not hold.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace stripemark::fuzz {

// Removes every file of the working folder (it holds no folders).
inline void EmptyWorkingFolder() {
  DIR* folder = opendir(".");
  if (folder == nullptr) return;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") unlink(name.c_str());
  }
  closedir(folder);
}

// Makes a fresh folder under the system's temporary folder the working folder, so that files the
// code under test writes by bare name land there. Returns its path.
inline std::string EnterPrivateFolder(const char* prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
    std::perror("stripemark fuzz: private folder");
    std::abort();
  }
  // Removed again when the run ends normally; after a crash it stays, with what was written.
  static std::string folder;
  folder = pattern;
  std::atexit([] {
    EmptyWorkingFolder();
    if (chdir("/") == 0) rmdir(folder.c_str());
  });
  return pattern;
}

// Stops the run when a promise of the code is broken; the fuzzer keeps the input that did it.
inline void Check(bool holds, const char* promise) {
  if (!holds) {
    std::fprintf(stderr, "stripemark fuzz: broken promise: %s\n", promise);
    std::abort();
  }
}

}  // namespace stripemark::fuzz
