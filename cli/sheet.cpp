#include "cli/sheet.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "cli/batch.h"
#include "cli/draw.h"
#include "cli/guard.h"
#include "cli/stop_signals.h"

namespace stripemark::cli {
namespace {

constexpr double kPointsPerMm = kPointsPerInch / 25.4;
// Bytes copied from a sheet's spool to standard output at a time.
constexpr std::size_t kSpoolPiece = 64 * 1024;

struct Page {
  std::string_view name;
  Length width, height;
};
constexpr Page kPages[] = {
    {"a4", Length::Millimetres(210), Length::Millimetres(297)},
    {"a5", Length::Millimetres(148), Length::Millimetres(210)},
    {"a6", Length::Millimetres(105), Length::Millimetres(148)},
    {"letter", Length::Inches(8.5), Length::Inches(11)},
    {"legal", Length::Inches(8.5), Length::Inches(14)},
};

// A whole number from 1 to `high` in decimal digits, or 0 for anything else.
int WholeOf(std::string_view text, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  const bool digits = !text.empty() && text.front() >= '0' && text.front() <= '9';
  if (!digits || error != std::errc() || end != text.data() + text.size()) return 0;
  return value >= 1 && value <= high ? value : 0;
}

// The text of a length in millimetres for messages, to `decimals` places at most: "63.5 mm".
std::string Millimetres(double points, int decimals = 2) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, points / kPointsPerMm);
  std::string shown = text;
  while (shown.back() == '0') shown.pop_back();
  if (shown.back() == '.') shown.pop_back();
  return shown + " mm";
}

// "63.5 x 38.1 mm".
std::string Size(double width, double height, int decimals = 2) {
  std::string across = Millimetres(width, decimals);
  across.resize(across.size() - 3);
  return across + " x " + Millimetres(height, decimals);
}

// A length on paper; its reason in *why for anything else, a number of dots included.
std::optional<Length> PaperLength(std::string_view text, std::string* why) {
  const std::optional<Length> length = ParseLength(text, why);
  if (length && !length->on_paper()) {
    *why = "a length on a sheet takes its unit, mm, in or mil (such as 2.5mm)";
    return std::nullopt;
  }
  return length;
}

// "WxH" (with `separator` 'x') or "X,Y": two lengths, each with its unit or the unit given once
// at the end ("63.5x38.1mm").
std::optional<std::pair<Length, Length>> PairOf(std::string_view text, char separator,
                                                std::string* why) {
  const std::size_t at = text.find(separator);
  if (at == std::string_view::npos) {
    *why = std::string("two lengths are needed, with '") + separator + "' between";
    return std::nullopt;
  }
  const std::optional<Length> second = PaperLength(text.substr(at + 1), why);
  if (!second) return std::nullopt;
  const std::string_view first_text = text.substr(0, at), second_text = text.substr(at + 1);
  // A bare number takes the second's unit.
  const bool bare =
      !first_text.empty() && first_text.find_first_not_of("0123456789.") == std::string_view::npos;
  const std::size_t unit = second_text.find_first_not_of("0123456789. ");
  const std::optional<Length> first =
      PaperLength(bare && unit != std::string_view::npos
                      ? std::string(first_text) + std::string(second_text.substr(unit))
                      : std::string(first_text),
                  why);
  if (!first) return std::nullopt;
  return std::make_pair(*first, *second);
}

// One length for both directions, or "X,Y".
std::optional<std::pair<Length, Length>> EitherOf(std::string_view text, std::string* why) {
  if (text.find(',') != std::string_view::npos) return PairOf(text, ',', why);
  const std::optional<Length> both = PaperLength(text, why);
  if (!both) return std::nullopt;
  return std::make_pair(*both, *both);
}

void Refuse(std::FILE* err, std::string_view option, std::string_view value,
            std::string_view reason) {
  std::fprintf(err, "stripemark: %.*s %s: %.*s\n", static_cast<int>(option.size()), option.data(),
               Shown(value).c_str(), static_cast<int>(reason.size()), reason.data());
}

}  // namespace

