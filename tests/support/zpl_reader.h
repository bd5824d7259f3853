// A reader of ZPL labels of one graphic field, written here from the ZPL II manual's description
// of ^GF: ASCII hexadecimal, two digits a byte, the first dot in the top bit and 1 printed; repeat
// counts G to Y (1 to 19) and g to z (20 to 400, in steps of 20) before a digit, several adding
// up; ',' fills the rest of the row with zeros, '!' with ones, ':' repeats the row before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stripemark::testing_support {

struct Label {
  int print_width = -1;  // ^PW
  int length = -1;       // ^LL
  int bytes = -1;        // ^GF's b and c
  int field = -1;
  int row_bytes = -1;             // d
  std::vector<std::string> rows;  // each row's hexadecimal digits, unpacked
  std::string comment;            // ^FX
  std::string error;
};

inline int ZplNumber(const std::string& text, size_t& at) {
  size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  const int value = end > at ? std::stoi(text.substr(at, end - at)) : -1;
  at = end;
  return value;
}

// Reads a label of one graphic field.
inline Label ReadZpl(const std::vector<std::uint8_t>& bytes) {
  const std::string zpl(bytes.begin(), bytes.end());
  Label label;
  if (zpl.rfind("^XA", 0) != 0 || zpl.find("^XZ") == std::string::npos) {
    label.error = "not one ^XA ... ^XZ format";
    return label;
  }
  size_t at = zpl.find("^PW");
  if (at != std::string::npos) label.print_width = ZplNumber(zpl, at += 3);
  at = zpl.find("^LL");
  if (at != std::string::npos) label.length = ZplNumber(zpl, at += 3);
  at = zpl.find("^FX");
  if (at != std::string::npos) label.comment = zpl.substr(at + 3, zpl.find('\n', at) - at - 3);
  at = zpl.find("^FO0,0^GFA,");
  if (at == std::string::npos) {
    label.error = "no graphic field at the label's home";
    return label;
  }
  at += 11;
  label.bytes = ZplNumber(zpl, at);
  if (zpl[at++] != ',') label.error = "b";
  label.field = ZplNumber(zpl, at);
  if (zpl[at++] != ',') label.error = "c";
  label.row_bytes = ZplNumber(zpl, at);
  if (zpl[at++] != ',') label.error = "d";
  if (!label.error.empty() || label.row_bytes <= 0) return label;
  const size_t digits = static_cast<size_t>(label.row_bytes) * 2;
  const size_t end = zpl.find('^', at);
  std::string row;
  int count = 0;
  const auto finish_row = [&] {
    label.rows.push_back(row);
    row.clear();
  };
  for (; at < end; ++at) {
    const char c = zpl[at];
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) {
      row.append(static_cast<size_t>(count == 0 ? 1 : count), c);
      count = 0;
      if (row.size() > digits) {
        label.error = "a run past the row's end";
        return label;
      }
    } else if (c >= 'G' && c <= 'Y') {
      count += c - 'G' + 1;
    } else if (c >= 'g' && c <= 'z') {
      count += (c - 'g' + 1) * 20;
    } else if (c == ',' || c == '!') {
      if (count != 0) label.error = "a count before a fill";
      row.append(digits - row.size(), c == ',' ? '0' : 'F');
    } else if (c == ':') {
      if (!row.empty() || label.rows.empty()) {
        label.error = "':' not at the start of a row after one";
        return label;
      }
      row = label.rows.back();
    } else {
      label.error = std::string("a character ZPL does not take: ") + c;
      return label;
    }
    if (row.size() == digits) finish_row();
  }
  if (!row.empty() || count != 0) label.error = "a row left unfinished";
  return label;
}

// Whether the dot at (x, y) of a label read is printed.
inline bool ZplPrinted(const Label& label, int x, int y) {
  const char digit = label.rows[static_cast<size_t>(y)][static_cast<size_t>(x / 4)];
  const int nibble = digit <= '9' ? digit - '0' : digit - 'A' + 10;
  return (nibble >> (3 - x % 4)) & 1;
}

}  // namespace stripemark::testing_support
