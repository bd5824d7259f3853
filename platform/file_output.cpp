#include "platform/file_output.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>

#include "platform/error.h"
#include "platform/text.h"

// No fsync before the rename: the rename alone already guarantees that a reader sees either the
// old file or the whole new one, never a partial file, which is the promise made here. Only a crash
// of the whole machine right after an export could lose it, and a re-run recreates it; an fsync
// per file would slow batches of thousands of labels many times over.

namespace stripemark::platform {
namespace {

// Links are followed at most this many times (the kernel's own limit) before the path is taken for
// a loop.
constexpr int kMaxLinkHops = 40;

// The temporary name repeats at most this many bytes of the target's name, so that it stays within
// the length a name may have.
constexpr std::size_t kMaxStemBytes = 200;

// Attempts at a fresh temporary name before giving up (each collides with odds of 62^-8).
constexpr int kMaxNameAttempts = 100;

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kPermissionBits = 07777;

// The UTF-8 path for the operating system. An empty path, one with a NUL inside (which the OS
// would silently cut short to another name) or one with an unpaired surrogate (which would become
// another name) names nothing that can be written.
std::string OsPath(std::u16string_view path) {
  std::string os_path = ToUtf8(path);
  if (os_path.empty() || os_path.find('\0') != std::string::npos || !IsWellFormed(path)) {
    Raise(err::kPathFileAccessError);
  }
  return os_path;
}

// Error of looking up the target or creating the temporary file beside it.
[[noreturn]] void RaiseForOpen(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      Raise(err::kPathNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
      Raise(err::kPermissionDenied);
    case ENOSPC:
    case EDQUOT:
      Raise(err::kDiskFull);
    default:
      Raise(err::kPathFileAccessError);
  }
}

// Error of writing, closing or renaming the temporary file.
[[noreturn]] void RaiseForWrite(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      Raise(err::kDiskFull);
    default:
      Raise(err::kDeviceIoError);
  }
}

[[noreturn]] void RaiseForRename(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      Raise(err::kPermissionDenied);
    case EISDIR:
      Raise(err::kPathFileAccessError);
    default:
      RaiseForWrite(error);
  }
}

// The folder part of `path`, with its final slash ("" for a bare name).
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path the bytes land on: a symbolic link (or a chain of them) is followed to the file it
// names, which need not exist yet. A relative link is read from the link's own folder.
std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return path;  // gone meanwhile: the lookup that follows reports it
    if (length == 0 || static_cast<std::size_t>(length) >= target.size()) {
      Raise(err::kPathFileAccessError);
    }
    target.resize(static_cast<std::size_t>(length));
    path = target.front() == '/' ? target : FolderOf(path) + target;
  }
  Raise(err::kPathFileAccessError);
}

// Eight letters or digits, fresh from the kernel's random source.
std::string RandomSuffix() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<uint64_t> counter{0};
  unsigned char bytes[8];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // No random source: the process id and a counter still tell this attempt from every other.
    uint64_t mix = (static_cast<uint64_t>(getpid()) << 32) ^ counter.fetch_add(1);
    for (unsigned char& byte : bytes) {
      byte = static_cast<unsigned char>(mix);
      mix = (mix >> 8) * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
    }
  }
  std::string suffix;
  for (unsigned char byte : bytes) suffix += kAlphabet[byte % (sizeof kAlphabet - 1)];
  return suffix;
}

// The hidden temporary file beside the target. Unless it has taken the target's place, its
// descriptor is closed and the file removed when it goes out of scope, whatever happened.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target) {
    std::string folder = FolderOf(target);
    std::string stem = target.substr(folder.size());
    if (stem.size() > kMaxStemBytes) {
      std::size_t cut = kMaxStemBytes;
      while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
      stem.resize(cut);
    }
    // Created with O_EXCL under a random name rather than by mkostemp: mkostemp makes mode 0600,
    // and giving back 0666 less the umask would mean reading the umask, which cannot be done
    // without briefly changing it for every thread. With mode 0666 the kernel applies the umask
    // (and any default ACL of the folder) itself.
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
      path_ = folder + "." + stem + "." + RandomSuffix();
      do {
        fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      } while (fd_ < 0 && errno == EINTR);
      if (fd_ >= 0) return;
      if (errno != EEXIST) RaiseForOpen(errno);
    }
    Raise(err::kPathFileAccessError);
  }

  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!placed_) unlink(path_.c_str());
  }

  // Appends every byte of `bytes`, however many calls the OS takes for it.
  void Write(std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
      ssize_t written = write(fd_, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        RaiseForWrite(errno);
      }
      if (written == 0) Raise(err::kDeviceIoError);
      bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
  }

  // Takes over the owner, group and permission bits of the file being replaced. The owner goes
  // first, since a change of owner clears the set-id bits. Handing a file to another owner is
  // reserved to the superuser, so for anyone else the new file simply stays theirs.
  void KeepOwnerAndMode(const struct stat& old) {
    if (fchown(fd_, old.st_uid, old.st_gid) != 0) {
      // Not ours to give away: the replacement belongs to whoever wrote it.
    }
    if (fchmod(fd_, old.st_mode & kPermissionBits) != 0) RaiseForWrite(errno);
  }

  // Closes the descriptor; a failure here (such as a network file system out of space) is a failed
  // write. Linux releases the descriptor even when close reports EINTR, so it is never retried.
  void Close() {
    int result = close(fd_);
    fd_ = -1;
    if (result != 0 && errno != EINTR) RaiseForWrite(errno);
  }

  void Replace(const std::string& target) {
    if (rename(path_.c_str(), target.c_str()) != 0) RaiseForRename(errno);
    placed_ = true;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool placed_ = false;
};

}  // namespace

void WriteWholeFile(std::u16string_view path, std::span<const std::span<const std::byte>> records) {
  const std::string target = FollowLinks(OsPath(path));

  struct stat old;
  bool exists = true;
  if (stat(target.c_str(), &old) != 0) {
    if (errno != ENOENT) RaiseForOpen(errno);
    exists = false;
  }
  if (exists) {
    // Only a regular file is replaced: a rename would put a file in place of a device or a pipe.
    if (!S_ISREG(old.st_mode)) Raise(err::kPathFileAccessError);
    // A read-only file is refused on its mode, whoever runs this: the rename would otherwise
    // replace it without ever opening it for writing, and the superuser passes every such check.
    if ((old.st_mode & kAnyWriteBit) == 0) Raise(err::kPermissionDenied);
  } else if (target.back() == '/') {
    Raise(err::kPathFileAccessError);  // names a folder, not a file
  }

  TemporaryFile temporary(target);
  for (std::span<const std::byte> record : records) temporary.Write(record);
  if (exists) temporary.KeepOwnerAndMode(old);
  temporary.Close();
  temporary.Replace(target);
}

}  // namespace stripemark::platform
