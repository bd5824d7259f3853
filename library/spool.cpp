#include "library/spool.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "library/guard.h"
#include "platform/error.h"
#include "platform/file_output.h"

namespace stripemark::library {
namespace {

// Bytes read back from the spool at a time.
constexpr std::size_t kSpoolPiece = 64 * 1024;

}  // namespace

void FailSpool(int error, const std::filesystem::path& path) {
  throw FileError(
      error == ENOSPC || error == EDQUOT ? platform::err::kDiskFull : platform::err::kDeviceIoError,
      path.native());
}

std::FILE* OpenSpool(const std::filesystem::path& path) {
  std::FILE* spool = std::tmpfile();
  if (spool == nullptr) FailSpool(errno, path);
  return spool;
}

void AppendToSpool(std::FILE* spool, std::span<const std::uint8_t> bytes,
                   const std::filesystem::path& path) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), spool) != bytes.size()) FailSpool(errno, path);
}

void WriteSpool(std::FILE* spool, const std::filesystem::path& path) {
  if (std::fflush(spool) != 0) FailSpool(errno, path);
  AsFileErrors(path.native(), [&] {
    platform::WriteWholeFile(
        std::string_view(path.native()),
        [&](const std::function<void(std::span<const std::byte>)>& write) {
          std::vector<std::byte> piece(kSpoolPiece);
          const int fd = fileno(spool);
          for (off_t at = 0;;) {
            const ssize_t got = pread(fd, piece.data(), piece.size(), at);
            if (got < 0) {
              if (errno == EINTR) continue;
              FailSpool(errno, path);
            }
            if (got == 0) return;
            write(std::span<const std::byte>(piece.data(), static_cast<std::size_t>(got)));
            at += got;
          }
        });
  });
}

}  // namespace stripemark::library
