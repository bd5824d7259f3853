// Whole labels: a layout of text, barcodes, lines, boxes and images read from a TOML file, checked
// once, then drawn for many rows of data, from many threads at once; and the CSV files those rows
// come from.
//
//   const Label label = Label::FromFile("shipping.toml");
//   CsvReader csv(std::fopen("rows.csv", "rb"));
//   std::vector<std::string> header, row;
//   csv.Next(header);
//   label.Check(header);                       // every field names a column
//   LabelData data{header, row, 1, Today()};
//   while (csv.Next(row) == CsvRecord::kRecord) ToPng(label.Draw(data));
//
// The layout file:
//
//   [label]
//   width = "4 in"        # a length: a number and mm, in, pt or dots; a number alone counts in
//   height = "6 in"       # `units`
//   dpi = 203
//   units = "mm"          # the unit of plain numbers (default mm)
//
//   [[element]]           # drawn in their order, each on whole dots from the label's top left
//   type = "text"         # text, barcode, line, box or image
//   ...
//
// The keys of each element are listed in the README's "Labels" section. Fields inside text and
// barcode data: {column} the column of the row, {n} or {n:06} the counter (zero-padded to the
// digits given), {today:%Y-%m-%d} the date as strftime writes it, {sscc:PART,...} and
// {gtin:PART,...} the digits of the parts (columns, {n} counters as n or n:09, or literal digits)
// with their GS1 check digit after them, "{{" and "}}" for braces themselves.
//
// A layout that cannot be drawn is refused when it is read, with the file's line and the reason
// (Error 5, Cause::kBadLayout; 53 for a font or an image that cannot be found or read). A row that
// cannot be drawn (a barcode that refuses its data, text that does not fit its box, an element that
// would fall off the label) is refused by Draw with the element's line and the reason, the Error of
// the refusal reworded (an Encode error keeps its number and cause; the rest are 5 with
// Cause::kBadRow).
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stripemark/export.h"
#include "stripemark/stripemark.h"

namespace stripemark {

// The largest label side, in dots, and the resolutions a label takes (inclusive).
inline constexpr int kMaxLabelSide = 20000;
inline constexpr int kMinLabelDpi = 72, kMaxLabelDpi = 2400;
// The text sizes a text element takes, in points (shrinking stops at the smallest).
inline constexpr double kMinLabelPoints = 2.0, kMaxLabelPoints = 500.0;

// What one label is drawn from: the CSV's header and the current row (the same number of values;
// a missing value counts as empty), the counter's value for {n}, and the date for {today}.
struct LabelData {
  std::span<const std::string> columns;
  std::span<const std::string> values;
  long long counter = 1;
  std::tm today{};
};

// The local date of today, for LabelData::today.
STRIPEMARK_EXPORT std::tm Today();

namespace library {
struct LabelAccess;  // the library's own way in to a layout's elements
}  // namespace library

class STRIPEMARK_EXPORT Label {
 public:
  // Reads and checks the layout at `path`; the errors name it and the line: "shipping.toml:12:
  // element 3 (text): the key 'colour' is none of ...".
  static Label FromFile(const std::filesystem::path& path);
  // The same for a layout's text; `name` stands for the file in the errors, and an image's
  // relative path is taken from `folder`.
  static Label FromText(std::string_view text, std::string_view name = "layout",
                        const std::filesystem::path& folder = {});
  Label(const Label& other);
  Label(Label&& other) noexcept;
  Label& operator=(const Label& other);
  Label& operator=(Label&& other) noexcept;
  ~Label();

  // The label's size in dots and its resolution.
  int width() const noexcept;
  int height() const noexcept;
  int dpi() const noexcept;
  // The columns the layout's fields name, each once, in the order they first appear.
  const std::vector<std::string>& columns() const noexcept;
  // Refuses (Error 5, Cause::kBadLayout) a layout whose fields name a column `header` lacks, with
  // the line of the first such field.
  void Check(std::span<const std::string> header) const;
  // The label of one row: white, the elements drawn in black in their order, the label's dpi set.
  Bitmap Draw(const LabelData& data) const;

