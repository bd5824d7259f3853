#include "cli/guard.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "platform/error.h"

namespace stripemark::cli {

int Guarded(const std::function<int()>& command, std::FILE* out, std::FILE* err) {
  const auto report_output = [&](int error) {
    const std::string why = error != 0 ? std::strerror(error) : "write error";
    std::fprintf(err, "stripemark: cannot write the output: %s\n", why.c_str());
    return kCommandFailed;
  };
  int status = kCommandFailed;
  try {
    status = command();
  } catch (const OutputFailed& failed) {
    return report_output(failed.error());
  } catch (const platform::RuntimeError& error) {
    std::fprintf(err, "stripemark: error %s\n", error.what());
  } catch (const std::bad_alloc&) {
    std::fprintf(err, "stripemark: out of memory\n");
  } catch (const std::exception& error) {
    std::fprintf(err, "stripemark: %s\n", error.what());
  } catch (...) {
    std::fprintf(err, "stripemark: an unknown failure ended the command\n");
  }
  errno = 0;
  const bool flushed = std::fflush(out) == 0;
  const int flush_error = errno;
  if (!flushed || std::ferror(out)) return report_output(flushed ? 0 : flush_error);
  return status;
}

}  // namespace stripemark::cli
