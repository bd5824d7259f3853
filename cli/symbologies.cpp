#include "cli/symbologies.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace stripemark::cli {
namespace {

// "a", "a and b", "a, b and c".
std::string Joined(const std::vector<std::string_view>& words, std::string_view last_joint) {
  std::string joined;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) {
      joined += i + 1 == words.size() ? " " + std::string(last_joint) + " " : std::string(", ");
    }
    joined += words[i];
  }
  return joined;
}

}  // namespace

const BarcodeInfo* BarcodeNamed(std::string_view name) {
  return SymbologyNamed(name);
}

std::string BarcodeNames(std::string_view last_joint) {
  std::vector<std::string_view> names;
  for (const BarcodeInfo& barcode : kBarcodes) names.push_back(barcode.name);
  return Joined(names, last_joint);
}

std::string BarcodeList() {
  std::size_t name_width = 0, symbology_width = 0;
  for (const BarcodeInfo& barcode : kBarcodes) {
    name_width = std::max(name_width, barcode.name.size());
    symbology_width = std::max(symbology_width, NameOf(barcode.symbology).size() + 4);
  }
  std::string list;
  for (const BarcodeInfo& barcode : kBarcodes) {
    std::string symbology(NameOf(barcode.symbology));
    if (barcode.gs1)
      symbology = barcode.symbology == Symbology::kCode128 ? "GS1-128" : "GS1 " + symbology;
    std::string line(barcode.name);
    line.resize(name_width + 2, ' ');
    line += symbology;
    line.resize(name_width + 2 + symbology_width + 2, ' ');
    line += barcode.takes;
    if (barcode.name == kDefaultBarcode) line += " (the default)";
    list += line + "\n";
  }
  return list;
}

bool Belongs(const OwnOption& option, const BarcodeInfo& barcode) {
  if (barcode.gs1 && !option.gs1_too) return false;
  return (option.symbologies & SetOf(barcode.symbology)) != 0;
}

const OwnOption& OwnOptionNamed(std::string_view flag) {
  for (const OwnOption& option : kOwnOptions) {
    if (option.flag == flag) return option;
  }
  throw std::logic_error("no such option of one symbology");
}

std::string NotItsOption(const OwnOption& option, const BarcodeInfo& barcode) {
  std::vector<std::string_view> names;
  for (const BarcodeInfo& other : kBarcodes) {
    if (Belongs(option, other)) names.push_back(other.name);
  }
  return std::string(option.flag) + " belongs to " + Joined(names, "and") + ", not " +
         std::string(barcode.name);
}

}  // namespace stripemark::cli
