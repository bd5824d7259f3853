// The fields of an encoded symbol, behind Symbol's pointer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stripemark/stripemark.h"

namespace stripemark {

struct Symbol::Data {
  std::string data;
  std::string label;
  std::string modules;
  bool gs1 = false;
  bool padded = false;
  Symbology symbology = Symbology::kCode128;
  int module_count = 0;
  // EAN and UPC.
  std::string extended;
  std::string addon;
  std::string addon_modules;
  int addon_gap = 0;
  std::vector<TextPlace> text_places;
  int quiet_left = 0;
  int quiet_right = 0;
  // A matrix symbol: its modules, row by row, 1 dark.
  int matrix_width = 0;
  int matrix_height = 0;
  std::vector<std::uint8_t> matrix;
};

namespace library {

// Makes a Symbol of its fields, and reads them.
struct SymbolAccess {
  using Data = Symbol::Data;
  static Symbol Make(std::unique_ptr<Data> d) noexcept { return Symbol(std::move(d)); }
  static const Data& Of(const Symbol& symbol) noexcept { return *symbol.d_; }
};
using SymbolData = SymbolAccess::Data;

// The width in modules of a string of widths '1' to '4'.
int ModuleCount(const std::string& modules);

}  // namespace library

}  // namespace stripemark
