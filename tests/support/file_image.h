// A drawn file of any format turned into a grey PGM image by programs written elsewhere (a ZPL
// label by the reader of support/zpl_reader.h), for the readers and the measurements of the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stripemark/stripemark.h"
#include "support/files.h"
#include "support/tools.h"
#include "support/zpl_reader.h"

namespace stripemark::testing_support {

// The image of the file at `path` as a grey PGM at `pgm`, the vector formats at `dpi`; false when
// it cannot be made.
inline bool FileToPgm(const std::string& path, Format format, int dpi, const std::string& pgm) {
  const std::string in = Quoted(path), out = Quoted(pgm);
  std::string command;
  switch (format) {
    case Format::kBmp:
      command = "bmptopnm " + in + " | ppmtopgm > " + out;
      break;
    case Format::kPng:
      command = "pngtopnm -mix -background white " + in + " | ppmtopgm > " + out;
      break;
    case Format::kSvg:
      command = "rsvg-convert -b white " + in + " -o " + in + ".png && pngtopnm -mix " + in +
                ".png | ppmtopgm > " + out;
      break;
    case Format::kPdf:
      command = "pdftoppm -gray -r " + std::to_string(dpi) + " -singlefile " + in + " > " + out;
      break;
    case Format::kEps:
      command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -dEPSCrop -r" +
                std::to_string(dpi) + " -sOutputFile=" + out + " " + in;
      break;
    case Format::kZpl: {
      const std::string zpl = ReadAll(path);
      const Label label = ReadZpl(std::vector<std::uint8_t>(zpl.begin(), zpl.end()));
      if (!label.error.empty() || label.print_width <= 0 || label.length <= 0) return false;
      std::string image = "P5\n" + std::to_string(label.print_width) + " " +
                          std::to_string(label.length) + "\n255\n";
      for (int y = 0; y < label.length; ++y) {
        for (int x = 0; x < label.print_width; ++x) {
          image += static_cast<char>(ZplPrinted(label, x, y) ? 0 : 255);
        }
      }
      WriteAll(pgm, image);
      return true;
    }
  }
  return Shell(command + " 2>/dev/null").status == 0;
}

}  // namespace stripemark::testing_support
