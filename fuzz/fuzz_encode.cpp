// Fuzzes the control's symbol encoder with any text, the shortest-symbol encoder with any data
// (read back by the reader, through the typed library as text and as GS1, and as a Digital Link
// URI), and the typed library's Draw with any digits and options in every format and turn. Sizes
// are bounded so that one run draws at most a few million pixels.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/encoder.h"
#include "encoding/code128.h"
#include "encoding/code_table.h"
#include "encoding/digital_link.h"
#include "fuzz/fuzz_support.h"
#include "runtime/notifier.h"
#include "stripemark/stripemark.h"

namespace {

using stripemark::fuzz::Check;

// Text for the encoder: mostly digits, so that long valid strings come up, and any other 16-bit
// character now and then.
std::u16string EncoderText(FuzzedDataProvider& input) {
  std::u16string text;
  const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, 400);
  for (std::size_t i = 0; i < length && input.remaining_bytes() > 0; ++i) {
    const uint8_t pick = input.ConsumeIntegral<uint8_t>();
    text +=
        pick < 230 ? static_cast<char16_t>(u'0' + pick % 10) : input.ConsumeIntegral<char16_t>();
  }
  return text;
}

void FuzzEncoder(FuzzedDataProvider& input) {
  static stripemark::encoding::CodeTable table = [] {
    stripemark::encoding::CodeTable filled;
    stripemark::encoding::InitCodeTables(filled);
    return filled;
  }();
  stripemark::platform::RecordingNotifier notifier;
  const std::u16string text = EncoderText(input);
  const std::u16string modules = stripemark::control::GetCodeStringEAN128C(table, text, notifier);
  if (modules.empty()) {
    Check(notifier.notices().size() == 1, "an empty result comes after exactly one report");
    return;
  }
  Check(notifier.notices().empty(), "a symbol comes without a report");
  int total = 0;
  for (const char16_t c : modules) {
    Check(c >= u'1' && c <= u'4', "module widths are 1 to 4");
    total += c - u'0';
  }
  // Start, one character a digit pair, check: six widths and 11 modules each; stop: 7 and 13.
  Check(modules.size() >= 19 && (modules.size() - 7) % 6 == 0, "whole symbol characters");
  const std::size_t characters = (modules.size() - 7) / 6;
  Check(total == static_cast<int>(characters * 11 + 13), "every character 11 modules wide");
  Check(modules.substr(modules.size() - 7) == u"2331112", "the stop pattern ends the symbol");
}

// Any units: the shortest symbol reads back as them; any bytes as text and as GS1: a symbol or
// a refusal with a message, and a symbol reads back, through its module widths, as its data.
void FuzzShortest(FuzzedDataProvider& input) {
  std::vector<stripemark::encoding::Unit> units;
  const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, 60);
  for (std::size_t i = 0; i < length && input.remaining_bytes() > 0; ++i) {
    units.push_back(input.ConsumeIntegralInRange<stripemark::encoding::Unit>(
        0, stripemark::encoding::kLastUnit));
  }
  const std::vector<uint8_t> symbol = stripemark::encoding::ShortestSymbol(units);
  Check(stripemark::encoding::ReadSymbol(symbol) == units, "the shortest symbol reads back");
  Check(stripemark::encoding::SymbolOfModules(stripemark::encoding::ModulesOf(symbol)) == symbol,
        "the module widths read back as the symbol");

  const std::string text = input.ConsumeRandomLengthString(80);
  for (const auto kind : {stripemark::DataKind::kText, stripemark::DataKind::kGs1}) {
    try {
      const stripemark::Symbol made =
          stripemark::Encode(text, stripemark::EncodeOptions().kind(kind));
      const stripemark::Symbol checked(made.modules(), made.label());
      Check(checked.data() == made.data() && checked.gs1() == made.gs1(),
            "a symbol reads back as its data");
    } catch (const stripemark::Error& error) {
      Check(error.number() != 0 && error.what()[0] != '\0', "a refusal has a number and a text");
    }
  }

  // The same bytes as element strings of a Digital Link, under GS1's resolver or a domain of the
  // input's own: a URI or a refusal, never both; a URI begins with its domain, and after it holds
  // only unreserved characters, percent-encodings and the URI's own '/', '?', '&' and '='.
  std::string domain(stripemark::encoding::kGs1Resolver);
  if (input.ConsumeBool()) domain = input.ConsumeRandomLengthString(40);
  const stripemark::encoding::DigitalLink link = stripemark::encoding::ToDigitalLink(text, domain);
  Check(link.uri.empty() != link.error.empty(), "a Digital Link or a refusal, never both");
  if (!link.uri.empty()) {
    const std::string stem = domain.back() == '/' ? domain.substr(0, domain.size() - 1) : domain;
    Check(link.uri.compare(0, stem.size(), stem) == 0, "the URI begins with its domain");
    for (std::size_t i = stem.size(); i < link.uri.size(); ++i) {
      const char c = link.uri[i];
      const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') ||
                         std::string_view("-._~%/?&=").find(c) != std::string_view::npos;
      Check(plain, "the URI's path and query hold nothing left to encode");
    }
  }
}