void AddSheetOptions(CLI::App& app, SheetRequest& request) {
  app.add_option(
         "--sheet", request.page,
         "lay the symbols out on the pages of a PDF label sheet: a4, a5, a6, letter, legal, "
         "WIDTHxHEIGHT (such as 100x150mm) or a label product (such as 'Avery L7160'; "
         "'stripemark sheets' lists them)")
      ->type_name("PAGE");
  app.add_option("--grid", request.grid,
                 "the sheet's labels across and down, such as 3x8 (default: as many as fit of "
                 "--label-size, or one a page)")
      ->type_name("COLSxROWS");
  app.add_option("--label-size", request.label_size,
                 "the size of a label on the sheet, such as 63.5x38.1mm (default: the page "
                 "shared out by the grid)")
      ->type_name("WxH");
  app.add_option("--margins", request.margins,
                 "the sheet's margins, left and right, top and bottom (such as 7.2mm,15.15mm; one "
                 "length for both; default 0)")
      ->type_name("X[,Y]");
  app.add_option("--gap", request.gap,
                 "the space between labels across and down (such as 2.5mm,0mm; default 0)")
      ->type_name("X[,Y]");
}

void CheckSheetOptions(const CLI::App& app) {
  if (app.get_option("--sheet")->count() > 0) return;
  for (const char* name : {"--grid", "--label-size", "--margins", "--gap"}) {
    if (app.get_option(name)->count() > 0) {
      throw CLI::ValidationError(std::string(name) +
                                 " is for label sheets: it needs --sheet PAGE (such as a4)");
    }
  }
}

