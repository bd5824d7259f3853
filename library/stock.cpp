// Label stock by name: the templates of glabels' label-sheet database read into products, and a
// product's sheet.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "library/messages.h"
#include "stripemark/paper.h"
#include "stripemark/stripemark.h"

namespace stripemark {
namespace {

// Names shown at most when a product is not found.
constexpr std::size_t kNearestShown = 3;

// An element's start tag as read: its name and attributes; `end` for a closing tag, `empty` for
// one that closes itself.
struct Tag {
  std::string name;
  std::map<std::string, std::string, std::less<>> attributes;
  bool end = false;
  bool empty = false;

  std::string Get(std::string_view key) const {
    const auto found = attributes.find(key);
    return found == attributes.end() ? std::string() : found->second;
  }
};

// The text with the XML entities a template uses in place (&amp; &lt; &gt; &quot; &apos; and
// numeric ones below 128).
std::string Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '&') {
      out += text[at];
      continue;
    }
    const std::size_t semicolon = text.find(';', at);
    if (semicolon == std::string_view::npos) {
      out += text.substr(at);
      break;
    }
    const std::string_view entity = text.substr(at + 1, semicolon - at - 1);
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    const auto named = std::find_if(std::begin(kNamed), std::end(kNamed),
                                    [&](const auto& known) { return known.first == entity; });
    int code = 0;
    if (named != std::end(kNamed)) {
      out += named->second;
    } else if (entity.size() > 1 && entity[0] == '#' &&
               std::from_chars(entity.data() + 1, entity.data() + entity.size(), code).ec ==
                   std::errc() &&
               code > 0 && code < 128) {
      out += static_cast<char>(code);
    } else {
      out += text.substr(at, semicolon - at + 1);
    }
    at = semicolon;
  }
  return out;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The tags of an XML document in order, skipping text, comments, declarations and processing
// instructions. A tag cut short ends the list.
std::vector<Tag> TagsOf(std::string_view xml) {
  std::vector<Tag> tags;
  std::size_t at = 0;
  while ((at = xml.find('<', at)) != std::string_view::npos) {
    if (xml.substr(at, 4) == "<!--") {
      const std::size_t end = xml.find("-->", at + 4);
      if (end == std::string_view::npos) break;
      at = end + 3;
      continue;
    }
    if (at + 1 < xml.size() && (xml[at + 1] == '?' || xml[at + 1] == '!')) {
      const std::size_t end = xml.find('>', at);
      if (end == std::string_view::npos) break;
      at = end + 1;
      continue;
    }
    Tag tag;
    std::size_t p = at + 1;
    if (p < xml.size() && xml[p] == '/') {
      tag.end = true;
      ++p;
    }
    const std::size_t name_end = xml.find_first_of(" \t\r\n/>", p);
    if (name_end == std::string_view::npos) break;
    tag.name = std::string(xml.substr(p, name_end - p));
    p = name_end;
    bool closed = false;
    while (p < xml.size()) {
      while (p < xml.size() && IsSpace(xml[p])) ++p;
      if (p >= xml.size()) break;
      if (xml[p] == '>') {
        closed = true;
        ++p;
        break;
      }
      if (xml.substr(p, 2) == "/>") {
        tag.empty = closed = true;
        p += 2;
        break;
      }
      const std::size_t equals = xml.find('=', p);
      if (equals == std::string_view::npos) break;
      std::string_view key = xml.substr(p, equals - p);
      while (!key.empty() && IsSpace(key.back())) key.remove_suffix(1);
      p = equals + 1;
      while (p < xml.size() && IsSpace(xml[p])) ++p;
      if (p >= xml.size() || (xml[p] != '"' && xml[p] != '\'')) break;
      const std::size_t close = xml.find(xml[p], p + 1);
      if (close == std::string_view::npos) break;
      tag.attributes[std::string(key)] = Unescaped(xml.substr(p + 1, close - p - 1));
      p = close + 1;
    }
    if (!closed) break;
    tags.push_back(std::move(tag));
    at = p;
  }
  return tags;
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A template's length: a number and a unit, pt (the default), mm, cm, in or pc. Nothing for
// anything else.
std::optional<Length> LengthOf(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() || !std::isfinite(value)) return std::nullopt;
  std::string_view unit = text.substr(static_cast<std::size_t>(end - text.data()));
  while (!unit.empty() && IsSpace(unit.front())) unit.remove_prefix(1);
  if (unit.empty() || unit == "pt") return Length::Inches(value / kPointsPerInch);
  if (unit == "mm") return Length::Millimetres(value);
  if (unit == "cm") return Length::Millimetres(value * 10.0);
  if (unit == "in") return Length::Inches(value);
  if (unit == "pc") return Length::Inches(value * 12.0 / kPointsPerInch);
  return std::nullopt;
}