void FuzzDraw(FuzzedDataProvider& input) {
  std::string digits;
  const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, 30);
  for (std::size_t i = 0; i < length && input.remaining_bytes() > 0; ++i) {
    const uint8_t pick = input.ConsumeIntegral<uint8_t>();
    digits += pick < 240 ? static_cast<char>('0' + pick % 10) : static_cast<char>(pick);
  }
  // Each value from a little outside its range to a little past the bound kept for size.
  stripemark::RenderOptions options;
  options.module_width(input.ConsumeIntegralInRange(stripemark::kMinModuleWidth - 2, 10));
  options.bar_height(input.ConsumeIntegralInRange(stripemark::kMinBarHeight - 2, 300));
  options.human_readable(input.ConsumeBool());
  options.font_size(
      input.ConsumeIntegralInRange(stripemark::kMinFontSize - 2, stripemark::kMaxFontSize + 2));
  options.bold(input.ConsumeBool());
  options.quiet_zone(
      input.ConsumeIntegralInRange(stripemark::kMinQuietZone - 2, stripemark::kMaxQuietZone + 2));
  options.rotation(static_cast<stripemark::Rotation>(input.ConsumeIntegralInRange(0, 3)));
  // With a label, resolutions past a printer's make its em thousands of dots: slow to draw, and
  // no path of their own but the em's limit, which the tests cover.
  options.dpi(input.ConsumeIntegralInRange(
      stripemark::kMinDpi - 2, options.human_readable() ? 2400 : stripemark::kMaxDpi + 2));
  // Sizes on paper and colours, parsed from text as the command and Python take them.
  if (input.ConsumeBool()) {
    std::string why;
    const std::optional<stripemark::Length> size =
        stripemark::ParseLength(input.ConsumeRandomLengthString(12), &why);
    Check(size.has_value() == why.empty(), "a length parses or says why not");
    if (size) options.module_width(*size);
  }
  if (input.ConsumeBool()) {
    std::string why;
    const std::optional<stripemark::Colour> colour =
        stripemark::ParseColour(input.ConsumeRandomLengthString(12), &why);
    Check(colour.has_value() == why.empty(), "a colour parses or says why not");
    if (colour) options.background(*colour);
    options.foreground({input.ConsumeIntegral<uint8_t>(), input.ConsumeIntegral<uint8_t>(),
                        input.ConsumeIntegral<uint8_t>(), input.ConsumeBool()});
    const stripemark::Contrast contrast =
        stripemark::ContrastOf(options.foreground(), options.background());
    Check(stripemark::DescribeContrast(options.foreground(), options.background()).empty() ==
              (contrast == stripemark::Contrast::kGood),
          "a contrast that is not good is described");
  }
  const auto format = static_cast<stripemark::Format>(input.ConsumeIntegralInRange(0, 5));
  std::vector<uint8_t> bytes;
  try {
    bytes = stripemark::Draw(digits, {}, options, format);
  } catch (const stripemark::Error& error) {
    Check(error.number() != 0 && error.what()[0] != '\0', "an error has a number and a text");
    return;
  }
  Check(!bytes.empty(), "a drawing has bytes");
  switch (format) {
    case stripemark::Format::kBmp:
      Check(bytes.size() >= 62 && bytes[0] == 'B' && bytes[1] == 'M', "a BMP file");
      Check((bytes[2] | bytes[3] << 8 | bytes[4] << 16 | uint32_t{bytes[5]} << 24) == bytes.size(),
            "the BMP file's size field is its size");
      break;
    case stripemark::Format::kPng:
      Check(bytes.size() > 8 && bytes[0] == 0x89 && bytes[1] == 'P', "a PNG file");
      break;
    case stripemark::Format::kSvg:
      Check(std::string(bytes.begin(), bytes.end()).find("<svg") != std::string::npos,
            "an SVG file");
      break;
    case stripemark::Format::kPdf:
      Check(std::string(bytes.begin(), bytes.end()).starts_with("%PDF-"), "a PDF file");
      break;
    case stripemark::Format::kEps:
      Check(std::string(bytes.begin(), bytes.end()).starts_with("%!PS-Adobe-3.0 EPSF-3.0\n"),
            "an EPS file");
      break;
    case stripemark::Format::kZpl:
      Check(std::string(bytes.begin(), bytes.end()).starts_with("^XA\n"), "a ZPL label");
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
      FuzzEncoder(input);
      break;
    case 1:
      FuzzShortest(input);
      break;
    default:
      FuzzDraw(input);
      break;
  }
  return 0;
}
