#include "library/messages.h"

#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "platform/error.h"
#include "platform/text.h"

namespace stripemark::library {

std::string OutOfRange(std::string_view name, std::string_view value, int low, int high) {
  std::string out(name);
  out += '=';
  out += value;
  out += " is outside " + std::to_string(low) + " to " + std::to_string(high);
  return out;
}

void FailOption(std::string_view name, std::string_view value, const std::string& what) {
  throw Error(ErrorCode::kInvalidPropertyValue, Cause::kOutOfRange, what, std::string(name),
              std::string(value));
}

void FailOutOfRange(std::string_view name, long long value, int low, int high) {
  const std::string shown = std::to_string(value);
  FailOption(name, shown, OutOfRange(name, shown, low, high));
}

namespace {

// The user's name for `uid`, or the number when the system knows no name for it.
std::string UserName(uid_t uid) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::string buffer(4096, '\0');
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  return "uid " + std::to_string(uid);
}

// The words for a link on `path` that the writer refuses to follow: one in a folder that is both
// sticky and writable by all, owned neither by the caller nor by the folder's owner (another
// user may have planted it there). Nothing when no link on the path is one.
std::optional<std::string> RefusedLink(std::string_view path) {
  const std::string os_path(path);
  std::size_t end = 0;
  while (end != std::string::npos) {
    end = os_path.find('/', end + 1);
    const std::string prefix = os_path.substr(0, end);
    if (prefix.empty() || prefix == "/") continue;
    struct stat link {};
    if (lstat(prefix.c_str(), &link) != 0) return std::nullopt;
    if (!S_ISLNK(link.st_mode)) continue;
    std::string folder = std::filesystem::path(prefix).parent_path().string();
    if (folder.empty()) folder = ".";
    struct stat holder {};
    if (stat(folder.c_str(), &holder) != 0) return std::nullopt;
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    if ((holder.st_mode & kShared) != kShared || link.st_uid == geteuid() ||
        link.st_uid == holder.st_uid) {
      continue;
    }
    return Shown(prefix) + " is a link owned by " + UserName(link.st_uid) +
           ", in the shared folder " + Shown(folder) +
           " (sticky and writable by all), where a link is followed only for its owner or the "
           "folder's: another user may have put it there; write to the file by its own path";
  }
  return std::nullopt;
}

// The limit of open files, as `ulimit -n` shows it; 0 when unknown.
rlim_t OpenFileLimit() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return limit.rlim_cur;
}

}  // namespace

std::string ImageTooLarge(std::int64_t width, std::int64_t height) {
  return "the image would be " + std::to_string(width) + " x " + std::to_string(height) +
         " dots, " + std::to_string(width * height) + " pixels, more than the " +
         std::to_string(kMaxImagePixels) +
         " an image may have: draw it with narrower modules, lower bars, a lower resolution or "
         "less data";
}

std::string ZplFieldTooLarge(int width, int height, std::int64_t field_bytes) {
  return "the image of " + std::to_string(width) + " x " + std::to_string(height) + " dots takes " +
         std::to_string(field_bytes) + " bytes of graphic field, more than ZPL's " +
         std::to_string(kMaxZplFieldBytes) + " (" + std::to_string(int64_t{kMaxZplFieldBytes} * 8) +
         " dots, a row's width taken up to a multiple of 8): draw it with narrower modules, "
         "lower bars, a lower resolution or less data";
}

Error FileError(int number, std::string_view path) {
  std::string why;
  Cause cause = Cause::kUnspecified;
  switch (number) {
    case platform::err::kPathNotFound: {
      std::string folder = std::filesystem::path(path).parent_path().string();
      if (folder.empty()) folder = ".";
      why = "the folder " + Shown(folder) + " does not exist";
      cause = Cause::kFolderMissing;
      break;
    }
    case platform::err::kPathFileAccessError: {
      struct stat info {};
      const std::string os_path(path);
      const bool found = !os_path.empty() && stat(os_path.c_str(), &info) == 0;
      cause = Cause::kNotAFile;
      if (os_path.empty()) {
        why = "the path is empty";
      } else if (found && S_ISDIR(info.st_mode)) {
        why = "it is a folder";
        cause = Cause::kIsAFolder;
      } else if (!found && errno == ENAMETOOLONG) {
        why = "the path or a name in it is too long";
      } else {
        why = "it is not a file that can be written (a device, a pipe or a path too long)";
      }
      break;
    }
    case platform::err::kPermissionDenied:
      why = RefusedLink(path).value_or(
          "permission denied (the file or its folder may not be written)");
      cause = Cause::kPermissionDenied;
      break;
    case platform::err::kTooManyFiles: {
      const rlim_t limit = OpenFileLimit();
      why = "too many files are open";
      if (limit != 0) why += " (the limit is " + std::to_string(limit) + ", as `ulimit -n` shows)";
      why += ": raise the limit, or write with fewer workers at a time";
      cause = Cause::kTooManyOpen;
      break;
    }
    case platform::err::kDiskFull:
      why = "the disk is full";
      cause = Cause::kDiskFull;
      break;
    case platform::err::kDeviceIoError:
      why = "the device failed to write it (an input/output error)";
      cause = Cause::kDeviceFailed;
      break;
    case platform::err::kOutOfMemory:
      why = platform::RuntimeError(number).what();
      cause = Cause::kOutOfMemory;
      break;
    default:
      why = platform::RuntimeError(number).what();
      break;
  }
  return Error::OfFile(static_cast<ErrorCode>(number), cause,
                       "cannot write " + Shown(path) + ": " + why, std::string(path));
}

Error FolderGone(std::string_view path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  return Error::OfFile(ErrorCode::kPathNotFound, Cause::kFolderMissing,
                       "cannot write " + Shown(path) + ": the folder " + Shown(folder) +
                           " is gone (it was removed while files were written into it)",
                       std::string(path));
}

Error UnknownExtension(std::string_view path, bool writing) {
  return Error::OfFile(ErrorCode::kInvalidCall, Cause::kUnknownExtension,
                       (writing ? "cannot write " : "") + Shown(path) +
                           ": its extension is none of " + FormatList(true, "and") + " (any case)",
                       std::string(path));
}

Error LabelStockMissing(std::string_view folder) {
  return Error::OfFile(ErrorCode::kFileNotFound, Cause::kNoLabelStock,
                       "no label stock: " + Shown(folder) +
                           " holds no templates (Debian's glabels-data package installs them: "
                           "apt-get install glabels-data)",
                       std::string(folder));
}

Error UnknownLabelStock(std::string_view name, const std::vector<std::string>& nearest) {
  std::string what = Shown(name) + " is no label product";
  for (std::size_t n = 0; n < nearest.size(); ++n) {
    what += (n == 0                    ? "; the nearest are "
             : n + 1 == nearest.size() ? " and "
                                       : ", ") +
            Shown(nearest[n]);
  }
  return Error(ErrorCode::kInvalidCall, Cause::kUnknownStock,
               what + " ('stripemark sheets' lists them all)");
}

Error UnusableLabelStock(std::string_view name, std::string_view why) {
  return Error(ErrorCode::kInvalidCall, Cause::kUnusableStock,
               Shown(name) + " cannot be a sheet: " + std::string(why));
}

}  // namespace stripemark::library
