#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/error.h"
#include "platform/font_file.h"
#include "platform/text.h"

namespace stripemark::platform {
namespace {

// Glyph placement runs in 128 bits, so that a pen anywhere in the 64-bit range plus any advance
// is exact.
__extension__ typedef __int128 Int128;

constexpr int32_t kMaxEm = 4096;  // pixels
static_assert(kMaxEm == kMaxTextPoints * 96 / 72, "the largest size gives the largest em");

// The cache is emptied when it grows past either bound.
constexpr size_t kMaxCachedGlyphs = 4096;
constexpr size_t kMaxCachedBytes = size_t{32} << 20;

// One glyph at one size: its advance and the box its ink may cover, known once it is loaded, and
// its bitmap, rendered only when some of that box falls on a raster. The bitmap is one bit a
// pixel, rows top first, most significant bit leftmost.
// The eight pixels of a byte of a glyph's bitmap (bit 7 its leftmost) as eight bytes in memory,
// 0xFF for ink, on a little-endian machine: kEightFromLeft with the leftmost pixel at the lowest
// address, kEightFromRight with the rightmost there.
constexpr std::array<uint64_t, 256> EightPixels(bool from_left) {
  std::array<uint64_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (unsigned i = 0; i < 8; ++i) {
      const unsigned bit = from_left ? 7 - i : i;
      if ((byte >> bit) & 1) table[byte] |= uint64_t{0xFF} << (8 * i);
    }
  }
  return table;
}
constexpr std::array<uint64_t, 256> kEightFromLeft = EightPixels(true);
constexpr std::array<uint64_t, 256> kEightFromRight = EightPixels(false);

struct Glyph {
  FT_UInt index = 0;    // in the face
  int32_t advance = 0;  // pixels the pen moves on
  // The box, from the pen and the baseline (up is positive), a pixel wider on every side than the
  // outline's own box so that rounding in the rendering cannot leave it.
  int32_t box_left = 0;
  int32_t box_right = 0;
  int32_t box_top = 0;
  int32_t box_bottom = 0;

  bool rendered = false;
  int32_t left = 0;  // from the pen to the bitmap's left column
  int32_t top = 0;   // from the baseline up to the bitmap's top row
  int32_t width = 0;
  int32_t rows = 0;
  int32_t pitch = 0;  // bytes a row
  std::vector<uint8_t> bits;
};

// The glyphs a run of text renders: none (only the measure is wanted), all of them, or those whose
// box meets a picture of width x height pixels (the rest lie wholly outside it).
struct Reach {
  enum class Kind { kNone, kAll, kPicture };
  Kind kind = Kind::kNone;
  int32_t width = 0;
  int32_t height = 0;

  static Reach Picture(int32_t width, int32_t height) { return {Kind::kPicture, width, height}; }

  // With the pen at `pen` on `baseline`.
  bool Takes(Int128 pen, Int128 baseline, const Glyph& glyph) const {
    switch (kind) {
      case Kind::kNone:
        return false;
      case Kind::kAll:
        return true;
      case Kind::kPicture:
        return pen + glyph.box_right > 0 && pen + glyph.box_left < width &&
               baseline - glyph.box_bottom > 0 && baseline - glyph.box_top < height;
    }
    return true;
  }
};

// A rendered glyph of a run, with its top left pixel. The glyph is the drawing thread's own copy.
struct Placed {
  Int128 left;
  Int128 top;
  const Glyph* glyph;
};

// A face and a pixel em, as one key: the face's id takes 16 bits and the em 13 (em <= 4096).
uint64_t StyleKey(FontId font, int32_t em) {
  return (uint64_t{static_cast<uint16_t>(font)} << 13) | static_cast<uint64_t>(em);
}

// The glyphs one thread has used lately, copied from the process's cache with their bitmaps (once
// rendered), and the line metrics of each style (face and pixel em) it has used. The thread reads
// and writes its own without the lock, and nothing in it is shared with other threads: no count
// of references, no cache line another thread writes.
struct Recent {
  static constexpr size_t kMaxGlyphs = 1024;
  static constexpr size_t kMaxBytes = size_t{4} << 20;