// Lower case, runs of spaces as one, no spaces at the ends.
std::string Folded(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (IsSpace(c)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Edits (insertions, deletions, substitutions) from one text to another.
std::size_t EditDistance(std::string_view from, std::string_view to) {
  std::vector<std::size_t> row(to.size() + 1);
  for (std::size_t j = 0; j <= to.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (from[i - 1] != to[j - 1])});
      diagonal = above;
    }
  }
  return row[to.size()];
}

struct PaperSizes {
  std::map<std::string, std::pair<Length, Length>, std::less<>> sizes;  // by id and by pwg_size
};

PaperSizes PaperSizesIn(const std::filesystem::path& folder) {
  PaperSizes papers;
  for (const Tag& tag : TagsOf(FileText(folder / "paper-sizes.xml"))) {
    if (tag.end || tag.name != "Paper-size") continue;
    const auto width = LengthOf(tag.Get("width")), height = LengthOf(tag.Get("height"));
    if (!width || !height) continue;
    for (const char* key : {"id", "pwg_size"}) {
      const std::string id = tag.Get(key);
      if (!id.empty()) papers.sizes.emplace(id, std::make_pair(*width, *height));
    }
  }
  return papers;
}

// Reads a template's length attribute into `length`; false, with the reason in stock.why, for one
// that is not there or not a length.
bool Take(const Tag& tag, std::string_view key, Length& length, LabelStock& stock) {
  const auto value = LengthOf(tag.Get(key));
  if (value) {
    length = *value;
    return true;
  }
  if (stock.why.empty()) {
    stock.why = "its template's " + tag.name + " " + std::string(key) + "=" +
                library::Shown(tag.Get(key)) + " is no length";
  }
  return false;
}

