#include "library/font_subset.h"

#if STRIPEMARK_HAVE_FONTS
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#endif

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <new>
#include <utility>

#include "library/deflater.h"
#include "library/guard.h"
#include "platform/error.h"
#include "platform/font_file.h"
#include "platform/missing.h"

namespace stripemark::library {

#if STRIPEMARK_HAVE_FONTS
namespace {

// The calls made into HarfBuzz, taken from its libraries when the first face is embedded, so
// that a run that embeds none never loads them.
// clang-format off
#define STRIPEMARK_HARFBUZZ_CALLS(X) \
  X(hb_blob_create_from_file_or_fail) \
  X(hb_blob_destroy) \
  X(hb_blob_get_data) \
  X(hb_blob_get_length) \
  X(hb_draw_funcs_create) \
  X(hb_draw_funcs_make_immutable) \
  X(hb_draw_funcs_set_close_path_func) \
  X(hb_draw_funcs_set_cubic_to_func) \
  X(hb_draw_funcs_set_line_to_func) \
  X(hb_draw_funcs_set_move_to_func) \
  X(hb_draw_funcs_set_quadratic_to_func) \
  X(hb_face_create) \
  X(hb_face_destroy) \
  X(hb_face_get_glyph_count) \
  X(hb_face_get_upem) \
  X(hb_face_reference_blob) \
  X(hb_face_reference_table) \
  X(hb_font_create) \
  X(hb_font_destroy) \
  X(hb_font_get_glyph_h_advance) \
  X(hb_font_get_glyph_shape) \
  X(hb_font_get_h_extents) \
  X(hb_font_make_immutable) \
  X(hb_font_set_scale) \
  X(hb_ot_font_set_funcs) \
  X(hb_ot_metrics_get_position) \
  X(hb_ot_name_get_utf8) \
  X(hb_set_add) \
  X(hb_subset_input_create_or_fail) \
  X(hb_subset_input_destroy) \
  X(hb_subset_input_glyph_set) \
  X(hb_subset_input_set) \
  X(hb_subset_input_set_flags) \
  X(hb_subset_plan_create_or_fail) \
  X(hb_subset_plan_destroy) \
  X(hb_subset_plan_execute_or_fail)
// clang-format on

struct HarfBuzz {
#define STRIPEMARK_DECLARE(name) decltype(&::name) name = nullptr;
  STRIPEMARK_HARFBUZZ_CALLS(STRIPEMARK_DECLARE)
#undef STRIPEMARK_DECLARE
};

// HarfBuzz and its subsetter, loaded once; raises "File not found" (53) when they cannot be.
const HarfBuzz& Hb() {
  static const HarfBuzz* const loaded = []() -> const HarfBuzz* {
    if (!platform::LoadSystemLibrary("libharfbuzz.so.0") ||
        !platform::LoadSystemLibrary("libharfbuzz-subset.so.0")) {
      return nullptr;
    }
    auto* hb = new HarfBuzz;  // kept for the life of the process
    bool all = true;
#define STRIPEMARK_TAKE(name)                                                     \
  hb->name = reinterpret_cast<decltype(&::name)>(platform::ProcessSymbol(#name)); \
  all = all && hb->name != nullptr;
    STRIPEMARK_HARFBUZZ_CALLS(STRIPEMARK_TAKE)
#undef STRIPEMARK_TAKE
    if (!all) {
      delete hb;
      return nullptr;
    }
    return hb;
  }();
  if (loaded == nullptr) {
    Fail(platform::err::kFileNotFound, Cause::kUnspecified,
         "HarfBuzz (libharfbuzz.so.0 and libharfbuzz-subset.so.0) cannot be loaded to embed the "
         "label's face");
  }
  return *loaded;
}

}  // namespace

struct EmbeddedFace::Faces {
  Faces() = default;
  Faces(const Faces&) = delete;
  Faces& operator=(const Faces&) = delete;
  ~Faces() {
    Hb().hb_font_destroy(font);
    Hb().hb_face_destroy(face);
  }
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;  // at the face's own scale: font units
};

namespace {

// Subsets kept at most; past it the cache starts again.
constexpr std::size_t kMaxSubsets = 256;

// A big-endian 16-bit signed number of a table.
std::int32_t Signed16(const char* data) {
  const auto value = static_cast<std::uint16_t>((static_cast<unsigned char>(data[0]) << 8) |
                                                static_cast<unsigned char>(data[1]));
  return static_cast<std::int16_t>(value);
}

std::unique_ptr<EmbeddedFace> ReadFace(const platform::FontFile& file) {
  auto faces = std::make_shared<EmbeddedFace::Faces>();
  hb_blob_t* blob = Hb().hb_blob_create_from_file_or_fail(file.path.c_str());
  if (blob == nullptr) Fail(platform::err::kFileNotFound);
  faces->face = Hb().hb_face_create(blob, static_cast<unsigned>(file.index));
  Hb().hb_blob_destroy(blob);
  if (Hb().hb_face_get_glyph_count(faces->face) == 0) Fail(platform::err::kFileNotFound);
  faces->font = Hb().hb_font_create(faces->face);
  Hb().hb_ot_font_set_funcs(faces->font);
  auto face = std::make_unique<EmbeddedFace>();
  face->units_per_em = static_cast<std::int32_t>(Hb().hb_face_get_upem(faces->face));
  Hb().hb_font_set_scale(faces->font, face->units_per_em, face->units_per_em);
  // Read by many threads at once from here on.
  Hb().hb_font_make_immutable(faces->font);

  char name[128];
  unsigned length = sizeof name;
  length = Hb().hb_ot_name_get_utf8(faces->face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID,
                                    &length, name);
  face->postscript_name.clear();
  // A name of a PDF or PostScript font: printable ASCII without delimiters.
  for (unsigned i = 0; i < length && i + 1 < sizeof name; ++i) {
    const char c = name[i];
    if (c > ' ' && c < 127 && std::string_view("()<>[]{}/%#").find(c) == std::string_view::npos) {
      face->postscript_name += c;
    }
  }
  if (face->postscript_name.empty()) face->postscript_name = "Font";

  hb_blob_t* cff = Hb().hb_face_reference_table(faces->face, HB_TAG('C', 'F', 'F', ' '));
  face->cff = Hb().hb_blob_get_length(cff) > 0;
  Hb().hb_blob_destroy(cff);
  hb_blob_t* head = Hb().hb_face_reference_table(faces->face, HB_TAG('h', 'e', 'a', 'd'));
  unsigned head_length = 0;
  const char* head_data = Hb().hb_blob_get_data(head, &head_length);
  if (head_length >= 44) {
    for (int i = 0; i < 4; ++i) face->box[i] = Signed16(head_data + 36 + 2 * i);
  }
  Hb().hb_blob_destroy(head);
  hb_font_extents_t extents{};
  Hb().hb_font_get_h_extents(faces->font, &extents);
  face->ascender = extents.ascender;
  face->descender = extents.descender;
  hb_position_t cap = 0;
  face->cap_height =
      Hb().hb_ot_metrics_get_position(faces->font, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap)
          ? cap
          : extents.ascender;
  face->faces = std::move(faces);
  return face;
}

// The drawing of an outline as PostScript's path operators; quadratic pieces become cubic ones.
struct PathText {
  std::string text;
  float x = 0, y = 0;

  void Number(double value) {
    char buffer[32];
    // Hundredths of a font unit are far below a dot at any size.
    const double rounded = std::round(value * 100) / 100;
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, rounded == 0 ? 0.0 : rounded);
    text.append(buffer, end.ptr);
    text += ' ';
  }
  void Op(std::string_view op) {
    text += op;
    text += '\n';
  }
};

hb_draw_funcs_t* PathFunctions() {
  static hb_draw_funcs_t* const functions = [] {
    hb_draw_funcs_t* f = Hb().hb_draw_funcs_create();
    Hb().hb_draw_funcs_set_move_to_func(
        f,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
          auto& path = *static_cast<PathText*>(data);
          path.Number(x), path.Number(y), path.Op("moveto");
          path.x = x, path.y = y;
        },
        nullptr, nullptr);
    Hb().hb_draw_funcs_set_line_to_func(
        f,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
          auto& path = *static_cast<PathText*>(data);
          path.Number(x), path.Number(y), path.Op("lineto");
          path.x = x, path.y = y;
        },
        nullptr, nullptr);
    Hb().hb_draw_funcs_set_quadratic_to_func(
        f,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y,
           void*) {
          auto& path = *static_cast<PathText*>(data);
          path.Number(path.x + 2.0 / 3.0 * (cx - path.x));
          path.Number(path.y + 2.0 / 3.0 * (cy - path.y));
          path.Number(x + 2.0 / 3.0 * (cx - x));
          path.Number(y + 2.0 / 3.0 * (cy - y));
          path.Number(x), path.Number(y), path.Op("curveto");
          path.x = x, path.y = y;
        },
        nullptr, nullptr);
    Hb().hb_draw_funcs_set_cubic_to_func(
        f,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x,
           float c2y, float x, float y, void*) {
          auto& path = *static_cast<PathText*>(data);
          path.Number(c1x), path.Number(c1y), path.Number(c2x), path.Number(c2y);
          path.Number(x), path.Number(y), path.Op("curveto");
          path.x = x, path.y = y;
        },
        nullptr, nullptr);
    Hb().hb_draw_funcs_set_close_path_func(
        f,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
          static_cast<PathText*>(data)->Op("closepath");
        },
        nullptr, nullptr);
    Hb().hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return functions;
}

