// The options' fields, behind their pointers, and the encoded symbol's.
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "library/symbol_data.h"
#include "stripemark/stripemark.h"

namespace stripemark {

// STRIPEMARK_EXTRA_OPTION_FIELD is defined only by the install test that shows a program built
// against one release keeps working against a library whose options hold one more field.
struct EncodeOptions::Data {
#ifdef STRIPEMARK_EXTRA_OPTION_FIELD
  std::array<char, 40> extra{};
#endif
  DataKind kind = DataKind::kDigits;
  OddDigits odd = OddDigits::kExact;
  Symbology symbology = Symbology::kCode128;
  bool check_character = false;
  bool full_ascii = false;
  bool stars_shown = true;
  QrLevel qr_level = QrLevel::kM;
  int qr_version = kAutoQrVersion;
  int qr_mask = kAutoQrMask;
  DmShape dm_shape = DmShape::kSquare;
  DmSize dm_size = kAutoDmSize;
  bool dmre = false;
};

struct RenderOptions::Data {
#ifdef STRIPEMARK_EXTRA_OPTION_FIELD
  std::array<char, 40> extra{};
#endif
  Length module_width = 2;
  Length bar_height = 50;
  bool human_readable = true;
  int font_size = kAutoFontSize;
  bool bold = false;
  int quiet_zone = kAutoQuietZone;
  Rotation rotation = Rotation::k0;
  int dpi = 0;
  Colour foreground = kBlack;
  Colour background = kWhite;
  double wide_ratio = kAutoWideRatio;
  Bearer bearer = Bearer::kDefault;
  int bearer_width = kAutoBearerWidth;
  bool margin_indicators = false;
};

EncodeOptions::EncodeOptions() : d_(std::make_unique<Data>()) {}
EncodeOptions::EncodeOptions(const EncodeOptions& other) : d_(std::make_unique<Data>(*other.d_)) {}
EncodeOptions::EncodeOptions(EncodeOptions&& other) noexcept = default;
EncodeOptions& EncodeOptions::operator=(const EncodeOptions& other) {
  if (this != &other) d_ = std::make_unique<Data>(*other.d_);
  return *this;
}
EncodeOptions& EncodeOptions::operator=(EncodeOptions&& other) noexcept = default;
EncodeOptions::~EncodeOptions() = default;

// A setter and a getter of the same name for each field.
#define STRIPEMARK_OPTION(Class, Type, name) \
  Class& Class::name(Type value) noexcept {  \
    d_->name = value;                        \
    return *this;                            \
  }                                          \
  Type Class::name() const noexcept {        \
    return d_->name;                         \
  }
STRIPEMARK_OPTION(EncodeOptions, DataKind, kind)
STRIPEMARK_OPTION(EncodeOptions, OddDigits, odd)
STRIPEMARK_OPTION(EncodeOptions, Symbology, symbology)
STRIPEMARK_OPTION(EncodeOptions, bool, check_character)
STRIPEMARK_OPTION(EncodeOptions, bool, full_ascii)
STRIPEMARK_OPTION(EncodeOptions, bool, stars_shown)
STRIPEMARK_OPTION(EncodeOptions, QrLevel, qr_level)
STRIPEMARK_OPTION(EncodeOptions, int, qr_version)
STRIPEMARK_OPTION(EncodeOptions, int, qr_mask)
STRIPEMARK_OPTION(EncodeOptions, DmShape, dm_shape)
STRIPEMARK_OPTION(EncodeOptions, DmSize, dm_size)
STRIPEMARK_OPTION(EncodeOptions, bool, dmre)

RenderOptions::RenderOptions() : d_(std::make_unique<Data>()) {}
RenderOptions::RenderOptions(const RenderOptions& other) : d_(std::make_unique<Data>(*other.d_)) {}
RenderOptions::RenderOptions(RenderOptions&& other) noexcept = default;
RenderOptions& RenderOptions::operator=(const RenderOptions& other) {
  if (this != &other) d_ = std::make_unique<Data>(*other.d_);
  return *this;
}
RenderOptions& RenderOptions::operator=(RenderOptions&& other) noexcept = default;
RenderOptions::~RenderOptions() = default;

#define STRIPEMARK_RENDER_OPTION(Type, name) STRIPEMARK_OPTION(RenderOptions, Type, name)
STRIPEMARK_RENDER_OPTION(Length, module_width)
STRIPEMARK_RENDER_OPTION(Length, bar_height)
STRIPEMARK_RENDER_OPTION(bool, human_readable)
STRIPEMARK_RENDER_OPTION(int, font_size)
STRIPEMARK_RENDER_OPTION(bool, bold)
STRIPEMARK_RENDER_OPTION(int, quiet_zone)
STRIPEMARK_RENDER_OPTION(Rotation, rotation)
STRIPEMARK_RENDER_OPTION(int, dpi)
STRIPEMARK_RENDER_OPTION(Colour, foreground)
STRIPEMARK_RENDER_OPTION(Colour, background)
STRIPEMARK_RENDER_OPTION(double, wide_ratio)
STRIPEMARK_RENDER_OPTION(Bearer, bearer)
STRIPEMARK_RENDER_OPTION(int, bearer_width)
STRIPEMARK_RENDER_OPTION(bool, margin_indicators)
#undef STRIPEMARK_RENDER_OPTION
#undef STRIPEMARK_OPTION

Symbol::Symbol(std::unique_ptr<Data> d) noexcept : d_(std::move(d)) {}
Symbol::Symbol(const Symbol& other) : d_(std::make_unique<Data>(*other.d_)) {}
Symbol::Symbol(Symbol&& other) noexcept = default;
Symbol& Symbol::operator=(const Symbol& other) {
  if (this != &other) d_ = std::make_unique<Data>(*other.d_);
  return *this;
}
Symbol& Symbol::operator=(Symbol&& other) noexcept = default;
Symbol::~Symbol() = default;

const std::string& Symbol::data() const noexcept {
  return d_->data;
}
const std::string& Symbol::label() const noexcept {
  return d_->label;
}
const std::string& Symbol::modules() const noexcept {
  return d_->modules;
}
bool Symbol::gs1() const noexcept {
  return d_->gs1;
}
bool Symbol::padded() const noexcept {
  return d_->padded;
}
Symbology Symbol::symbology() const noexcept {
  return d_->symbology;
}
int Symbol::module_count() const noexcept {
  return d_->module_count;
}
const std::string& Symbol::extended() const noexcept {
  return d_->extended;
}
const std::string& Symbol::addon() const noexcept {
  return d_->addon;
}
const std::string& Symbol::addon_modules() const noexcept {
  return d_->addon_modules;
}
int Symbol::addon_gap() const noexcept {
  return d_->addon_gap;
}
const std::vector<TextPlace>& Symbol::text_places() const noexcept {
  return d_->text_places;
}
int Symbol::quiet_zone_left() const noexcept {
  return d_->quiet_left;
}
int Symbol::quiet_zone_right() const noexcept {
  return d_->quiet_right;
}
int Symbol::matrix_width() const noexcept {
  return d_->matrix_width;
}
int Symbol::matrix_height() const noexcept {
  return d_->matrix_height;
}
bool Symbol::dark(int x, int y) const noexcept {
  if (x < 0 || y < 0 || x >= d_->matrix_width || y >= d_->matrix_height) return false;
  return d_->matrix[static_cast<size_t>(y) * static_cast<size_t>(d_->matrix_width) +
                    static_cast<size_t>(x)] != 0;
}

}  // namespace stripemark
