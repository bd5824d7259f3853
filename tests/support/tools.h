// Running the programs written elsewhere that the tests prove files with (zbarimg, netpbm,
// rsvg-convert), and reading the raw PBM images netpbm gives.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <iterator>
#include <sstream>
#include <string>

namespace stripemark::testing_support {

struct ShellRun {
  int status;
  std::string out;
};

// Runs a shell command; its standard output, and its exit status (-1 when it did not exit).
inline ShellRun Shell(const std::string& command) {
  ShellRun run{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char chunk[4096];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) run.out.append(chunk, n);
  const int status = pclose(pipe);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

inline std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

// A raw PBM image: 1 bits are black, rows padded to whole bytes.
struct Pbm {
  int width = 0;
  int height = 0;
  std::string bits;
  bool Black(int x, int y) const {
    const size_t row = static_cast<size_t>((width + 7) / 8);
    return (static_cast<unsigned char>(bits[size_t(y) * row + size_t(x / 8)]) >> (7 - x % 8)) & 1;
  }
};

// Reads a PBM in the raw form; false for any other image (another format or depth).
inline bool ParsePbm(const std::string& data, Pbm& pbm) {
  std::istringstream in(data);
  std::string magic;
  in >> magic >> pbm.width >> pbm.height;
  if (magic != "P4" || !in || in.get() == EOF) return false;
  pbm.bits.assign(std::istreambuf_iterator<char>(in), {});
  return pbm.bits.size() == size_t((pbm.width + 7) / 8) * size_t(pbm.height);
}

}  // namespace stripemark::testing_support
