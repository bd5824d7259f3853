// The symbologies as the command names them (`--barcode ean13`), what each takes, and the options
// that belong to some of them only. One table: the help, `--barcode list`, the refusals of an
// option given for another symbology and the tests all read it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "stripemark/stripemark.h"

namespace stripemark::cli {

// A set of the library's symbologies, a bit each.
using SymbologySet = std::uint32_t;
constexpr SymbologySet SetOf(Symbology symbology) {
  return SymbologySet{1} << static_cast<int>(symbology);
}
inline constexpr SymbologySet kAllSymbologies = (SymbologySet{1} << kSymbologyCount) - 1;

// One name of `--barcode`: the library's symbology and whether the data is GS1 element strings.
struct BarcodeInfo {
  std::string_view name;  // "ean13"
  Symbology symbology;
  bool gs1;                  // gs1-128, gs1-qr, gs1-datamatrix: the data is GS1 element strings
  std::string_view takes;    // what the data is, in a few words
  std::string_view example;  // data it draws
};

inline constexpr std::string_view kDefaultBarcode = "code128";

inline constexpr std::array<BarcodeInfo, 13> kBarcodes = {{
    {"code128", Symbology::kCode128, false,
     "digits (any text with --text, GS1 element strings with --gs1)", "0123456789"},
    {"gs1-128", Symbology::kCode128, true, "GS1 element strings, at most 48 characters",
     "(01)09501101530003(17)261231"},
    {"ean13", Symbology::kEan13, false,
     "12 digits (the check digit computed) or 13; an add-on of 2 or 5", "400638133393"},
    {"ean8", Symbology::kEan8, false, "7 digits (the check digit computed) or 8", "9638507"},
    {"upca", Symbology::kUpcA, false,
     "11 digits (the check digit computed) or 12; an add-on of 2 or 5", "03600029145"},
    {"upce", Symbology::kUpcE, false,
     "7 or 8 digits, number system 0 or 1 first, or the UPC-A it suppresses; an add-on", "0425261"},
    {"itf14", Symbology::kItf14, false, "13 digits (the check digit computed) or 14",
     "1540014128876"},
    {"itf", Symbology::kItf, false, "an even count of digits, 2 to 80", "12345678"},
    {"code39", Symbology::kCode39, false,
     "text of 0-9, A-Z, space and - . $ / + % (any ASCII with --full-ascii)", "CODE 39"},
    {"qr", Symbology::kQrCode, false, "any text (UTF-8)", "https://example.com"},
    {"gs1-qr", Symbology::kQrCode, true, "GS1 element strings",
     "(01)09506000134352(10)ABC(17)261231"},
    {"datamatrix", Symbology::kDataMatrix, false, "any text (UTF-8)", "Data Matrix"},
    {"gs1-datamatrix", Symbology::kDataMatrix, true, "GS1 element strings",
     "(01)09506000134352(10)ABC(17)261231"},
}};

// The entry of a name of `--barcode`, or nullptr.
const BarcodeInfo* BarcodeNamed(std::string_view name);
// The names of `--barcode`, "code128, gs1-128, ... or gs1-datamatrix".
std::string BarcodeNames(std::string_view last_joint);
// The lines of `stripemark --barcode list`: each name, the symbology's own name and what it takes.
std::string BarcodeList();

// An option of the drawing command that belongs to some symbologies only.
struct OwnOption {
  std::string_view flag;  // "--ecc"
  SymbologySet symbologies;
  // Whether it belongs to the GS1 names too (gs1-qr with --ecc) or to the others only (the URI of
  // --digital-link is text, so qr and datamatrix).
  bool gs1_too = true;
};

inline constexpr std::array<OwnOption, 18> kOwnOptions = {{
    {"--odd", SetOf(Symbology::kCode128), false},
    {"--addon", SetOf(Symbology::kEan13) | SetOf(Symbology::kUpcA) | SetOf(Symbology::kUpcE)},
    {"--margin-marks", SetOf(Symbology::kEan13) | SetOf(Symbology::kEan8)},
    {"--bearer", SetOf(Symbology::kItf14) | SetOf(Symbology::kItf)},
    {"--bearer-width", SetOf(Symbology::kItf14) | SetOf(Symbology::kItf)},
    {"--ratio", SetOf(Symbology::kItf14) | SetOf(Symbology::kItf) | SetOf(Symbology::kCode39)},
    {"--check", SetOf(Symbology::kCode39)},
    {"--full-ascii", SetOf(Symbology::kCode39)},
    {"--no-stars", SetOf(Symbology::kCode39)},
    {"--ecc", SetOf(Symbology::kQrCode)},
    {"--qr-version", SetOf(Symbology::kQrCode)},
    {"--mask", SetOf(Symbology::kQrCode)},
    {"--dm-shape", SetOf(Symbology::kDataMatrix)},
    {"--dm-size", SetOf(Symbology::kDataMatrix)},
    {"--dmre", SetOf(Symbology::kDataMatrix)},
    {"--digital-link", SetOf(Symbology::kQrCode) | SetOf(Symbology::kDataMatrix), false},
    {"--text",
     SetOf(Symbology::kCode128) | SetOf(Symbology::kCode39) | SetOf(Symbology::kQrCode) |
         SetOf(Symbology::kDataMatrix),
     false},
    {"--gs1",
     SetOf(Symbology::kCode128) | SetOf(Symbology::kQrCode) | SetOf(Symbology::kDataMatrix)},
}};

// True when the option belongs to the barcode.
bool Belongs(const OwnOption& option, const BarcodeInfo& barcode);
// The option's entry; it must be one of the table.
const OwnOption& OwnOptionNamed(std::string_view flag);
// The refusal of an option given for a barcode it does not belong to: "--ecc belongs to qr and
// gs1-qr, not ean13".
std::string NotItsOption(const OwnOption& option, const BarcodeInfo& barcode);

}  // namespace stripemark::cli
