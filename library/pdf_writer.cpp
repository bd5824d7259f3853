#include "library/pdf_writer.h"

#include <algorithm>
#include <utility>

#include "library/deflater.h"
#include "library/number_format.h"

namespace stripemark::library {
namespace {

// The buffer goes to the sink when it holds this many bytes.
constexpr std::size_t kFlushBytes = 64 * 1024;

// A glyph's advance in a font's thousandths of the em.
double Thousandths(const EmbeddedFace& face, std::uint32_t glyph) {
  return face.Advance(glyph) * 1000.0 / face.units_per_em;
}

void AppendHex4(std::string& out, std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xFu];
}

// A character as UTF-16BE in hex, as a ToUnicode map gives it.
void AppendUtf16Hex(std::string& out, char32_t c) {
  if (c >= 0x10000) {
    const char32_t v = c - 0x10000;
    AppendHex4(out, 0xD800u + static_cast<std::uint32_t>(v >> 10));
    AppendHex4(out, 0xDC00u + static_cast<std::uint32_t>(v & 0x3FFu));
  } else {
    AppendHex4(out, static_cast<std::uint32_t>(c));
  }
}

}  // namespace

PdfWriter::PdfWriter(Sink sink) : sink_(std::move(sink)) {
  // The second line's bytes above 127 mark the file as binary.
  buffer_ = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  catalogue_ = NewObject();
  page_tree_ = NewObject();
  resources_ = NewObject();
}

int PdfWriter::NewObject() {
  offsets_.push_back(0);
  return static_cast<int>(offsets_.size());
}

void PdfWriter::Begin(int number) {
  offsets_[static_cast<std::size_t>(number - 1)] = written_ + buffer_.size();
  AppendInteger(buffer_, number);
  buffer_ += " 0 obj\n";
}

void PdfWriter::Stream(int number, std::string_view entries, std::string_view data) {
  Begin(number);
  buffer_ += "<< /Length ";
  AppendInteger(buffer_, static_cast<std::int64_t>(data.size()));
  buffer_ += " /Filter /FlateDecode";
  buffer_ += entries;
  buffer_ += " >>\nstream\n";
  buffer_ += data;
  buffer_ += "\nendstream\nendobj\n";
  if (buffer_.size() >= kFlushBytes) Flush();
}

void PdfWriter::Flush() {
  if (buffer_.empty()) return;
  written_ += buffer_.size();
  sink_(buffer_);
  buffer_.clear();
}

int PdfWriter::UseFace(const EmbeddedFace& face) {
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    if (fonts_[i].face == &face) return static_cast<int>(i) + 1;
  }
  fonts_.push_back({&face, NewObject(), {}});
  return static_cast<int>(fonts_.size());
}

void PdfWriter::ShowGlyph(int font, std::uint32_t glyph, char32_t character) {
  fonts_[static_cast<std::size_t>(font - 1)].glyphs.try_emplace(glyph, character);
}

void PdfWriter::AddPage(std::string_view width, std::string_view height, std::string_view content) {
  const int stream = NewObject();
  compressed_.clear();
  AppendDeflated(content, compressed_);
  Stream(stream, "", compressed_);
  const int page = NewObject();
  BeginPage(page, width, height);
  AppendInteger(buffer_, resources_);
  buffer_ += " 0 R /Contents ";
  AppendInteger(buffer_, stream);
  buffer_ += " 0 R >>\nendobj\n";
  pages_.push_back(page);
  // Each page goes out whole once it is made (a document of pages, as a sheet streams them).
  Flush();
}

void PdfWriter::BeginPage(int page, std::string_view width, std::string_view height) {
  Begin(page);
  buffer_ += "<< /Type /Page /Parent ";
  AppendInteger(buffer_, page_tree_);
  buffer_ += " 0 R /MediaBox [0 0 ";
  buffer_ += width;
  buffer_ += ' ';
  buffer_ += height;
  buffer_ += "] /Resources ";
}

