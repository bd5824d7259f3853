// A PDF document written as it goes: each object as soon as it is made, its offset kept for the
// cross-reference table at the end; pages' contents compressed; the label's faces embedded as
// subsets of the glyphs the document shows, written once its last page is. Nothing in the file
// depends on the time or on chance: the same pages make the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "library/font_subset.h"

namespace stripemark::library {

class PdfWriter {
 public:
  // Where the document's bytes go, a piece at a time, in order.
  using Sink = std::function<void(std::string_view)>;

  // Writes the header. The pieces come to `sink` with every page, when a few kilobytes have
  // gathered, and at Finish.
  explicit PdfWriter(Sink sink);

  // The resource name's number of a face (/F1 is 1) in the document, taken on its first use.
  int UseFace(const EmbeddedFace& face);
  // A glyph of a face shown, and the character it shows (for text taken out of the document).
  void ShowGlyph(int font, std::uint32_t glyph, char32_t character);

  // A page of `width` x `height` points (as written in the file) whose content is `content`
  // (compressed here).
  void AddPage(std::string_view width, std::string_view height, std::string_view content);

  // A page of `width` x `height` points showing one image mask of `columns` x `rows` dots over
  // all of it, painted black where its bits are 1; `mask` is its rows of bits (each from a byte's
  // start, the first dot in the top bit), compressed. Pages of one size share their content.
  void AddMaskPage(std::string_view width, std::string_view height, int columns, int rows,
                   std::string_view mask);

  long pages() const { return static_cast<long>(pages_.size()); }

  // The fonts, the page tree, the catalogue and the cross-reference table; the last bytes go to
  // the sink.
  void Finish();

 private:
  struct Font {
    const EmbeddedFace* face;
    int object;
    std::map<std::uint32_t, char32_t> glyphs;
  };

  int NewObject();
  // Begins object `number` at the current offset.
  void Begin(int number);
  // Writes a stream object of compressed `data` (`length` bytes before), with more entries for its
  // dictionary.
  void Stream(int number, std::string_view entries, std::string_view data);
  // Begins a page object of `width` x `height` points, up to its resources.
  void BeginPage(int page, std::string_view width, std::string_view height);
  void WriteFont(const Font& font);
  void Flush();

  Sink sink_;
  std::string buffer_;
  std::string compressed_;              // a stream's bytes, reused
  std::uint64_t written_ = 0;           // bytes handed to the sink
  std::vector<std::uint64_t> offsets_;  // of each object, from 1
  std::vector<int> pages_;              // the page objects
  std::vector<Font> fonts_;
  int catalogue_;
  int page_tree_;
  int resources_;
  // The content the last mask pages share, and their size.
  int mask_content_ = 0;
  std::string mask_width_, mask_height_;
};

}  // namespace stripemark::library
