#include "encoding/code_table.h"

#include <algorithm>

namespace stripemark::encoding {
namespace {

// The symbol character table of Code 128, values 0 to 105, as bar and space widths in modules;
// five values a line, the comment giving the first value of its line.
constexpr std::array<std::u16string_view, kSymbolValueCount> kPatterns{
    u"212222", u"222122", u"222221", u"121223", u"121322",  // 0
    u"131222", u"122213", u"122312", u"132212", u"221213",  // 5
    u"221312", u"231212", u"112232", u"122132", u"122231",  // 10
    u"113222", u"123122", u"123221", u"223211", u"221132",  // 15
    u"221231", u"213212", u"223112", u"312131", u"311222",  // 20
    u"321122", u"321221", u"312212", u"322112", u"322211",  // 25
    u"212123", u"212321", u"232121", u"111323", u"131123",  // 30
    u"131321", u"112313", u"132113", u"132311", u"211313",  // 35
    u"231113", u"231311", u"112133", u"112331", u"132131",  // 40
    u"113123", u"113321", u"133121", u"313121", u"211331",  // 45
    u"231131", u"213113", u"213311", u"213131", u"311123",  // 50
    u"311321", u"331121", u"312113", u"312311", u"332111",  // 55
    u"314111", u"221411", u"431111", u"111224", u"111422",  // 60
    u"121124", u"121421", u"141122", u"141221", u"112214",  // 65
    u"112412", u"122114", u"122411", u"142112", u"142211",  // 70
    u"241211", u"221114", u"413111", u"241112", u"134111",  // 75
    u"111242", u"121142", u"121241", u"114212", u"124112",  // 80
    u"124211", u"411212", u"421112", u"421211", u"212141",  // 85
    u"214121", u"412121", u"111143", u"111341", u"131141",  // 90
    u"114113", u"114311", u"411113", u"411311", u"113141",  // 95
    u"114131", u"311141", u"411131", u"211412", u"211214",  // 100
    u"211232",                                              // 105
};

constexpr bool IsWellFormed(std::u16string_view pattern) {
  if (pattern.size() != kPatternLength) return false;
  int modules = 0;
  for (const char16_t c : pattern) {
    if (c < u'1' || c > u'4') return false;
    modules += c - u'0';
  }
  return modules == kPatternModules;
}

static_assert(std::all_of(kPatterns.begin(), kPatterns.end(), IsWellFormed),
              "every pattern has six widths of 1 to 4 modules adding up to 11");

}  // namespace

std::u16string_view PatternOf(int value) {
  return kPatterns[static_cast<size_t>(value)];
}

void InitCodeTables(CodeTable& table) {
  for (size_t value = 0; value < kPatterns.size(); ++value) {
    std::copy(kPatterns[value].begin(), kPatterns[value].end(), table.entries[value].begin());
  }
}

}  // namespace stripemark::encoding