// Six capital letters that name a subset, from its glyphs, the same for the same glyphs.
std::string TagOf(std::span<const std::uint32_t> glyphs) {
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (const std::uint32_t glyph : glyphs) {
    for (int shift = 0; shift < 32; shift += 8) {
      hash = (hash ^ ((glyph >> shift) & 0xFFu)) * 1099511628211u;
    }
  }
  std::string tag(6, 'A');
  for (char& c : tag) {
    c = static_cast<char>('A' + hash % 26);
    hash /= 26;
  }
  return tag;
}

std::shared_ptr<const FontSubset> MakeSubset(const EmbeddedFace& face,
                                             std::span<const std::uint32_t> glyphs) {
  hb_subset_input_t* input = Hb().hb_subset_input_create_or_fail();
  if (input == nullptr) Fail(platform::err::kOutOfMemory);
  hb_set_t* set = Hb().hb_subset_input_glyph_set(input);
  for (const std::uint32_t glyph : glyphs) Hb().hb_set_add(set, glyph);
  // What a document's font needs: the outlines and their metrics, no hinting, no layout tables.
  hb_set_t* drop = Hb().hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const hb_tag_t tag :
       {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
        HB_TAG('k', 'e', 'r', 'n'), HB_TAG('n', 'a', 'm', 'e'), HB_TAG('p', 'o', 's', 't'),
        HB_TAG('h', 'd', 'm', 'x'), HB_TAG('V', 'D', 'M', 'X'), HB_TAG('L', 'T', 'S', 'H'),
        HB_TAG('g', 'a', 's', 'p'), HB_TAG('F', 'F', 'T', 'M'), HB_TAG('m', 'e', 'r', 'g'),
        HB_TAG('S', 'T', 'A', 'T'), HB_TAG('m', 'o', 'r', 'x'), HB_TAG('c', 'm', 'a', 'p')}) {
    Hb().hb_set_add(drop, tag);
  }
  Hb().hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
  hb_subset_plan_t* plan = Hb().hb_subset_plan_create_or_fail(face.faces->face, input);
  Hb().hb_subset_input_destroy(input);
  if (plan == nullptr) Fail(platform::err::kOutOfMemory);
  auto subset = std::make_shared<FontSubset>();
  subset->glyphs.assign(glyphs.begin(), glyphs.end());
  hb_face_t* made = Hb().hb_subset_plan_execute_or_fail(plan);
  Hb().hb_subset_plan_destroy(plan);
  if (made == nullptr) Fail(platform::err::kOutOfMemory);
  hb_blob_t* blob = Hb().hb_face_reference_blob(made);
  Hb().hb_face_destroy(made);
  unsigned length = 0;
  const char* data = Hb().hb_blob_get_data(blob, &length);
  try {
    subset->file.assign(data, length);
  } catch (...) {
    Hb().hb_blob_destroy(blob);
    throw;
  }
  Hb().hb_blob_destroy(blob);
  AppendDeflated(subset->file, subset->program);
  subset->name = TagOf(glyphs) + "+" + face.postscript_name;
  return subset;
}

}  // namespace

