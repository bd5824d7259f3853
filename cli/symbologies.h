// The symbologies as the command names them (`--barcode ean13`), what each takes, and the options
// that belong to some of them only. One table: the help, `--barcode list`, the refusals of an
// option given for another symbology and the tests all read it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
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

// The names of `--barcode`: the library's table.
using BarcodeInfo = SymbologyName;
inline constexpr std::span<const SymbologyName> kBarcodes = kSymbologyNames;
inline constexpr std::string_view kDefaultBarcode = "code128";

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