  // Styles take 29 bits and characters 21.
  static uint64_t Key(uint64_t style, char32_t c) { return (style << 21) | uint64_t{c}; }
  struct Pair {
    uint64_t first;  // Key(style, first character)
    char32_t second;
    bool operator==(const Pair&) const = default;
  };
  struct PairHash {
    size_t operator()(const Pair& pair) const {
      return std::hash<uint64_t>{}(pair.first * 0x9E3779B97F4A7C15u ^ pair.second);
    }
  };

  // Empties what has grown past its bounds. Called only between runs, so that the glyphs a run
  // has placed stay where they are until it has drawn them.
  void Trim() {
    if (glyphs.size() > kMaxGlyphs || bytes > kMaxBytes) {
      glyphs.clear();
      bytes = 0;
    }
    if (kernings.size() > kMaxGlyphs) kernings.clear();
  }

  void Keep(uint64_t style, int32_t ascender, int32_t descender) {
    metrics[style] = {ascender, descender};
  }
  // The thread's copy of a glyph, made or brought up to date (rendered) from `glyph`.
  const Glyph& Keep(uint64_t style, char32_t c, const Glyph& glyph) {
    auto [it, added] = glyphs.try_emplace(Key(style, c));
    if (added) bytes += sizeof(Glyph);
    if (added || (glyph.rendered && !it->second.rendered)) {
      bytes += glyph.bits.size();
      it->second = glyph;
    }
    return it->second;
  }

  void Keep(uint64_t style, char32_t first, char32_t second, int32_t kerning) {
    kernings[{Key(style, first), second}] = kerning;
  }

