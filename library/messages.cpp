#include "library/messages.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "encoding/code128.h"
#include "platform/error.h"
#include "platform/text.h"

namespace stripemark::library {
namespace {}  // namespace

std::string OutOfRange(std::string_view name, std::string_view value, int low, int high) {
  std::string out(name);
  out += '=';
  out += value;
  out += " is outside " + std::to_string(low) + " to " + std::to_string(high);
  return out;
}

std::string DescribeData(const Error& error, std::string_view data, const Options& options,
                         const CallersWords& words) {
  std::string described = error.what();
  if (options.kind != DataKind::kDigits) return described;
  if (error.number() == platform::err::kTypeMismatch) {
    described += " (" + std::string(words.text) + " draws text)";
  } else if (error.number() == platform::err::kInvalidCall && options.odd == OddDigits::kRefuse &&
             data.size() % 2 == 1 && encoding::AllDigits(data)) {
    described += " (refused by " + std::string(words.refusal) + ")";
  }
  return described;
}

Symbol EncodeDescribed(std::string_view data, const Options& options, const CallersWords& words) {
  try {
    return Encode(data, options.kind, options.odd);
  } catch (const Error& error) {
    throw Error(error.number(), DescribeData(error, data, options, words));
  }
}

std::string DescribeWriteFailure(int number, std::string_view path) {
  switch (number) {
    case platform::err::kPathNotFound: {
      std::string folder = std::filesystem::path(path).parent_path().string();
      if (folder.empty()) folder = ".";
      return "the folder " + Shown(folder) + " does not exist";
    }
    case platform::err::kPathFileAccessError: {
      struct stat info {};
      const std::string os_path(path);
      if (os_path.empty()) return "the path is empty";
      const bool found = stat(os_path.c_str(), &info) == 0;
      if (found && S_ISDIR(info.st_mode)) return "it is a folder";
      if (!found && errno == ENAMETOOLONG) return "the path or a name in it is too long";
      return "it is not a file that can be written (a device, a pipe or a path too long)";
    }
    case platform::err::kPermissionDenied:
      return "permission denied (the file or its folder may not be written)";
    case platform::err::kDiskFull:
      return "the disk is full";
    case platform::err::kDeviceIoError:
      return "the device failed to write it (an input/output error)";
    default:
      return platform::RuntimeError(number).what();
  }
}

}  // namespace stripemark::library