namespace {

// The folder of the label-stock templates: $STRIPEMARK_LABEL_STOCK, or glabels-data's.
std::filesystem::path StockFolder() {
  const char* given = std::getenv("STRIPEMARK_LABEL_STOCK");
  return given != nullptr && *given != '\0' ? std::filesystem::path(given)
                                            : std::filesystem::path(kLabelStockFolder);
}

constexpr const char* kPageHint =
    "give a4, a5, a6, letter, legal, WIDTHxHEIGHT (such as 100x150mm) or a label product "
    "(such as 'Avery L7160'; 'stripemark sheets' lists them)";

// The label product of --sheet into `sheet`, which then takes none of the other sheet options;
// false after a message.
bool TakeProduct(const SheetRequest& request, UnevenSheet& sheet, std::FILE* err) {
  try {
    sheet = SheetOf(FindLabelStock(request.page, StockFolder()));
  } catch (const Error& error) {
    if (error.cause() == Cause::kNoLabelStock) {
      Refuse(err, "--sheet", request.page,
             std::string("not a page, and there is no label product to look it up in (") +
                 error.what() + "): " + kPageHint);
    } else {
      std::fprintf(err, "stripemark: --sheet: %s\n", error.what());
    }
    return false;
  }
  for (const auto& [option, value] :
       {std::pair<std::string_view, const std::string&>{"--grid", request.grid},
        {"--label-size", request.label_size},
        {"--margins", request.margins},
        {"--gap", request.gap}}) {
    if (value.empty()) continue;
    std::fprintf(err,
                 "stripemark: %.*s %s: the label product %s has its own grid, labels, margins "
                 "and gaps; give a page size (such as a4) to set them\n",
                 static_cast<int>(option.size()), option.data(), Shown(value).c_str(),
                 Shown(request.page).c_str());
    return false;
  }
  return true;
}

// The page of --sheet into `sheet`; false after a message. `product` tells a label product's
// sheet, which is whole already.
bool TakePage(const SheetRequest& request, UnevenSheet& uneven, bool& product, std::FILE* err) {
  std::string why;
  product = false;
  Sheet& sheet = uneven.sheet;
  const auto page = std::find_if(std::begin(kPages), std::end(kPages),
                                 [&](const Page& known) { return known.name == request.page; });
  if (page != std::end(kPages)) {
    sheet.page_width = page->width;
    sheet.page_height = page->height;
  } else if (const auto size = PairOf(request.page, 'x', &why)) {
    std::tie(sheet.page_width, sheet.page_height) = *size;
  } else if (!request.page.empty() && (request.page.front() < '0' || request.page.front() > '9')) {
    product = true;
    return TakeProduct(request, uneven, err);
  } else {
    const std::string reason = request.page.find('x') == std::string::npos ? "" : " (" + why + ")";
    Refuse(err, "--sheet", request.page, "not a page" + reason + ": " + kPageHint);
    return false;
  }
  const double width = PointsOf(sheet.page_width), height = PointsOf(sheet.page_height);
  if (width <= 0 || height <= 0 || width > kMaxPageSide || height > kMaxPageSide) {
    Refuse(err, "--sheet", request.page,
           "a page's sides are more than 0 and at most " + Millimetres(kMaxPageSide));
    return false;
  }
  return true;
}

// --margins, --gap and --label-size into `sheet`; false after a message.
bool TakeSpacing(const SheetRequest& request, Sheet& sheet, std::FILE* err) {
  std::string why;
  const struct {
    std::string_view option;
    const std::string& value;
    Length* x;
    Length* y;
  } lengths[] = {{"--margins", request.margins, &sheet.margin_x, &sheet.margin_y},
                 {"--gap", request.gap, &sheet.gap_x, &sheet.gap_y}};
  for (const auto& length : lengths) {
    if (length.value.empty()) continue;
    const auto pair = EitherOf(length.value, &why);
    if (!pair) {
      Refuse(err, length.option, length.value, why);
      return false;
    }
    std::tie(*length.x, *length.y) = *pair;
  }
  if (request.label_size.empty()) return true;
  const auto size = PairOf(request.label_size, 'x', &why);
  if (!size) {
    Refuse(err, "--label-size", request.label_size,
           "not a size (" + why + "): give WIDTHxHEIGHT (such as 63.5x38.1mm)");
    return false;
  }
  if (PointsOf(size->first) <= 0 || PointsOf(size->second) <= 0) {
    Refuse(err, "--label-size", request.label_size, "a label's sides are more than 0");
    return false;
  }
  std::tie(sheet.label_width, sheet.label_height) = *size;
  return true;
}

// --grid into `sheet`, or as many labels as the page takes of --label-size (at least one), or
// else one label a page; false after a message.
bool TakeGrid(const SheetRequest& request, int dpi, Sheet& sheet, std::FILE* err) {
  if (!request.grid.empty()) {
    const std::size_t at = request.grid.find('x');
    const int columns = WholeOf(std::string_view(request.grid).substr(0, at), kMaxSheetColumns);
    const int rows = at == std::string::npos
                         ? 0
                         : WholeOf(std::string_view(request.grid).substr(at + 1), kMaxSheetRows);
    if (columns == 0 || rows == 0) {
      Refuse(err, "--grid", request.grid,
             "not a grid: give COLUMNSxROWS, each a whole number from 1 to " +
                 std::to_string(kMaxSheetColumns) + " (such as 3x8)");
      return false;
    }
    sheet.columns = columns;
    sheet.rows = rows;
    return true;
  }
  if (request.label_size.empty()) {
    sheet.columns = sheet.rows = 1;  // one label a page, the page its size
    return true;
  }
  const SheetGrid one = GridOf(sheet, dpi);
  const auto count = [](double page, double margin, double gap, double label, int high) {
    return std::clamp(
        static_cast<int>(std::floor((page - 2 * margin + gap) / (label + gap) + 1e-9)), 1, high);
  };
  sheet.columns = count(one.page_width, one.margin_x, one.gap_x, one.cell_width, kMaxSheetColumns);
  sheet.rows = count(one.page_height, one.margin_y, one.gap_y, one.cell_height, kMaxSheetRows);
  return true;
}

// The places of the millimetres that tell `needed` from `page` (from 2 to 6), so that a message
// never says a length is too long for one it equals.
int DecimalsApart(double needed, double page) {
  for (int decimals = 2; decimals < 6; ++decimals) {
    if (Millimetres(needed, decimals) != Millimetres(page, decimals)) return decimals;
  }
  return 6;
}

// Says why the sheet's grid does not fit its page, naming the options that were given.
void ReportMisfit(const SheetRequest& request, const Sheet& sheet, const SheetGrid& grid, int dpi,
                  std::FILE* err) {
  const int columns = sheet.columns, rows = sheet.rows;
  const double label_width = PointsOf(sheet.label_width, dpi);
  const double label_height = PointsOf(sheet.label_height, dpi);
  // The margins and gaps alone, and with the labels.
  const double taken_x = 2 * grid.margin_x + (columns - 1) * grid.gap_x;
  const double taken_y = 2 * grid.margin_y + (rows - 1) * grid.gap_y;
  const double needed_x = taken_x + columns * label_width;
  const double needed_y = taken_y + rows * label_height;
  const bool shared = request.label_size.empty();
  const bool across = (shared ? taken_x : needed_x) >= grid.page_width;
  const int decimals =
      DecimalsApart(across ? (shared ? taken_x : needed_x) : (shared ? taken_y : needed_y),
                    across ? grid.page_width : grid.page_height);
  const std::string spacing = "margins of " + Size(grid.margin_x, grid.margin_y, decimals) +
                              " and gaps of " + Size(grid.gap_x, grid.gap_y, decimals);
  const std::string page = Size(grid.page_width, grid.page_height, decimals);
  if (shared) {
    // The labels share the page out: the margins and gaps leave them no room.
    std::string given;
    for (const auto& [option, value] :
         {std::pair<std::string_view, const std::string&>{"--margins", request.margins},
          {"--gap", request.gap}}) {
      if (value.empty()) continue;
      given += (given.empty() ? "" : " and ") + std::string(option) + " " + Shown(value);
    }
    const bool plural = request.gap.empty() || !request.margins.empty();  // margins, not a gap
    std::fprintf(err,
                 "stripemark: %s %s no room for %d x %d labels: %s take %s, and the page is "
                 "%s; give smaller margins or gaps, or fewer labels\n",
                 given.c_str(), plural ? "leave" : "leaves", columns, rows, spacing.c_str(),
                 Size(taken_x, taken_y, decimals).c_str(), page.c_str());
    return;
  }
  const std::string labels = Size(label_width, label_height, decimals);
  const std::string needed = Size(needed_x, needed_y, decimals);
  if (request.grid.empty()) {
    // Not one label of the size fits the page.
    std::fprintf(err,
                 "stripemark: --label-size %s does not fit its page: a label of %s with %s needs "
                 "%s, and the page is %s; give a smaller --label-size or smaller margins\n",
                 Shown(request.label_size).c_str(), labels.c_str(), spacing.c_str(), needed.c_str(),
                 page.c_str());
    return;
  }
  std::fprintf(err,
               "stripemark: --grid %s does not fit its page: %d x %d labels of %s, %s need %s, "
               "and the page is %s; give fewer labels, a smaller --label-size or smaller margins "
               "or gaps\n",
               Shown(request.grid).c_str(), columns, rows, labels.c_str(), spacing.c_str(),
               needed.c_str(), page.c_str());
}

}  // namespace