  std::unordered_map<uint64_t, std::pair<int32_t, int32_t>> metrics;
  std::unordered_map<uint64_t, Glyph> glyphs;            // nodes: a glyph stays put as others come
  std::unordered_map<Pair, int32_t, PairHash> kernings;  // pixels between two characters
  size_t bytes = 0;
};

// What a thread keeps between runs of text: the glyphs it has used and the list of a run's glyphs.
// One for the thread, whatever the run draws on or measures.
struct ThreadGlyphs {
  std::vector<Placed> placed;
  Recent recent;
};

ThreadGlyphs& ThisThreadsGlyphs() {
  thread_local ThreadGlyphs glyphs;
  return glyphs;
}

static_assert(FREETYPE_MAJOR == 2, "FreeType 2 is libfreetype.so.6");

// The calls made into FreeType, taken from the library when the first text is drawn.
// clang-format off
#define STRIPEMARK_FREETYPE_CALLS(X) \
  X(FT_Init_FreeType) \
  X(FT_New_Face) \
  X(FT_Done_Face) \
  X(FT_Select_Charmap) \
  X(FT_Set_Pixel_Sizes) \
  X(FT_Get_Char_Index) \
  X(FT_Get_Kerning) \
  X(FT_Load_Glyph) \
  X(FT_GlyphSlot_Embolden) \
  X(FT_Outline_Get_CBox) \
  X(FT_Render_Glyph)
// clang-format on

struct FreeType {
#define STRIPEMARK_DECLARE(name) decltype(&::name) name = nullptr;
  STRIPEMARK_FREETYPE_CALLS(STRIPEMARK_DECLARE)
#undef STRIPEMARK_DECLARE
};

// FreeType, loaded once; nullptr when it cannot be.
const FreeType* FreeTypeCalls() {
  static const FreeType* const loaded = []() -> const FreeType* {
    if (!LoadSystemLibrary("libfreetype.so.6")) return nullptr;
    auto* ft = new FreeType;  // kept for the life of the process
    bool all = true;
#define STRIPEMARK_TAKE(name)                                           \
  ft->name = reinterpret_cast<decltype(&::name)>(ProcessSymbol(#name)); \
  all = all && ft->name != nullptr;
    STRIPEMARK_FREETYPE_CALLS(STRIPEMARK_TAKE)
#undef STRIPEMARK_TAKE
    if (!all) {
      delete ft;
      return nullptr;
    }
    return ft;
  }();
  return loaded;
}

// The words of "File not found" (53) for a font that cannot be found or used.
[[noreturn]] void RaiseNoFont(std::string_view name, std::u16string_view hint = {}) {
  std::u16string words(Description(err::kFileNotFound));
  words += u": no usable font for \u201C";
  words += FromUtf8(name);
  words += u"\u201D";
  words += hint;
  throw RuntimeError(err::kFileNotFound, std::move(words), std::u16string(kRuntimeSource));
}

// The process's FreeType library, its faces and the glyphs rendered so far. Everything is loaded
// on first use and kept for the life of the process; one mutex guards it all, and text is drawn
// outside it.
class Fonts {
 public:
  static Fonts& Instance() {
    static Fonts* const fonts = new Fonts;  // never destroyed: usable until the very end
    return *fonts;
  }

  // Lays out `text` with the top of its line at y and the pen starting at x, handing the glyphs
  // that `reach` asks for to sink(left, top, glyph), rendered, with their top left pixel at
  // (left, top). Returns the pen advance, the line height and the ascender. With kKerned the pen
  // also moves by the face's kerning between each two characters.
  //
  // A run of glyphs, kernings and metrics the thread has all used before is laid out from its own
  // copies, without the lock. Otherwise the glyphs are found, and rendered if new, under the lock,
  // and copied to the thread; they are drawn after it, so that threads drawing text at the same
  // time wait for each other only while looking glyphs up.
  template <typename Sink>
  TextInk Run(int64_t x, int64_t y, std::u16string_view text, float points, FontId font,
              Spacing spacing, Reach reach, Sink&& sink) {
    if (text.empty() || !(points > 0)) return {};
    if (points > kMaxTextPoints) Raise(err::kInvalidPropertyValue);
    const auto em = std::max<int32_t>(1, static_cast<int32_t>(std::lround(points * 96.0 / 72.0)));
    const RunOfText run{.x = x,
                        .y = y,
                        .text = text,
                        .font = font,
                        .kerned = spacing == Spacing::kKerned,
                        .em = em,
                        .style = StyleKey(font, em),
                        .reach = reach};
    ThreadGlyphs& mine = ThisThreadsGlyphs();
    mine.recent.Trim();
    std::vector<Placed>& placed = mine.placed;
    Laid laid;
    if (!PlaceKnownGlyphs(run, mine.recent, placed, laid)) {
      laid = PlaceUnderLock(run, mine.recent, placed);
    }
    for (const Placed& glyph : placed) sink(glyph.left, glyph.top, *glyph.glyph);
    placed.clear();
    const Int128 width = laid.pen - x;
    TextInk ink;
    ink.extent = {
        static_cast<int32_t>(std::min<Int128>(width, std::numeric_limits<int32_t>::max())),
        laid.ascender - laid.descender};
    ink.ascender = laid.ascender;
    return ink;
  }

  // The id of a named face or font file, found now if it is new.
  FontId Named(std::string_view name) {
    std::lock_guard lock(mutex_);
    if (auto it = names_.find(std::string(name)); it != names_.end()) {
      Resolve(it->second);
      return it->second;
    }
    if (faces_.size() >= kMaxFonts) Raise(err::kTooManyFiles);
    const FontId id{static_cast<uint16_t>(faces_.size())};
    faces_.push_back({.name = std::string(name), .face = nullptr, .file = {}});
    try {
      Resolve(id);
    } catch (...) {
      faces_.pop_back();
      throw;
    }
    names_.emplace(std::string(name), id);
    return id;
  }

  FontFile File(FontId font) {
    std::lock_guard lock(mutex_);
    return Resolve(font).file;
  }

 private:
  // What a run of text asks for (taken by value, so that its fields stay in registers): the pen's
  // start (x) and the top of its line (y), the text, its face, kerning and pixel em, its style's
  // key in the caches, and the glyphs it renders.
  struct RunOfText {
    int64_t x;
    int64_t y;
    std::u16string_view text;
    FontId font;
    bool kerned;
    int32_t em;
    uint64_t style;
    Reach reach;
  };
  // Where a run's pen ends, and its line's metrics.
  struct Laid {
    Int128 pen = 0;
    int32_t ascender = 0;
    int32_t descender = 0;
  };
  // A face of the process: what it was asked by, and once found, its file and FreeType face
  // (shared by every id whose file and index are the same).
  struct Face {
    std::string name;
    FT_Face face = nullptr;
    FontFile file;
  };

  // The run laid out from the glyphs, kernings and metrics the thread keeps, without the lock, into
  // `placed` (emptied first). False when one of them is not kept, or a glyph the run draws is kept
  // unrendered: `placed` and `laid` then mean nothing.
  static bool PlaceKnownGlyphs(RunOfText run, const Recent& recent, std::vector<Placed>& placed,
                               Laid& laid) {
    placed.clear();
    const auto metrics = recent.metrics.find(run.style);
    if (metrics == recent.metrics.end()) return false;
    Int128 pen = run.x;
    const Int128 baseline = Int128{run.y} + metrics->second.first;
    char32_t previous = 0;
    for (size_t start = 0, i = 0; i < run.text.size(); start = i) {
      const char32_t c = NextCodePoint(run.text, i);
      const auto found = recent.glyphs.find(Recent::Key(run.style, c));
      if (found == recent.glyphs.end()) return false;
      const Glyph& glyph = found->second;
      if (run.kerned && start > 0) {
        const auto kerning = recent.kernings.find({Recent::Key(run.style, previous), c});
        if (kerning == recent.kernings.end()) return false;
        pen += kerning->second;
      }
      previous = c;
      if (run.reach.Takes(pen, baseline, glyph)) {
        if (!glyph.rendered) return false;
        placed.push_back({pen + glyph.left, baseline - glyph.top, &glyph});
      }
      pen += glyph.advance;
    }
    laid = {pen, metrics->second.first, metrics->second.second};
    return true;
  }

  // The run laid out under the lock from the face, rendering the glyphs it reaches that are new,
  // into `placed` (emptied first); what it finds is copied to the thread's `recent`, and `placed`
  // points to those copies.
  Laid PlaceUnderLock(RunOfText run, Recent& recent, std::vector<Placed>& placed) {
    placed.clear();
    Int128 pen = run.x;
    std::lock_guard lock(mutex_);
    const Face& found = Resolve(run.font);
    FT_Face face = found.face;
    const bool embolden = found.file.embolden;
    if (size_[face] != run.em) {
      if (ft_->FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(run.em)) != 0)
        RaiseNoFont(found.name);
      size_[face] = run.em;
    }
    // Scalable faces have their ascender rounded up and descender rounded down to whole pixels.
    const auto ascender = static_cast<int32_t>((face->size->metrics.ascender + 63) >> 6);
    const auto descender = static_cast<int32_t>(face->size->metrics.descender >> 6);
    recent.Keep(run.style, ascender, descender);

    const Int128 baseline = Int128{run.y} + ascender;
    const bool kerns = run.kerned && FT_HAS_KERNING(face);
    char32_t previous = 0;
    FT_UInt previous_index = 0;
    for (size_t start = 0, i = 0; i < run.text.size(); start = i) {
      const char32_t c = NextCodePoint(run.text, i);
      Glyph& glyph = Get(face, run.font, embolden, run.em, c);
      if (run.kerned && start > 0) {
        FT_Vector delta{0, 0};
        if (kerns)
          ft_->FT_Get_Kerning(face, previous_index, glyph.index, FT_KERNING_DEFAULT, &delta);
        const auto kerning = static_cast<int32_t>((delta.x + 32) >> 6);
        recent.Keep(run.style, previous, c, kerning);
        pen += kerning;
      }
      previous = c;
      previous_index = glyph.index;
      const bool takes = run.reach.Takes(pen, baseline, glyph);
      if (takes && !glyph.rendered) Render(face, embolden, glyph.index, glyph);
      const Glyph& mine = recent.Keep(run.style, c, glyph);
      if (takes) placed.push_back({pen + mine.left, baseline - mine.top, &mine});
      pen += glyph.advance;
    }
    return {pen, ascender, descender};
  }

  Fonts() {
    for (const char* name : {"sans-serif", "sans-serif:bold", "OCR B:style=Regular"}) {
      names_.emplace(name, FontId{static_cast<uint16_t>(faces_.size())});
      faces_.push_back({.name = name, .face = nullptr, .file = {}});
    }
  }

  // The face of an id, finding and opening it on first use; raises "File not found" (53) when it
  // cannot be. Bold falls back to the regular face, emboldened, when fontconfig has no bold face
  // of its own.
  const Face& Resolve(FontId font) {
    const size_t index = static_cast<uint16_t>(font);
    if (index >= faces_.size()) Raise(err::kInvalidCall);
    Face& face = faces_[index];
    if (face.face != nullptr) return face;
    if (library_ == nullptr) {
      ft_ = FreeTypeCalls();
      if (ft_ == nullptr || ft_->FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        RaiseNoFont(face.name, u" (FreeType, libfreetype.so.6, cannot be loaded)");
      }
    }
    std::optional<FontFile> file;
    if (font == kSansFont) {
      file = FindFontFileRemembered("sans-serif", Family::kAny);
    } else if (font == kSansBoldFont) {
      const Face& regular = Resolve(kSansFont);
      file = FindFontFileRemembered("sans-serif:bold", Family::kAny);
      const bool real_bold = file.has_value() && file->weight >= FC_WEIGHT_DEMIBOLD &&
                             !file->embolden && file->path != regular.file.path;
      face.face = real_bold ? Open(*file) : nullptr;
      if (face.face == nullptr) {
        face.face = regular.face;
        face.file = regular.file;
        face.file.embolden = true;
        return face;
      }
      face.file = *file;
      return face;
    } else if (face.name.find('/') != std::string::npos) {
      file = FontFile{.path = face.name};
    } else {
      file = FindFontFileRemembered(face.name.c_str(), Family::kAsked);
    }
    face.face = file.has_value() ? Open(*file) : nullptr;
    if (face.face == nullptr) {
      RaiseNoFont(face.name, font == kOcrBFont ? u" (Debian's package fonts-ocr-b has it)" : u"");
    }
    face.file = *file;
    if (face.name.find('/') != std::string::npos && (face.face->style_flags & FT_STYLE_FLAG_BOLD)) {
      face.file.weight = FC_WEIGHT_BOLD;
    }
    return face;
  }

  // The FreeType face of a file, opened once: none when it is not a scalable face with a Unicode
  // character map.
  FT_Face Open(const FontFile& file) {
    const std::string key = std::to_string(file.index) + ':' + file.path;
    if (auto it = opened_.find(key); it != opened_.end()) return it->second;
    FT_Face face = nullptr;
    if (ft_->FT_New_Face(library_, file.path.c_str(), file.index, &face) != 0) return nullptr;
    if (!FT_IS_SCALABLE(face) || ft_->FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
      ft_->FT_Done_Face(face);
      return nullptr;
    }
    opened_.emplace(key, face);
    return face;
  }

  // The glyph of a character, loaded (not rendered) the first time. Glyphs are kept by their
  // face's id and their index in the face, so every character the face lacks shares its one
  // missing glyph. Only ever read or changed under the lock; the reference holds until the next
  // call.
  Glyph& Get(FT_Face face, FontId font, bool embolden, int32_t em, char32_t c) {
    const FT_UInt index = ft_->FT_Get_Char_Index(face, c);
    const uint64_t key =
        (uint64_t{static_cast<uint16_t>(font)} << 48) | (static_cast<uint64_t>(em) << 32) | index;
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    if (cache_.size() >= kMaxCachedGlyphs || cache_bytes_ >= kMaxCachedBytes) {
      cache_.clear();
      cache_bytes_ = 0;
    }
    Glyph& glyph = cache_[key];
    glyph.index = index;
    Load(face, embolden, index, glyph);
    cache_bytes_ += sizeof(Glyph);
    return glyph;
  }

  // Loads a glyph at the face's current size into the face's slot, emboldened when asked, and
  // takes its advance and box. A glyph FreeType cannot load takes no room and shows nothing.
  bool Load(FT_Face face, bool embolden, FT_UInt index, Glyph& glyph) {
    if (ft_->FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) {
      glyph.rendered = true;  // nothing to render
      return false;
    }
    FT_GlyphSlot slot = face->glyph;
    if (embolden) ft_->FT_GlyphSlot_Embolden(slot);
    glyph.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    FT_BBox box;
    ft_->FT_Outline_Get_CBox(&slot->outline, &box);
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) {
      // A bitmap glyph: its metrics give the box.
      box.xMin = slot->metrics.horiBearingX;
      box.xMax = box.xMin + slot->metrics.width;
      box.yMax = slot->metrics.horiBearingY;
      box.yMin = box.yMax - slot->metrics.height;
    }
    auto floor_pixels = [](FT_Pos v) { return static_cast<int32_t>(v >> 6); };
    auto ceil_pixels = [](FT_Pos v) { return static_cast<int32_t>((v + 63) >> 6); };
    glyph.box_left = floor_pixels(box.xMin) - 1;
    glyph.box_right = ceil_pixels(box.xMax) + 1;
    glyph.box_bottom = floor_pixels(box.yMin) - 1;
    glyph.box_top = ceil_pixels(box.yMax) + 1;
    return true;
  }

  // Renders the glyph's bitmap at the face's current size.
  void Render(FT_Face face, bool embolden, FT_UInt index, Glyph& glyph) {
    glyph.rendered = true;
    if (!Load(face, embolden, index, glyph)) return;
    FT_GlyphSlot slot = face->glyph;
    if (ft_->FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return;
    const FT_Bitmap& bitmap = slot->bitmap;
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int32_t>(bitmap.width);
    glyph.rows = static_cast<int32_t>(bitmap.rows);
    glyph.pitch = (glyph.width + 7) / 8;
    glyph.bits.assign(static_cast<size_t>(glyph.pitch) * static_cast<size_t>(glyph.rows), 0);
    cache_bytes_ += glyph.bits.size();
    const size_t stride = static_cast<size_t>(std::abs(bitmap.pitch));
    for (int32_t row = 0; row < glyph.rows; ++row) {
      // A negative pitch stores the rows bottom first.
      const size_t source_row = static_cast<size_t>(bitmap.pitch >= 0 ? row : glyph.rows - 1 - row);
      const uint8_t* source = bitmap.buffer + source_row * stride;
      uint8_t* target = glyph.bits.data() + static_cast<size_t>(row) * glyph.pitch;
      if (mono) {
        std::copy(source, source + glyph.pitch, target);
      } else {
        for (int32_t column = 0; column < glyph.width; ++column) {
          if (source[column] >= 128) target[column >> 3] |= uint8_t(0x80 >> (column & 7));
        }
      }
    }
  }

  // The columns and rows of a glyph with its top left pixel at (left, top) that fall in a picture
  // of width x height pixels, and that pixel's place (in reach of the picture when any does).
  struct Clip {
    int32_t first_column, end_column, first_row, end_row;
    int64_t x, y;
    bool empty() const { return first_column >= end_column || first_row >= end_row; }
  };
  static Clip ClipOf(int32_t width, int32_t height, Int128 left, Int128 top, const Glyph& glyph) {
    Clip clip{static_cast<int32_t>(std::clamp<Int128>(-left, 0, glyph.width)),
              static_cast<int32_t>(std::clamp<Int128>(width - left, 0, glyph.width)),
              static_cast<int32_t>(std::clamp<Int128>(-top, 0, glyph.rows)),
              static_cast<int32_t>(std::clamp<Int128>(height - top, 0, glyph.rows)),
              0,
              0};
    if (!clip.empty()) {
      clip.x = static_cast<int64_t>(left);
      clip.y = static_cast<int64_t>(top);
    }
    return clip;
  }

  // The byte of row `row` of the glyph's bitmap holding columns base to base + 7 (bit 7 the
  // first), its columns outside the clip clear.
  static unsigned ClippedByte(const Glyph& glyph, const Clip& clip, int32_t row, int32_t base) {
    unsigned byte = glyph.bits[static_cast<size_t>(row) * static_cast<size_t>(glyph.pitch) +
                               static_cast<size_t>(base >> 3)];
    if (base < clip.first_column) byte &= 0xFFu >> (clip.first_column - base);
    if (clip.end_column - base < 8) byte &= (0xFF00u >> (clip.end_column - base)) & 0xFFu;
    return byte;
  }

  // Calls set(x, y) for every pixel of the glyph's ink with its top left pixel at (left, top),
  // clipped to a picture of width x height pixels.
  template <typename Set>
  static void Blit(int32_t width, int32_t height, Int128 left, Int128 top, const Glyph& glyph,
                   Set&& set) {
    const Clip clip = ClipOf(width, height, left, top, glyph);
    if (clip.empty()) return;
    // A byte of the bitmap at a time, and then its inked pixels from the left.
    for (int32_t row = clip.first_row; row < clip.end_row; ++row) {
      for (int32_t base = clip.first_column & ~7; base < clip.end_column; base += 8) {
        unsigned byte = ClippedByte(glyph, clip, row, base);
        while (byte != 0) {
          const int i = std::countl_zero(static_cast<uint8_t>(byte));
          byte &= ~(0x80u >> i);
          set(clip.x + base + i, clip.y + row);
        }
      }
    }
  }

  // The same on a byte plane whose pixels lie side by side (unturned, or half turned: x_step 1 or
  // -1), every pixel of ink set to `value`: each byte of the bitmap wholly inside the plane sets
  // its eight pixels at once, the ink's to `value` and the others as they were.
  static void BlitRows(BytePlane plane, uint8_t value, Int128 left, Int128 top,
                       const Glyph& glyph) {
    const Clip clip = ClipOf(plane.width, plane.height, left, top, glyph);
    if (clip.empty()) return;
    const uint64_t fill = uint64_t{value} * 0x0101010101010101u;
    const bool forward = plane.x_step == 1;
    const std::array<uint64_t, 256>& masks = forward ? kEightFromLeft : kEightFromRight;
    const auto merge = [fill](uint8_t* at, uint64_t mask) {
      uint64_t pixels;
      std::memcpy(&pixels, at, 8);
      pixels = (pixels & ~mask) | (fill & mask);
      std::memcpy(at, &pixels, 8);
    };
    const int32_t pitch = glyph.pitch;
    if (clip.first_column == 0 && clip.end_column == glyph.width && clip.x >= 0 &&
        clip.x + 8 * int64_t{pitch} <= plane.width) {
      // Every byte of each row wholly inside the plane (the common case): the last byte's columns
      // past the glyph's width masked off.
      const unsigned last = (0xFF00u >> (glyph.width - 8 * (pitch - 1))) & 0xFFu;
      const ptrdiff_t step = forward ? 8 : -8;
      for (int32_t row = clip.first_row; row < clip.end_row; ++row) {
        const uint8_t* bits = glyph.bits.data() + static_cast<size_t>(row) * pitch;
        uint8_t* at = &plane.at(forward ? clip.x : clip.x + 7, clip.y + row);
        for (int32_t k = 0; k < pitch; ++k, at += step) {
          const unsigned byte = k + 1 < pitch ? bits[k] : bits[k] & last;
          if (byte != 0) merge(at, masks[byte]);
        }
      }
      return;
    }
    for (int32_t row = clip.first_row; row < clip.end_row; ++row) {
      const int64_t y = clip.y + row;
      for (int32_t base = clip.first_column & ~7; base < clip.end_column; base += 8) {
        const unsigned byte = ClippedByte(glyph, clip, row, base);
        if (byte == 0) continue;
        const int64_t x = clip.x + base;
        if (x < 0 || x + 8 > plane.width) {
          for (int i = 0; i < 8; ++i) {
            if (byte & (0x80u >> i)) plane.at(x + i, y) = value;
          }
          continue;
        }
        // Columns x to x + 7 from the lowest address: left to right unturned, right to left half
        // turned.
        merge(&plane.at(forward ? x : x + 7, y), masks[byte]);
      }
    }
  }

 public:
  template <typename Set>
  static auto Blitter(int32_t width, int32_t height, Set set) {
    return [=](Int128 left, Int128 top, const Glyph& glyph) {
      Blit(width, height, left, top, glyph, set);
    };
  }

  // The same on a byte plane, every pixel of ink set to `value`.
  static auto PlaneBlitter(BytePlane plane, uint8_t value) {
    return [=](Int128 left, Int128 top, const Glyph& glyph) {
      if (std::endian::native == std::endian::little && (plane.x_step == 1 || plane.x_step == -1)) {
        BlitRows(plane, value, left, top, glyph);
      } else {
        Blit(plane.width, plane.height, left, top, glyph,
             [plane, value](int64_t px, int64_t py) { plane.at(px, py) = value; });
      }
    };
  }

 private:
  std::mutex mutex_;
  const FreeType* ft_ = nullptr;  // once library_ is
  FT_Library library_ = nullptr;
  std::deque<Face> faces_;  // by id; a face stays put as others come
  std::unordered_map<std::string, FontId> names_;
  std::unordered_map<std::string, FT_Face> opened_;  // by "index:path"
  std::unordered_map<FT_Face, int32_t> size_;        // pixel em each face is set to
  std::unordered_map<uint64_t, Glyph> cache_;
  size_t cache_bytes_ = 0;
};

}  // namespace

FontId FontNamed(std::string_view name) {
  return Fonts::Instance().Named(name);
}

FontFile FileOf(FontId font) {
  return Fonts::Instance().File(font);
}

TextExtent DrawText(Raster& raster, int64_t x, int64_t y, std::u16string_view text, float points,
                    bool bold, Colour colour) {
  const auto set = [&raster, colour](int64_t px, int64_t py) { raster.Set(px, py, colour); };
  return Fonts::Instance()
      .Run(x, y, text, points, bold ? kSansBoldFont : kSansFont, Spacing::kAdvances,
           Reach::Picture(raster.width(), raster.height()),
           Fonts::Blitter(raster.width(), raster.height(), set))
      .extent;
}

TextExtent DrawText(BytePlane plane, int64_t x, int64_t y, std::u16string_view text, float points,
                    FontId font, uint8_t value, Spacing spacing) {
  return Fonts::Instance()
      .Run(x, y, text, points, font, spacing, Reach::Picture(plane.width, plane.height),
           Fonts::PlaneBlitter(plane, value))
      .extent;
}

TextExtent DrawText(BytePlane plane, int64_t x, int64_t y, std::u16string_view text, float points,
                    bool bold, uint8_t value, Spacing spacing) {
  return DrawText(plane, x, y, text, points, bold ? kSansBoldFont : kSansFont, value, spacing);
}

TextExtent MeasureText(std::u16string_view text, float points, bool bold) {
  return Fonts::Instance()
      .Run(0, 0, text, points, bold ? kSansBoldFont : kSansFont, Spacing::kAdvances, Reach{},
           [](Int128, Int128, const Glyph&) {})
      .extent;
}

namespace {

// The ink box of a run with every glyph rendered, each handed to each(left, glyph) in order too.
template <typename Each>
TextInk InkOf(std::u16string_view text, float points, FontId font, Spacing spacing, Each&& each) {
  bool any = false;
  Int128 left = 0, top = 0, right = 0, bottom = 0;
  // The glyphs' bitmaps hold all of their ink.
  const auto grow = [&](Int128 glyph_left, Int128 glyph_top, const Glyph& glyph) {
    each(glyph_left, glyph);
    if (glyph.width <= 0 || glyph.rows <= 0) return;
    const Int128 glyph_right = glyph_left + glyph.width;
    const Int128 glyph_bottom = glyph_top + glyph.rows;
    if (!any) {
      left = glyph_left, top = glyph_top, right = glyph_right, bottom = glyph_bottom;
      any = true;
    } else {
      left = std::min(left, glyph_left), top = std::min(top, glyph_top);
      right = std::max(right, glyph_right), bottom = std::max(bottom, glyph_bottom);
    }
  };
  TextInk ink =
      Fonts::Instance().Run(0, 0, text, points, font, spacing, Reach{Reach::Kind::kAll}, grow);
  ink.left = static_cast<int32_t>(left);
  ink.top = static_cast<int32_t>(top);
  ink.right = static_cast<int32_t>(right);
  ink.bottom = static_cast<int32_t>(bottom);
  return ink;
}

}  // namespace

TextInk MeasureInk(std::u16string_view text, float points, FontId font, Spacing spacing) {
  return InkOf(text, points, font, spacing, [](Int128, const Glyph&) {});
}

TextInk SetGlyphs(std::u16string_view text, float points, FontId font, Spacing spacing,
                  std::vector<SetGlyph>& glyphs) {
  glyphs.clear();
  // Every glyph of the run comes, in order: its pen is where its bitmap starts less its bearing.
  TextInk ink = InkOf(text, points, font, spacing, [&glyphs](Int128 left, const Glyph& glyph) {
    glyphs.push_back({glyph.index, 0, static_cast<int64_t>(left - glyph.left)});
  });
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size() && n < glyphs.size();) {
    glyphs[n++].character = NextCodePoint(text, i);
  }
  return ink;
}

TextInk MeasureInk(std::u16string_view text, float points, bool bold, Spacing spacing) {
  return MeasureInk(text, points, bold ? kSansBoldFont : kSansFont, spacing);
}

}  // namespace stripemark::platform