 private:
  friend struct library::LabelAccess;
  struct Data;
  explicit Label(std::shared_ptr<const Data> data) noexcept;
  std::shared_ptr<const Data> d_;
};

// A label for a thermal printer as ZPL II: one ^XA...^XZ label of the image's size (^PW, ^LL), the
// image as graphic fields (^GF) of exactly its dots stacked in bands of whole rows, each within
// ZPL's kMaxZplFieldBytes, and `copies` (1 or more) printed of it (^PQ); into `out`, appended.
STRIPEMARK_EXPORT void AppendLabelZpl(const Bitmap& label, int copies,
                                      std::vector<std::uint8_t>& out);

// A label as SVG: its size on paper (the image's dpi, or kScreenDpi when it has none), a viewBox of
// its dots, and its black dots as one path of rectangles, each row's runs merged with the same run
// in the rows below (as the matrix symbols' SVG draws its modules): exactly the dots the other
// formats show. Text is part of those dots, not text a viewer could select or search: a viewer
// would set it in its own fonts, at its own places. Into `out`, appended.
STRIPEMARK_EXPORT void AppendLabelSvg(const Bitmap& label, std::vector<std::uint8_t>& out);

// The file of one label into `out`, appended: PNG (ToPng), BMP (ToBmp), SVG (AppendLabelSvg), ZPL
// (AppendLabelZpl, one copy) or PDF (one page, as LabelFileWriter writes it); error 5
// (Cause::kUnknownExtension) for any other format.
STRIPEMARK_EXPORT void AppendLabelFile(const Bitmap& label, Format format,
                                       std::vector<std::uint8_t>& out);
// The same label of one row as ZPL II in the printer's own commands instead of its dots: one
// ^XA...^XZ label of the layout's size (^PW, ^LL), UTF-8 text (^CI28), and each element at its
// dots: text as a field of the printer's scalable font (^A0, its height in dots the points at the
// layout's dpi) in a field block (^FB) of the element's box, its lines as Draw breaks them, aligned
// and turned as the layout says; barcodes as the printer's own (^BC Code 128 and GS1-128, ^BE
// EAN-13, ^B8 EAN-8, ^BU UPC-A, ^B9 UPC-E, ^B2 ITF and ITF-14 with its bearer as ^GB, ^B3 Code 39,
// ^BQ QR Code, ^BX Data Matrix ECC 200) of the element's module (^BY), height and level, their
// field origin the top left of the bars or modules as Draw places them; lines and boxes as ^GB;
// images as a graphic field (^GF) at their place. What the printer's commands cannot draw as the
// layout asks (a font the layout names, an add-on, a turned QR Code, a rectangular Data Matrix,
// GS1 QR, data beyond printable ASCII, a module larger than ^BQ's magnification) is drawn as a
// graphic field of that element's dots. The printer draws the rest itself: its font's shapes
// and widths, not the layout's, and its own text under EAN and UPC. `copies` (1 or more) as ^PQ.
// A row Draw refuses is refused alike. Appended to `out`.
STRIPEMARK_EXPORT void AppendNativeLabelZpl(const Label& label, const LabelData& data, int copies,
                                            std::vector<std::uint8_t>& out);

// A label's page of a PDF of many labels, made ready where it is drawn: its dots packed into an
// image mask and compressed. Made on any thread (so that many threads may make them) and added in
// order by LabelFileWriter::Add, which writes the same page as it does for the label itself.
// Error 5 for an empty label.
class STRIPEMARK_EXPORT LabelPdfPage {
 public:
  explicit LabelPdfPage(const Bitmap& label);

  int width() const noexcept { return width_; }  // dots
  int height() const noexcept { return height_; }
  int dpi() const noexcept { return dpi_; }