bool SheetOf(const SheetRequest& request, int dpi, UnevenSheet& uneven, std::FILE* err) {
  uneven = UnevenSheet();
  Sheet& sheet = uneven.sheet;
  bool product = false;
  if (!TakePage(request, uneven, product, err)) return false;
  if (!product) {
    if (!TakeSpacing(request, sheet, err) || !TakeGrid(request, dpi, sheet, err)) return false;
    uneven.margin_right = sheet.margin_x;
    uneven.margin_bottom = sheet.margin_y;
  }
  const SheetGrid grid = GridOf(uneven, dpi);
  if (!grid.fits) ReportMisfit(request, sheet, grid, dpi, err);
  return grid.fits;
}

namespace {

// The lines of the batch, or DIGITS as the only one.
class Source {
 public:
  explicit Source(const DrawSettings& settings) : settings_(settings) {}

  bool Open(std::FILE* err) { return !settings_.batch || input_.Open(*settings_.batch, err); }

  LineKind Next(long& number, std::string& text) {
    if (LineReader* reader = input_.reader()) return reader->Next(number, text);
    if (given_) return LineKind::kEnd;
    given_ = true;
    number = 1;
    text = settings_.digits;
    return LineKind::kLine;
  }

  const LineReader* reader() { return input_.reader(); }
  // Lines read so far: the batch's, blank ones included, or DATA's one.
  long lines() { return input_.reader() ? input_.reader()->lines() : (given_ ? 1 : 0); }
  // Reading ends early once `stop` holds a nonzero value (see LineReader::set_stop).
  void set_stop(const std::atomic<int>* stop) {
    if (LineReader* reader = input_.reader()) reader->set_stop(stop);
  }

