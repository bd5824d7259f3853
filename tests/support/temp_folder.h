// A fresh folder under the system's temporary folder for one test, removed with everything in it
// (and any file system mounted inside) when the test is done.
#pragma once

#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace stripemark::testing_support {

class TempFolder {
 public:
  // Makes <temporary folder>/<prefix>XXXXXX, the Xs made unique; throws when it cannot.
  explicit TempFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    for (const std::string& point : mounts_) umount(point.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Mounts a small file system of its own at `name` (in a mount namespace private to this process,
  // so nothing outside sees it), or reports why it cannot.
  std::optional<std::string> MountTmpfs(const std::string& name, const char* options) {
    static bool private_namespace = false;
    if (!private_namespace) {
      if (unshare(CLONE_NEWNS) != 0) return "unshare: " + std::string(strerror(errno));
      if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return "making mounts private: " + std::string(strerror(errno));
      }
      private_namespace = true;
    }
    std::string point = *this / name;
    std::filesystem::create_directory(point);
    if (mount("tmpfs", point.c_str(), "tmpfs", 0, options) != 0) {
      return "mount: " + std::string(strerror(errno));
    }
    mounts_.push_back(point);
    return std::nullopt;
  }

 private:
  std::string path_;
  std::vector<std::string> mounts_;
};

}  // namespace stripemark::testing_support
