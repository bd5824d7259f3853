// Drawing the encoders' elements as a plain grey image (P5 PGM, written here, so that the encoding
// tests need nothing of the drawing layers) and reading it back with two readers written
// elsewhere: zbarimg (zbar-tools) and ZXingReader (zxing-cpp-tools).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/tools.h"

namespace stripemark::testing_support {

// A white image with black rectangles.
class Canvas {
 public:
  Canvas(int width, int height)
      : width_(width), height_(height), pixels_(size_t(width) * size_t(height), 255) {}

  int width() const { return width_; }
  int height() const { return height_; }

  // Blackens [left, right) × [top, bottom), clipped to the image.
  void Fill(int left, int top, int right, int bottom) {
    for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y) {
      for (int x = std::max(left, 0); x < std::min(right, width_); ++x) {
        pixels_[size_t(y) * size_t(width_) + size_t(x)] = 0;
      }
    }
  }
  bool Black(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)] == 0; }

  // Draws runs of pixels left to right from `left`, bars first, each bar from `top` to `bottom`;
  // returns where the last run ends.
  int Runs(int left, const std::vector<int>& widths, int top, int bottom) {
    int x = left;
    for (size_t i = 0; i < widths.size(); ++i) {
      if (i % 2 == 0) Fill(x, top, x + widths[i], bottom);
      x += widths[i];
    }
    return x;
  }

  // The image `factor` times wider and higher, each pixel a square of pixels.
  Canvas Enlarged(int factor) const {
    Canvas big(width_ * factor, height_ * factor);
    for (int y = 0; y < big.height_; ++y) {
      for (int x = 0; x < big.width_; ++x) {
        big.pixels_[size_t(y) * size_t(big.width_) + size_t(x)] =
            pixels_[size_t(y / factor) * size_t(width_) + size_t(x / factor)];
      }
    }
    return big;
  }

  // Writes the image as a binary PGM; false when the file cannot be written.
  bool WritePgm(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << width_ << " " << height_ << "\n255\n";
    out.write(reinterpret_cast<const char*>(pixels_.data()),
              static_cast<std::streamsize>(pixels_.size()));
    return static_cast<bool>(out);
  }

 private:
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
};

// Both readers, or why not: "" when both are installed.
inline std::string MissingReaders() {
  std::string missing;
  if (Shell("command -v zbarimg >/dev/null").status != 0) missing += " zbarimg";
  if (Shell("command -v ZXingReader >/dev/null").status != 0) missing += " ZXingReader";
  return missing;
}

// True where a missing reader fails a test rather than skipping it: on the CI machines, which
// install both (scripts/common.sh).
inline bool ReadersRequired() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0';
}

// One symbol a reader found: its symbology as the reader names it, and its text.
struct Reading {
  std::string symbology;
  std::string text;
  bool operator==(const Reading&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Reading& reading) {
    return out << reading.symbology << ":" << reading.text;
  }
};

// zbarimg misses many symbols drawn with one-pixel modules: it is given those enlarged twice.
inline constexpr int kZbarSmallestModule = 2;

// What zbarimg reads in the image, one reading a symbol ("EAN-13", "4006381333931"); `switches`
// are its -S settings, e.g. "-Supca.enable -Sean5.enable".
inline std::vector<Reading> ReadWithZbar(const std::string& path, const std::string& switches) {
  const ShellRun run = Shell("zbarimg -q " + switches + " " + Quoted(path) + " 2>/dev/null");
  std::vector<Reading> readings;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    readings.push_back({line.substr(0, colon), line.substr(colon + 1)});
  }
  return readings;
}

// What ZXingReader reads in the image when told the format (its name, e.g. "EAN-13"): the
// format it reports and the text, with non-graphic characters as ZXingReader escapes them.
// `switches` are more of its options, e.g. "-noscale" (ZXingReader 1.4 fails an assertion on some
// large images it scales down).
inline std::vector<Reading> ReadWithZxing(const std::string& path, const std::string& format,
                                          const std::string& switches = "") {
  const ShellRun run = Shell("ZXingReader -norotate " + switches + " -format " + format + " " +
                             Quoted(path) + " 2>/dev/null");
  std::vector<Reading> readings;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    const auto value = [&](const std::string& key) {
      std::string rest = line.substr(key.size());
      const size_t start = rest.find_first_not_of(' ');
      rest = start == std::string::npos ? "" : rest.substr(start);
      if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
        rest = rest.substr(1, rest.size() - 2);
      }
      return rest;
    };
    if (line.rfind("Text:", 0) == 0) readings.push_back({"", value("Text:")});
    if (line.rfind("Format:", 0) == 0 && !readings.empty()) {
      readings.back().symbology = value("Format:");
    }
  }
  return readings;
}

}  // namespace stripemark::testing_support