int CountOf(const Tag& tag, std::string_view key) {
  const std::string text = tag.Get(key);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The products of one templates file, in order. `equivalents` gathers, for each product named as
// another's equivalent, its place and the other's folded name.
void ReadTemplates(std::string_view xml, const PaperSizes& papers, std::vector<LabelStock>& stocks,
                   std::vector<std::pair<std::size_t, std::string>>& equivalents) {
  LabelStock* stock = nullptr;
  bool in_label = false;
  int layouts = 0;
  const auto finish = [&] {
    if (stock == nullptr) return;
    if (stock->why.empty() && stock->shape.empty()) stock->why = "its template has no label";
    if (stock->why.empty() && layouts != 1) {
      stock->why = layouts == 0 ? "its template has no layout"
                                : "its labels lie on " + std::to_string(layouts) +
                                      " grids, and a sheet here is one grid";
    }
    if (stock->why.empty() && stock->shape != "rectangle") {
      const std::string shape = stock->shape == "cd"        ? "CD and DVD discs"
                                : stock->shape == "ellipse" ? "ellipses"
                                                            : stock->shape;
      stock->why = "its labels are " + shape + ", and a sheet's labels are rectangles";
    }
    stock->usable = stock->why.empty();
    stock = nullptr;
  };
  for (const Tag& tag : TagsOf(xml)) {
    if (tag.name == "Template") {
      if (tag.end) {
        finish();
        continue;
      }
      finish();
      stocks.emplace_back();
      stock = &stocks.back();
      stock->brand = tag.Get("brand");
      stock->part = tag.Get("part");
      stock->description = tag.Get("_description");
      if (stock->description.empty()) stock->description = tag.Get("description");
      in_label = false;
      layouts = 0;
      const std::string equivalent = tag.Get("equiv");
      if (!equivalent.empty()) {
        equivalents.emplace_back(stocks.size() - 1, Folded(stock->brand + " " + equivalent));
        stock->why = "equivalent";  // replaced by the other's
      } else {
        const std::string size = tag.Get("size");
        const auto paper = papers.sizes.find(size);
        if (size == "Other" || size.empty()) {
          Take(tag, "width", stock->page_width, *stock);
          Take(tag, "height", stock->page_height, *stock);
        } else if (paper != papers.sizes.end()) {
          std::tie(stock->page_width, stock->page_height) = paper->second;
        } else {
          stock->why = "its page, " + library::Shown(size) + ", is no paper size of the database";
        }
      }
      if (tag.empty) finish();
      continue;
    }
    if (stock == nullptr || stock->why == "equivalent") continue;
    if (tag.name.rfind("Label-", 0) == 0) {
      if (tag.end) {
        in_label = false;
        continue;
      }
      if (!stock->shape.empty()) {
        ++layouts;  // a second label: as good as a second grid
        continue;
      }
      stock->shape = tag.name.substr(6);
      in_label = !tag.empty;
      if (stock->shape == "rectangle") {
        Take(tag, "width", stock->label_width, *stock);
        Take(tag, "height", stock->label_height, *stock);
      } else if (stock->shape == "round" || stock->shape == "cd") {
        Take(tag, "radius", stock->label_width, *stock);
        stock->label_width = Length(stock->label_width.value() * 2, stock->label_width.unit());
        stock->label_height = stock->label_width;
      } else if (stock->shape == "ellipse") {
        Take(tag, "width", stock->label_width, *stock);
        Take(tag, "height", stock->label_height, *stock);
      }
      continue;
    }
    if (tag.name == "Layout" && in_label && !tag.end) {
      if (++layouts > 1) continue;
      stock->columns = CountOf(tag, "nx");
      stock->rows = CountOf(tag, "ny");
      if ((stock->columns < 1 || stock->rows < 1) && stock->why.empty()) {
        stock->why = "its template's layout has no labels";
      }
      // A length left out is none (a single column needs no step across).
      for (const auto& [key, length] : {std::pair<const char*, Length*>{"x0", &stock->x0},
                                        {"y0", &stock->y0},
                                        {"dx", &stock->dx},
                                        {"dy", &stock->dy}}) {
        if (tag.attributes.count(key) > 0) Take(tag, key, *length, *stock);
      }
    }
  }
  finish();
}

double Points(const Length& length) {
  return PointsOf(length);
}

// Templates give their lengths rounded: labels a little longer than their step (Avery L7161's
// 132.6 pt labels 132.5 pt apart), or the last one a little past the page's edge. Up to this many
// points (1 mm), the labels are taken that much shorter where they are, their corners staying on
// the template's steps; beyond, the product is refused.
constexpr double kRoundingSlack = kPointsPerInch / 25.4;

// "0.35 mm".
std::string MmText(double points) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", points * 25.4 / kPointsPerInch);
  std::string shown = text;
  while (shown.back() == '0') shown.pop_back();
  if (shown.back() == '.') shown.pop_back();
  return shown + " mm";
}

// One direction of a product's sheet in points: the labels' size, the gap between them and the
// margin at the far edge (right or bottom).
struct Axis {
  double label = 0.0;
  double gap = 0.0;
  double far = 0.0;
};

// Why a product's grid cannot be a sheet, thrown by AxisOf and caught within this file.
struct Unfit {
  std::string why;
};

Axis AxisOf(double page, double origin, double label, double step, int count, bool across) {
  const auto refuse = [](const std::string& why) { throw Unfit{why}; };
  if (origin < -1e-6)
    refuse(std::string("its first label begins off its page's ") + (across ? "left" : "top") +
           " edge");
  Axis axis{label, count > 1 ? step - label : 0.0, 0.0};
  if (axis.gap < 0.0) {
    if (-axis.gap > kRoundingSlack) {
      refuse("its labels overlap by " + MmText(-axis.gap) + (across ? " across" : " down"));
    }
    axis.label = step;
    axis.gap = 0.0;
  }
  axis.far = page - origin - count * axis.label - (count - 1) * axis.gap;
  if (axis.far < 0.0) {
    if (-axis.far > kRoundingSlack) {
      refuse("its labels run " + MmText(-axis.far) + " past its page's " +
             (across ? "right" : "bottom") + " edge");
    }
    axis.label += axis.far;
    if (count > 1) axis.gap -= axis.far;
    axis.far = 0.0;
  }
  return axis;
}

