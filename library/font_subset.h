// The faces a document embeds: each font file read once and kept for the process, its metrics and
// outlines, and the subsets of its glyphs that documents embed, made by HarfBuzz's subsetter and
// kept per face and glyph set, so that the same glyphs are subset (and compressed) once.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/font_file.h"

namespace stripemark::library {

// A face of a font file, as a document describes it: its metrics in font units. Never changes
// once made, so that many threads read it at once.
struct EmbeddedFace {
  struct Faces;  // HarfBuzz's face and font of it
  std::shared_ptr<const Faces> faces;
  std::int32_t units_per_em = 1000;
  std::string postscript_name;         // "DejaVuSans"; "Font" when the face has none
  bool cff = false;                    // its outlines are CFF's (OpenType), not TrueType's
  std::int32_t box[4] = {0, 0, 0, 0};  // of all its glyphs: left, bottom, right, top
  std::int32_t ascender = 0;
  std::int32_t descender = 0;
  std::int32_t cap_height = 0;

  // A glyph's advance.
  std::int32_t Advance(std::uint32_t glyph) const;
  // A glyph's outline as a PostScript path (moveto, lineto, curveto, closepath).
  std::string Outline(std::uint32_t glyph) const;
};

// The face of a font file, read on first use and kept for the process. Raises "File not found"
// (53) when the file cannot be read as a face.
const EmbeddedFace& FaceOfFile(const platform::FontFile& file);

// A face's glyphs as a font program of their own, each at its index in the face (those between
// are empty), so that a document names its glyphs by the face's indices before it is subset.
struct FontSubset {
  std::string name;                   // the subset's tag and the face's name: "ABCDEF+DejaVuSans"
  std::string file;                   // the font file
  std::string program;                // the same, compressed as one zlib stream
  std::vector<std::uint32_t> glyphs;  // the face's glyphs asked for, ascending
};

// The subset of `face` holding `glyphs` (ascending, no repeats), made on the first call for that
// face and set and kept. Raises "Out of memory" (7) when the subsetter fails.
std::shared_ptr<const FontSubset> SubsetOf(const EmbeddedFace& face,
                                           std::span<const std::uint32_t> glyphs);

}  // namespace stripemark::library