 private:
  friend class LabelFileWriter;
  int width_ = 0, height_ = 0, dpi_ = 0;
  std::string mask_;  // the rows of bits, compressed
};

// Writes labels one after another into one file as they come: ZPL (one ^XA...^XZ label each, as
// AppendLabelZpl writes it) or PDF (one page a label, of the label's size on paper, the image's
// dots painted black through an image mask), or the labels laid out on the pages of a PDF label
// sheet. The file is written whole at Finish, as Save writes one; until then, and when it is never
// finished, whatever is at the path stays as it was. The memory stays the same however many labels
// it takes (they are spooled to a temporary file, a sheet's page once it is full). Not for use from
// several threads at once.
class STRIPEMARK_EXPORT LabelFileWriter {
 public:
  using Sink = std::function<void(std::span<const std::uint8_t>)>;
  // Error 5 (Cause::kUnknownExtension) for a format other than Format::kZpl and Format::kPdf.
  LabelFileWriter(const std::filesystem::path& path, Format format);
  // Writes the bytes to `sink` as they are made instead (standard output).
  LabelFileWriter(Sink sink, Format format);
  // A PDF of the labels of `label` laid out on `sheet`: left to right, then top to bottom, each
  // centred in its cell on the grid of the label's dots (SheetWriter's places), a new page when one
  // is full; the sheet's lengths in dots count at the label's dpi. Error 380 (Cause::kOutOfRange)
  // for a sheet whose grid does not fit its page, and (Cause::kTooLarge) for a label larger than
  // the sheet's cell, naming both sizes.
  LabelFileWriter(const std::filesystem::path& path, const UnevenSheet& sheet, const Label& label);
  LabelFileWriter(Sink sink, const UnevenSheet& sheet, const Label& label);
  LabelFileWriter(LabelFileWriter&&) noexcept;
  LabelFileWriter& operator=(LabelFileWriter&&) noexcept;
  ~LabelFileWriter();

  // Adds a label of `copies` (1 or more) copies: ZPL prints them (^PQ), PDF repeats the page, a
  // sheet fills as many cells. On a sheet, error 380 (Cause::kTooLarge), adding nothing, for an
  // image larger than the sheet's cell.
  void Add(const Bitmap& label, int copies = 1);
  // Adds a label of ZPL already made by AppendLabelZpl (so that many threads may make them);
  // Error 5 for a PDF.
  void AddBytes(std::span<const std::uint8_t> zpl);
  // Adds a page already made by LabelPdfPage, `copies` times; Error 5 for ZPL and for a sheet
  // (whose cells take the label itself).
  void Add(const LabelPdfPage& page, int copies = 1);
  // Ends the file and writes it. Nothing may be added afterwards (error 5, Cause::kFinished).
  void Finish();
  long labels() const noexcept;
  // The pages of a PDF so far (a sheet's page counts from its first label).
  long pages() const noexcept;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// What CsvReader::Next found.
enum class CsvRecord { kRecord, kEnd };

// Reads CSV records one at a time: fields split by the delimiter, a field in double quotes may
// hold the delimiter, line ends and quotes written twice; records end with LF or CRLF; a UTF-8
// byte-order mark at the start is skipped. Malformed input (a quote inside a field not quoted, text
// after a closing quote, a quote not closed, a record longer than kMaxCsvRecordBytes, bytes that
// are not UTF-8) raises Error 5 (Cause::kBadCsv) naming the record's line.
inline constexpr std::size_t kMaxCsvRecordBytes = 1 << 20;
class STRIPEMARK_EXPORT CsvReader {
 public:
  // Reads from `in`, which stays the caller's.
  explicit CsvReader(std::FILE* in, char delimiter = ',');
  CsvReader(CsvReader&&) noexcept;
  CsvReader& operator=(CsvReader&&) noexcept;
  ~CsvReader();

  // The next record's fields into `fields`; blank lines are skipped.
  CsvRecord Next(std::vector<std::string>& fields);
  // The line the last record began on (1 for the first line).
  long line() const noexcept;
  // The records read so far.
  long records() const noexcept;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace stripemark