std::int32_t EmbeddedFace::Advance(std::uint32_t glyph) const {
  return Hb().hb_font_get_glyph_h_advance(faces->font, glyph);
}

std::string EmbeddedFace::Outline(std::uint32_t glyph) const {
  PathText path;
  Hb().hb_font_get_glyph_shape(faces->font, glyph, PathFunctions(), &path);
  return std::move(path.text);
}

const EmbeddedFace& FaceOfFile(const platform::FontFile& file) {
  static std::mutex mutex;
  // Never destroyed: the faces stay usable to the very end.
  static auto* const faces =
      new std::map<std::pair<std::string, int>, std::unique_ptr<EmbeddedFace>>;
  std::lock_guard lock(mutex);
  auto& face = (*faces)[{file.path, file.index}];
  if (face == nullptr) face = ReadFace(file);
  return *face;
}

std::shared_ptr<const FontSubset> SubsetOf(const EmbeddedFace& face,
                                           std::span<const std::uint32_t> glyphs) {
  using Key = std::pair<const EmbeddedFace*, std::vector<std::uint32_t>>;
  static std::mutex mutex;
  static auto* const subsets = new std::map<Key, std::shared_ptr<const FontSubset>>;
  Key key{&face, std::vector<std::uint32_t>(glyphs.begin(), glyphs.end())};
  {
    std::lock_guard lock(mutex);
    if (const auto found = subsets->find(key); found != subsets->end()) return found->second;
  }
  // Made outside the lock: two threads may make the same subset at once, and both are the same.
  std::shared_ptr<const FontSubset> made = MakeSubset(face, glyphs);
  std::lock_guard lock(mutex);
  if (subsets->size() >= kMaxSubsets) subsets->clear();
  return subsets->try_emplace(std::move(key), std::move(made)).first->second;
}

#else
// Without the fonts no label comes this far; these say so all the same.
struct EmbeddedFace::Faces {};

std::int32_t EmbeddedFace::Advance(std::uint32_t) const {
  platform::RaiseMissing(platform::Missing::kFonts);
}

std::string EmbeddedFace::Outline(std::uint32_t) const {
  platform::RaiseMissing(platform::Missing::kFonts);
}

const EmbeddedFace& FaceOfFile(const platform::FontFile&) {
  platform::RaiseMissing(platform::Missing::kFonts);
}

std::shared_ptr<const FontSubset> SubsetOf(const EmbeddedFace&, std::span<const std::uint32_t>) {
  platform::RaiseMissing(platform::Missing::kFonts);
}
#endif

}  // namespace stripemark::library