// The sheet of a product read as usable; Unfit when its grid cannot be one.
UnevenSheet GridSheetOf(const LabelStock& stock) {
  const Axis across = AxisOf(Points(stock.page_width), Points(stock.x0), Points(stock.label_width),
                             Points(stock.dx), stock.columns, true);
  const Axis down = AxisOf(Points(stock.page_height), Points(stock.y0), Points(stock.label_height),
                           Points(stock.dy), stock.rows, false);
  const auto length = [](double points) { return Length::Inches(points / kPointsPerInch); };
  UnevenSheet uneven;
  Sheet& sheet = uneven.sheet;
  sheet.page_width = stock.page_width;
  sheet.page_height = stock.page_height;
  sheet.columns = stock.columns;
  sheet.rows = stock.rows;
  sheet.label_width = length(across.label);
  sheet.label_height = length(down.label);
  sheet.margin_x = stock.x0;
  sheet.margin_y = stock.y0;
  sheet.gap_x = length(across.gap);
  sheet.gap_y = length(down.gap);
  uneven.margin_right = length(across.far);
  uneven.margin_bottom = length(down.far);
  return uneven;
}

}  // namespace

std::vector<LabelStock> LabelStocks(const std::filesystem::path& folder) {
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    constexpr std::string_view kSuffix = "-templates.xml";
    if (name.size() > kSuffix.size() && name.ends_with(kSuffix)) files.push_back(entry->path());
  }
  if (files.empty()) throw library::LabelStockMissing(folder.string());
  std::sort(files.begin(), files.end());
  const PaperSizes papers = PaperSizesIn(folder);
  std::vector<LabelStock> stocks;
  std::vector<std::pair<std::size_t, std::string>> equivalents;
  for (const auto& file : files) ReadTemplates(FileText(file), papers, stocks, equivalents);
  std::map<std::string, std::size_t, std::less<>> by_name;
  for (std::size_t n = 0; n < stocks.size(); ++n) by_name.emplace(Folded(stocks[n].name()), n);
  for (const auto& [place, other] : equivalents) {
    LabelStock& stock = stocks[place];
    const auto found = by_name.find(other);
    if (found == by_name.end() || stocks[found->second].why == "equivalent") {
      stock.why = "its template names " + library::Shown(other) +
                  " as its equivalent, and there is none such";
      continue;
    }
    const LabelStock& original = stocks[found->second];
    LabelStock copy = original;
    copy.brand = stock.brand;
    copy.part = stock.part;
    if (copy.description.empty()) copy.description = original.description;
    stock = std::move(copy);
  }
  for (LabelStock& stock : stocks) {
    if (!stock.usable) continue;
    try {
      GridSheetOf(stock);
    } catch (const Unfit& unfit) {
      stock.usable = false;
      stock.why = unfit.why;
    }
  }
  return stocks;
}

LabelStock FindLabelStock(std::string_view name, const std::filesystem::path& folder) {
  const std::vector<LabelStock> stocks = LabelStocks(folder);
  const std::string wanted = Folded(name);
  for (const LabelStock& stock : stocks) {
    if (Folded(stock.name()) != wanted) continue;
    if (!stock.usable) throw library::UnusableLabelStock(stock.name(), stock.why);
    return stock;
  }
  // The nearest: by the whole name, or by the part alone (a name given without its brand).
  std::vector<std::pair<std::size_t, std::string>> scored;
  for (const LabelStock& stock : stocks) {
    const std::size_t whole = EditDistance(wanted, Folded(stock.name()));
    const std::size_t part = EditDistance(wanted, Folded(stock.part));
    scored.emplace_back(std::min(whole, part), stock.name());
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> nearest;
  for (std::size_t n = 0; n < scored.size() && nearest.size() < kNearestShown; ++n) {
    nearest.push_back(scored[n].second);
  }
  throw library::UnknownLabelStock(name, nearest);
}

UnevenSheet SheetOf(const LabelStock& stock) {
  if (!stock.usable) throw library::UnusableLabelStock(stock.name(), stock.why);
  try {
    return GridSheetOf(stock);
  } catch (const Unfit& unfit) {
    throw library::UnusableLabelStock(stock.name(), unfit.why);
  }
}

}  // namespace stripemark