 private:
  const DrawSettings& settings_;
  BatchInput input_;
  bool given_ = false;
};

}  // namespace

namespace {

// Refuses, with a message, a sheet's output that is no PDF file; true when it is refused.
bool OutputRefused(const DrawSettings& settings, std::FILE* err) {
  const std::string& path = settings.output;
  if (path.empty()) {
    std::fprintf(err,
                 "stripemark: a sheet is one PDF file: name it with -o FILE.pdf ('-': "
                 "standard output)\n");
    return true;
  }
  Format format = Format::kPdf;
  if (path != "-" && !OutputFormat(settings, path, format, err)) return true;
  if (settings.file_type.value_or(format) == Format::kPdf) return false;
  if (settings.file_type) {
    std::fprintf(err, "stripemark: a sheet is a PDF file: --filetype %s names another\n",
                 Extension(*settings.file_type) + 1);
  } else {
    std::fprintf(err, "stripemark: a sheet is a PDF file: name it .pdf, not %s\n",
                 Shown(path).c_str());
  }
  return true;
}

// "line 12: " before a message of a batch's line; nothing for DATA.
std::string LineOf(Source& source, long number) {
  return source.reader() != nullptr ? "line " + std::to_string(number) + ": " : "";
}

// What the lines of a sheet came to.
struct SheetCounts {
  long skipped = 0;
  long padded = 0;
  long first_padded = 0;
};

// Adds a label for each line of `source`. The exit status when the sheet stops early (too many
// bad lines in a row, a symbol larger than its label, a failure to write), nothing otherwise.
std::optional<int> AddLabels(const DrawSettings& settings, const UnevenSheet& sheet, Source& source,
                             SheetWriter& writer, SheetCounts& counts, std::FILE* err) {
  long number = 0, bad_in_a_row = 0, first_bad = 0;
  std::string digits;
  for (LineKind kind;
       g_signal.load() == 0 && (kind = source.Next(number, digits)) != LineKind::kEnd;) {
    if (g_signal.load() != 0) break;  // the read was cut short
    std::optional<Symbol> symbol;
    try {
      if (kind == LineKind::kTooLong) {
        std::fprintf(err, "stripemark: %s%s\n", LineOf(source, number).c_str(),
                     TooLongLine(digits).c_str());
      } else {
        symbol.emplace(Encode(SymbolData(digits, settings), settings.encoding));
      }
    } catch (const Error& error) {
      std::fprintf(err, "stripemark: %s%s\n", LineOf(source, number).c_str(),
                   Described(error, settings).c_str());
    }
    if (!symbol) {
      ++counts.skipped;
      if (bad_in_a_row++ == 0) first_bad = number;
      if (bad_in_a_row == kMaxBadLinesInARow) {
        ReportInputStop(*source.reader(), first_bad, number, err);
        std::fprintf(err, "stripemark: no sheet is written\n");
        return 1;
      }
      continue;
    }
    bad_in_a_row = 0;
    if (symbol->padded() && counts.padded++ == 0) counts.first_padded = number;
    try {
      writer.Add(*symbol);
    } catch (const Error& error) {
      if (error.cause() != Cause::kTooLarge) {
        std::fprintf(err, "stripemark: %s\n", Described(error, settings).c_str());
        return 1;
      }
      const PaperSize size = PaperSizeOf(*symbol, settings.rendering);
      const SheetGrid grid = GridOf(sheet, settings.rendering.dpi());
      std::fprintf(err,
                   "stripemark: %s%s is %s drawn, larger than its label of %s: give "
                   "a larger --label-size or a smaller symbol; nothing is written\n",
                   LineOf(source, number).c_str(), Shown(digits).c_str(),
                   Size(size.width, size.height).c_str(),
                   Size(grid.cell_width, grid.cell_height).c_str());
      return 2;
    }
  }
  return std::nullopt;
}

// Copies the whole of `spool` to `out`; throws OutputFailed when either fails.
void CopyOut(std::FILE* spool, std::FILE* out) {
  if (std::fflush(spool) != 0 || std::fseek(spool, 0, SEEK_SET) != 0) throw OutputFailed(errno);
  std::vector<char> piece(kSpoolPiece);
  for (std::size_t got; (got = std::fread(piece.data(), 1, piece.size(), spool)) > 0;) {
    if (std::fwrite(piece.data(), 1, got, out) != got) throw OutputFailed(errno);
  }
  if (std::ferror(spool) != 0 || std::fflush(out) != 0) throw OutputFailed(errno);
}

}  // namespace

