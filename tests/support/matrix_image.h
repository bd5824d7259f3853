// Two-dimensional symbols drawn as plain greyscale images (binary PGM) with their quiet zone, and
// read back by programs written elsewhere: ZXingReader (zxing-cpp-tools), zbarimg (zbar-tools)
// and dmtxread (dmtx-utils). Many images go to one reader call, or run side by side.
#pragma once

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "encoding/bit_matrix.h"
#include "support/files.h"
#include "support/tools.h"

namespace stripemark::testing_support {

// The matrix with `quiet_zone` light modules around it, each module `scale` pixels square, dark
// 0 and light 255.
inline std::string MatrixPgm(const encoding::BitMatrix& m, int quiet_zone, int scale) {
  const int width = (m.width() + 2 * quiet_zone) * scale;
  const int height = (m.height() + 2 * quiet_zone) * scale;
  std::string image = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool dark = m.get(x / scale - quiet_zone, y / scale - quiet_zone);
      image += static_cast<char>(dark ? 0 : 255);
    }
  }
  return image;
}

// True when the program is on PATH.
inline bool HaveProgram(const std::string& name) {
  return Shell("command -v " + name + " >/dev/null 2>&1").status == 0;
}

// A reader that is missing skips its test, but fails it on CI (CI set), where the packages are
// installed.
#define STRIPEMARK_NEED_READER(name)                         \
  do {                                                       \
    if (!::stripemark::testing_support::HaveProgram(name)) { \
      if (std::getenv("CI") != nullptr) {                    \
        FAIL() << (name) << " is missing on CI";             \
      } else {                                               \
        GTEST_SKIP() << (name) << " is missing";             \
      }                                                      \
    }                                                        \
  } while (false)

// What a reader made of one image.
struct MatrixReading {
  std::string text;        // the data as UTF-8 (ZXingReader's Text, zbarimg's data, dmtxread's)
  std::string bytes;       // ZXingReader's Bytes: the data's bytes, FNC1 as GS (0x1D)
  std::string identifier;  // ZXingReader's symbology identifier, "]Q1", "]d2", ...
};

inline std::string FromHex(const std::string& hex) {
  std::istringstream in(hex);
  std::string bytes;
  for (std::string pair; in >> pair;) bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
  return bytes;
}

// ZXingReader over all `files` in one call (format "QRCode" or "DataMatrix"): one reading for
// each file, nothing for a file where it found no symbol. `pure` tells it the images are the
// symbol alone, two-tone and upright; without it, it looks for the symbol as in a photograph.
inline std::vector<std::optional<MatrixReading>> ReadWithZxing(
    const std::vector<std::string>& files, const std::string& format, bool pure = true) {
  std::string command =
      std::string("ZXingReader ") + (pure ? "-ispure " : "") + "-format " + format;
  for (const std::string& file : files) command += " " + Quoted(file);
  const ShellRun run = Shell(command + " 2>/dev/null");
  std::vector<std::optional<MatrixReading>> readings(files.size());
  std::istringstream lines(run.out);
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t current = kNone;
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    const size_t start = line.find_first_not_of(' ', colon + 1);
    const std::string value = start == std::string::npos ? "" : line.substr(start);
    if (key == "File") {
      current = kNone;
      for (size_t i = 0; i < files.size(); ++i) {
        if (files[i] == value) current = i;
      }
      if (current != kNone) readings[current] = MatrixReading{};
    } else if (current != kNone && readings[current] && key == "Text" && value.size() >= 2) {
      readings[current]->text = value.substr(1, value.size() - 2);
    } else if (current != kNone && readings[current] && key == "Bytes") {
      readings[current]->bytes = FromHex(value);
    } else if (current != kNone && readings[current] && key == "Identifier") {
      readings[current]->identifier = value;
    } else if (current != kNone && readings[current] && key == "Error") {
      readings[current].reset();
    }
  }
  // A file it found nothing in has no symbology identifier.
  for (std::optional<MatrixReading>& reading : readings) {
    if (reading && reading->identifier.empty()) reading.reset();
  }
  return readings;
}

// Runs `command` (a shell command of "$1", the file) on each of `files`, `jobs` at a time: what
// it printed for each file, nothing where it failed.
inline std::vector<std::optional<std::string>> RunOnEach(const std::vector<std::string>& files,
                                                         const std::string& command, int jobs) {
  std::vector<std::optional<std::string>> out(files.size());
  if (files.empty()) return out;
  const std::string list = files.front() + ".list";
  {
    std::ofstream names(list, std::ios::binary);
    for (const std::string& file : files) names << file << '\0';
  }
  Shell("xargs -0 -P " + std::to_string(jobs) + " -I{} sh -c '" + command +
        " > \"$1.out\" 2>/dev/null; echo $? > \"$1.status\"' sh {} < " + Quoted(list));
  for (size_t i = 0; i < files.size(); ++i) {
    if (ReadAll(files[i] + ".status").substr(0, 2) == "0\n") out[i] = ReadAll(files[i] + ".out");
  }
  return out;
}

// zbarimg on each file, `jobs` at a time: the data of the symbol it finds, as UTF-8, or with
// `binary` its bytes as the symbol holds them (no guess at their character set).
inline std::vector<std::optional<std::string>> ReadWithZbar(const std::vector<std::string>& files,
                                                            int jobs, bool binary = false) {
  std::vector<std::optional<std::string>> data =
      RunOnEach(files,
                std::string("zbarimg -q --nodbus -Sdisable -Sqrcode.enable ") +
                    (binary ? "-Sbinary " : "") + "\"$1\"",
                jobs);
  if (binary) return data;  // the bytes alone, without the symbology's name or a line end
  const std::string prefix = "QR-Code:";
  for (std::optional<std::string>& d : data) {
    if (d && d->rfind(prefix, 0) == 0 && !d->empty() && d->back() == '\n') {
      *d = d->substr(prefix.size(), d->size() - prefix.size() - 1);
    } else {
      d.reset();
    }
  }
  return data;
}

// dmtxread on each file, `jobs` at a time, with no error correction (every codeword must be as
// the reader expects): the bytes of the first symbol it finds, FNC1 as GS (0x1D).
inline std::vector<std::optional<std::string>> ReadWithDmtx(const std::vector<std::string>& files,
                                                            int jobs) {
  return RunOnEach(files, "dmtxread -N1 -C0 -G29 \"$1\"", jobs);
}

}  // namespace stripemark::testing_support
