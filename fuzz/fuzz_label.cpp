// Fuzzes the labels' readers: any layout text (TOML) read and checked, and any CSV bytes read as
// rows and drawn on the layouts that read. A layout that reads must draw every row or refuse it
// with an Error; nothing else may come out. Layouts naming files (images, font files) are left
// out, so that no run reads a device, and labels are kept small.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "stripemark/label.h"
#include "stripemark/stripemark.h"

namespace {

using stripemark::fuzz::Check;

constexpr long kMostDots = 1 << 20;
constexpr int kMostRows = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string layout = input.ConsumeRandomLengthString(8000);
  std::string csv = input.ConsumeRemainingBytesAsString();
  if (layout.find('/') != std::string::npos) return 0;
  std::vector<std::string> header, row;
  std::FILE* in = csv.empty() ? nullptr : fmemopen(csv.data(), csv.size(), "rb");
  try {
    const stripemark::Label label = stripemark::Label::FromText(layout, "fuzz.toml");
    Check(label.width() > 0 && label.height() > 0, "a label has a size");
    if (static_cast<long>(label.width()) * label.height() > kMostDots) {
      if (in != nullptr) std::fclose(in);
      return 0;
    }
    if (in != nullptr) {
      stripemark::CsvReader reader(in, ',');
      if (reader.Next(header) == stripemark::CsvRecord::kRecord) {
        label.Check(header);
        for (int n = 0; n < kMostRows && reader.Next(row) == stripemark::CsvRecord::kRecord; ++n) {
          try {
            const stripemark::Bitmap drawn = label.Draw({header, row, n, {}});
            Check(drawn.width() == label.width() && drawn.height() == label.height(),
                  "a label is drawn at its size");
            // A row that draws is written in the printer's commands too, as one whole format.
            std::vector<std::uint8_t> zpl;
            stripemark::AppendNativeLabelZpl(label, {header, row, n, {}}, 1, zpl);
            const std::string text(zpl.begin(), zpl.end());
            Check(text.rfind("^XA", 0) == 0 && text.size() >= 4 &&
                      text.compare(text.size() - 4, 4, "^XZ\n") == 0,
                  "a native label is one ^XA...^XZ format");
          } catch (const stripemark::Error&) {
          }
        }
      }
    } else {
      label.Draw({});
    }
  } catch (const stripemark::Error&) {
  }
  if (in != nullptr) std::fclose(in);
  return 0;
}