int RunSheet(const DrawSettings& settings, std::FILE* out, std::FILE* err) {
  const auto start = std::chrono::steady_clock::now();
  UnevenSheet sheet;
  if (!SheetOf(settings.sheet, settings.rendering.dpi(), sheet, err)) return 2;
  if (OutputRefused(settings, err)) return 2;
  const bool to_standard_output = settings.output == "-";
  // SIGINT and SIGTERM stop the sheet between labels; the sheet is one file, and it is not written
  // with only some of its lines. Taken before the input is opened, so that a signal while its
  // first bytes are awaited ends the sheet with its summary too.
  const StopSignals stop_signals;
  Source source(settings);
  if (!source.Open(err)) return StatusOfRefusal();
  WarnOfQuietZone(settings.encoding.symbology(), settings.rendering, err);
  source.set_stop(&g_signal);

  // The file is written at Finish; standard output once the sheet is whole (a sheet stopped
  // early leaves nothing there), from a spool the pages go to as they are done, its failure the
  // guard's to report.
  std::optional<SheetWriter> writer;
  const auto write_failed = [&](const Error& error) {
    std::fprintf(err, "stripemark: %s\n", Described(error, settings).c_str());
    return 1;
  };
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> spool(
      to_standard_output ? std::tmpfile() : nullptr, std::fclose);
  if (to_standard_output && spool == nullptr) throw OutputFailed(errno);
  try {
    if (to_standard_output) {
      writer.emplace(sheet, settings.rendering,
                     [file = spool.get()](std::span<const std::uint8_t> bytes) {
                       if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
                         throw OutputFailed(errno);
                       }
                     });
    } else {
      writer.emplace(sheet, settings.rendering, std::filesystem::path(settings.output));
    }
  } catch (const Error& error) {
    return write_failed(error);
  }
  SheetCounts counts;
  if (const std::optional<int> stopped = AddLabels(settings, sheet, source, *writer, counts, err)) {
    return *stopped;
  }
  if (const int signal = g_signal.load(); signal != 0) {
    std::fprintf(err,
                 "stripemark: stopped by %s after line %ld: no sheet is written (%ld %s laid "
                 "out, %ld skipped)\n",
                 signal == SIGINT ? "SIGINT" : "SIGTERM", source.lines(), writer->labels(),
                 writer->labels() == 1 ? "label" : "labels", counts.skipped);
    return 128 + signal;
  }
  int status = counts.skipped > 0 ? 1 : 0;
  if (const LineReader* reader = source.reader();
      reader != nullptr && ReportInputStop(*reader, 0, 0, err)) {
    status = 1;
  }
  if (writer->labels() == 0) {
    std::fprintf(err, "stripemark: no line made a label: no sheet is written\n");
    return 1;
  }
  try {
    writer->Finish();
  } catch (const Error& error) {
    return write_failed(error);
  }
  if (to_standard_output) CopyOut(spool.get(), out);
  ReportPadded(counts.padded, counts.first_padded, err);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(err, "stripemark: %ld %s on %ld %s, %ld skipped in %.2f s\n", writer->labels(),
               writer->labels() == 1 ? "label" : "labels", writer->pages(),
               writer->pages() == 1 ? "page" : "pages", counts.skipped, seconds);
  return status;
}