void PdfWriter::AddMaskPage(std::string_view width, std::string_view height, int columns, int rows,
                            std::string_view mask) {
  const int image = NewObject();
  std::string entries = " /Type /XObject /Subtype /Image /Width ";
  AppendInteger(entries, columns);
  entries += " /Height ";
  AppendInteger(entries, rows);
  entries += " /ImageMask true /BitsPerComponent 1 /Decode [1 0]";
  Stream(image, entries, mask);
  if (mask_content_ == 0 || width != mask_width_ || height != mask_height_) {
    // The mask stretched over the page, painted black.
    std::string content = "q 0 0 0 rg ";
    content += width;
    content += " 0 0 ";
    content += height;
    content += " 0 0 cm /M Do Q\n";
    mask_content_ = NewObject();
    compressed_.clear();
    AppendDeflated(content, compressed_);
    Stream(mask_content_, "", compressed_);
    mask_width_ = width;
    mask_height_ = height;
  }
  const int page = NewObject();
  BeginPage(page, width, height);
  buffer_ += "<< /XObject << /M ";
  AppendInteger(buffer_, image);
  buffer_ += " 0 R >> >> /Contents ";
  AppendInteger(buffer_, mask_content_);
  buffer_ += " 0 R >>\nendobj\n";
  pages_.push_back(page);
  Flush();
}

// A Type 0 font of the face's glyphs by their indices (Identity-H), its descendant a CID font of
// the embedded subset with each glyph's width, and a ToUnicode map from glyphs to characters.
void PdfWriter::WriteFont(const Font& font) {
  const EmbeddedFace& face = *font.face;
  std::vector<std::uint32_t> glyphs;
  glyphs.reserve(font.glyphs.size());
  for (const auto& [glyph, character] : font.glyphs) glyphs.push_back(glyph);
  const std::shared_ptr<const FontSubset> subset = SubsetOf(face, glyphs);
  const int descendant = NewObject();
  const int descriptor = NewObject();
  const int program = NewObject();
  const int to_unicode = NewObject();
  const auto reference = [this](int number) {
    AppendInteger(buffer_, number);
    buffer_ += " 0 R";
  };

  Begin(font.object);
  buffer_ += "<< /Type /Font /Subtype /Type0 /BaseFont /" + subset->name +
             " /Encoding /Identity-H /DescendantFonts [";
  reference(descendant);
  buffer_ += "] /ToUnicode ";
  reference(to_unicode);
  buffer_ += " >>\nendobj\n";

  Begin(descendant);
  buffer_ += "<< /Type /Font /Subtype ";
  buffer_ += face.cff ? "/CIDFontType0" : "/CIDFontType2";
  buffer_ += " /BaseFont /" + subset->name +
             " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
             " /FontDescriptor ";
  reference(descriptor);
  if (!face.cff) buffer_ += " /CIDToGIDMap /Identity";
  buffer_ += " /W [";
  // Runs of consecutive glyphs share one entry: first [w w ...].
  for (std::size_t i = 0; i < glyphs.size();) {
    std::size_t end = i + 1;
    while (end < glyphs.size() && glyphs[end] == glyphs[end - 1] + 1) ++end;
    if (i > 0) buffer_ += ' ';
    AppendInteger(buffer_, glyphs[i]);
    buffer_ += " [";
    for (std::size_t j = i; j < end; ++j) {
      if (j > i) buffer_ += ' ';
      AppendFixed(buffer_, Thousandths(face, glyphs[j]), 3);
    }
    buffer_ += ']';
    i = end;
  }
  buffer_ += "] >>\nendobj\n";

  const double per_unit = 1000.0 / face.units_per_em;
  Begin(descriptor);
  buffer_ += "<< /Type /FontDescriptor /FontName /" + subset->name + " /Flags 4 /FontBBox [";
  for (int i = 0; i < 4; ++i) {
    if (i > 0) buffer_ += ' ';
    AppendFixed(buffer_, face.box[i] * per_unit, 3);
  }
  buffer_ += "] /ItalicAngle 0 /Ascent ";
  AppendFixed(buffer_, face.ascender * per_unit, 3);
  buffer_ += " /Descent ";
  AppendFixed(buffer_, face.descender * per_unit, 3);
  buffer_ += " /CapHeight ";
  AppendFixed(buffer_, face.cap_height * per_unit, 3);
  buffer_ += " /StemV 80 ";
  buffer_ += face.cff ? "/FontFile3 " : "/FontFile2 ";
  reference(program);
  buffer_ += " >>\nendobj\n";

  std::string entries = face.cff ? " /Subtype /OpenType" : " /Length1 ";
  if (!face.cff) AppendInteger(entries, static_cast<std::int64_t>(subset->file.size()));
  Stream(program, entries, subset->program);

  std::string map =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // At most 100 mappings a block.
  auto next = font.glyphs.begin();
  for (std::size_t left = font.glyphs.size(); left > 0;) {
    const std::size_t count = std::min<std::size_t>(left, 100);
    AppendInteger(map, static_cast<std::int64_t>(count));
    map += " beginbfchar\n";
    for (std::size_t i = 0; i < count; ++i, ++next) {
      map += '<';
      AppendHex4(map, next->first);
      map += "> <";
      AppendUtf16Hex(map, next->second);
      map += ">\n";
    }
    map += "endbfchar\n";
    left -= count;
  }
  map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  compressed_.clear();
  AppendDeflated(map, compressed_);
  Stream(to_unicode, "", compressed_);
}

