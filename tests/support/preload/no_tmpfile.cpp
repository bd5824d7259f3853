// Preloaded into a program (LD_PRELOAD) to make it run as on a file system without unnamed files:
// every open with O_TMPFILE fails with EOPNOTSUPP. The first refusal creates the file that
// NO_TMPFILE_MARK names, so a test can tell that the program asked for one.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

namespace {

using OpenAt = int (*)(int, const char*, int, ...);

bool Refused(int flags) {
  if ((flags & O_TMPFILE) != O_TMPFILE) return false;
  static bool marked = false;
  if (!marked) {
    marked = true;
    if (const char* mark = std::getenv("NO_TMPFILE_MARK")) {
      const auto real = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, "openat"));
      const int fd = real(AT_FDCWD, mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      if (fd >= 0) close(fd);
    }
  }
  errno = EOPNOTSUPP;
  return true;
}

mode_t ModeOf(int flags, va_list arguments) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE
             ? static_cast<mode_t>(va_arg(arguments, unsigned))
             : 0;
}

int Forward(const char* name, int folder, const char* path, int flags, mode_t mode) {
  const auto real = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, name));
  return real(folder, path, flags, mode);
}

}  // namespace

extern "C" {

int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  if (Refused(flags)) return -1;
  return Forward("openat", folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  if (Refused(flags)) return -1;
  return Forward("openat64", folder, path, flags, mode);
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  if (Refused(flags)) return -1;
  return Forward("openat", AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  if (Refused(flags)) return -1;
  return Forward("openat64", AT_FDCWD, path, flags, mode);
}

}  // extern "C"