namespace {

constexpr std::string_view kSheetsHelp =
    "usage: stripemark sheets [FILTER]\n"
    "Lists the label products --sheet takes by name, those whose name or description holds FILTER\n"
    "(any case) when one is given: brand and part, labels across and down, label size and\n"
    "description. Products whose labels are not rectangles on one grid are listed with the reason\n"
    "they cannot be a sheet. The products come from the templates of Debian's glabels-data "
    "package\n"
    "(or the folder $STRIPEMARK_LABEL_STOCK names).\n"
    "Exit status: 0 when products are listed, 1 when none matches, 2 for bad arguments or when\n"
    "there are no templates.\n";

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

int RunSheets(int argc, char** argv, std::FILE* out, std::FILE* err) {
  std::vector<std::string_view> words(argv + 1, argv + argc);
  if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h")) {
    std::fputs(kSheetsHelp.data(), out);
    return 0;
  }
  if (words.size() > 1 || (words.size() == 1 && words[0].starts_with('-'))) {
    std::fprintf(err, "stripemark: wrong arguments for 'sheets'\n%s", kSheetsHelp.data());
    return 2;
  }
  const std::string filter = words.empty() ? std::string() : Lower(words[0]);
  std::vector<LabelStock> stocks;
  try {
    stocks = LabelStocks(StockFolder());
  } catch (const Error& error) {
    std::fprintf(err, "stripemark: %s\n", error.what());
    return 2;
  }
  struct Row {
    std::string name, grid, size, description;
  };
  std::vector<Row> rows;
  std::size_t name_width = 0, grid_width = 0, size_width = 0;
  for (const LabelStock& stock : stocks) {
    if (!filter.empty() &&
        Lower(stock.name() + " " + stock.description).find(filter) == std::string::npos) {
      continue;
    }
    Row row{stock.name(), std::to_string(stock.columns) + " x " + std::to_string(stock.rows),
            Size(PointsOf(stock.label_width), PointsOf(stock.label_height)), stock.description};
    if (!stock.usable) row.description += " (not for --sheet: " + stock.why + ")";
    name_width = std::max(name_width, row.name.size());
    grid_width = std::max(grid_width, row.grid.size());
    size_width = std::max(size_width, row.size.size());
    rows.push_back(std::move(row));
  }
  if (rows.empty()) {
    std::fprintf(err, "stripemark: sheets: no label product holds %s\n", Shown(words[0]).c_str());
    return 1;
  }
  for (const Row& row : rows) {
    std::fprintf(out, "%-*s  %-*s  %-*s  %s\n", static_cast<int>(name_width), row.name.c_str(),
                 static_cast<int>(grid_width), row.grid.c_str(), static_cast<int>(size_width),
                 row.size.c_str(), row.description.c_str());
  }
  return 0;
}

}  // namespace stripemark::cli