void PdfWriter::Finish() {
  for (const Font& font : fonts_) WriteFont(font);
  Begin(resources_);
  buffer_ += "<<";
  if (!fonts_.empty()) {
    buffer_ += " /Font <<";
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
      buffer_ += " /F";
      AppendInteger(buffer_, static_cast<std::int64_t>(i) + 1);
      buffer_ += ' ';
      AppendInteger(buffer_, fonts_[i].object);
      buffer_ += " 0 R";
    }
    buffer_ += " >>";
  }
  buffer_ += " >>\nendobj\n";
  Begin(page_tree_);
  buffer_ += "<< /Type /Pages /Count ";
  AppendInteger(buffer_, static_cast<std::int64_t>(pages_.size()));
  buffer_ += " /Kids [";
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (i > 0) buffer_ += (i % 16 == 0) ? '\n' : ' ';
    AppendInteger(buffer_, pages_[i]);
    buffer_ += " 0 R";
  }
  buffer_ += "] >>\nendobj\n";
  Begin(catalogue_);
  buffer_ += "<< /Type /Catalog /Pages ";
  AppendInteger(buffer_, page_tree_);
  buffer_ += " 0 R >>\nendobj\n";

  // Each entry of the table is 20 bytes: the offset in ten digits, the generation, the kind.
  const std::uint64_t table = written_ + buffer_.size();
  buffer_ += "xref\n0 ";
  AppendInteger(buffer_, static_cast<std::int64_t>(offsets_.size()) + 1);
  buffer_ += "\n0000000000 65535 f \n";
  for (const std::uint64_t offset : offsets_) {
    char entry[21];
    std::uint64_t rest = offset;
    for (int i = 9; i >= 0; --i, rest /= 10) entry[i] = static_cast<char>('0' + rest % 10);
    std::copy_n(" 00000 n \n", 10, entry + 10);
    buffer_.append(entry, 20);
    if (buffer_.size() >= kFlushBytes) Flush();
  }
  buffer_ += "trailer\n<< /Size ";
  AppendInteger(buffer_, static_cast<std::int64_t>(offsets_.size()) + 1);
  buffer_ += " /Root ";
  AppendInteger(buffer_, catalogue_);
  buffer_ += " 0 R >>\nstartxref\n";
  AppendInteger(buffer_, static_cast<std::int64_t>(table));
  buffer_ += "\n%%EOF\n";
  Flush();
}

}  // namespace stripemark::library
