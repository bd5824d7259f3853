// ZPL read back by a reader written from the ZPL II manual's description of ^GF: ASCII
// hexadecimal, two digits a byte, the first dot in the top bit and 1 printed; repeat counts G to Y
// (1 to 19) and g to z (20 to 400, in steps of 20) before a digit, several adding up; ',' fills
// the rest of the row with zeros, '!' with ones, ':' repeats the row before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace stripemark::testing_support {

// The number of digits at `at`, moving past them; -1 for none.
inline int ZplNumber(const std::string& text, std::size_t& at) {
  std::size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  const int value = end > at ? std::stoi(text.substr(at, end - at)) : -1;
  at = end;
  return value;
}

struct GraphicField {
  int bytes = -1;                 // ^GF's b
  int field = -1;                 // c
  int row_bytes = -1;             // d
  std::vector<std::string> rows;  // each row's hexadecimal digits, unpacked
  std::string error;
  std::size_t end = 0;  // where the field's data ends (its '^')
};

// Reads the graphic field that starts at zpl[at] ("^GFA,...").
inline GraphicField ReadGraphicField(const std::string& zpl, std::size_t at) {
  GraphicField field;
  if (zpl.compare(at, 5, "^GFA,") != 0) {
    field.error = "no ^GFA, here";
    return field;
  }
  at += 5;
  field.bytes = ZplNumber(zpl, at);
  if (zpl[at++] != ',') field.error = "b";
  field.field = ZplNumber(zpl, at);
  if (zpl[at++] != ',') field.error = "c";
  field.row_bytes = ZplNumber(zpl, at);
  if (zpl[at++] != ',') field.error = "d";
  if (!field.error.empty() || field.row_bytes <= 0) return field;
  const std::size_t digits = static_cast<std::size_t>(field.row_bytes) * 2;
  const std::size_t end = zpl.find('^', at);
  field.end = end;
  std::string row;
  int count = 0;
  for (; at < end; ++at) {
    const char c = zpl[at];
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) {
      row.append(static_cast<std::size_t>(count == 0 ? 1 : count), c);
      count = 0;
      if (row.size() > digits) {
        field.error = "a run past the row's end";
        return field;
      }
    } else if (c >= 'G' && c <= 'Y') {
      count += c - 'G' + 1;
    } else if (c >= 'g' && c <= 'z') {
      count += (c - 'g' + 1) * 20;
    } else if (c == ',' || c == '!') {
      if (count != 0) field.error = "a count before a fill";
      row.append(digits - row.size(), c == ',' ? '0' : 'F');
    } else if (c == ':') {
      if (!row.empty() || field.rows.empty()) {
        field.error = "':' not at the start of a row after one";
        return field;
      }
      row = field.rows.back();
    } else {
      field.error = std::string("a character ZPL does not take: ") + c;
      return field;
    }
    if (row.size() == digits) {
      field.rows.push_back(row);
      row.clear();
    }
  }
  if (!row.empty() || count != 0) field.error = "a row left unfinished";
  return field;
}

// A whole label of one ^XA ... ^XZ format: its size and its dots, from every graphic field
// placed with ^FOx,y (x must be 0), and the copies ^PQ asks for.
struct ZplLabel {
  int width = -1;   // ^PW
  int length = -1;  // ^LL
  int copies = 1;   // ^PQ
  int fields = 0;
  int largest_field = 0;      // the largest b of its fields
  std::vector<bool> printed;  // width x length dots, rows top first
  std::string error;
  std::size_t end = 0;  // just past its ^XZ
  bool Printed(int x, int y) const {
    return printed[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)];
  }
};

// Reads the label that starts at zpl[at].
inline ZplLabel ReadZplLabel(const std::string& zpl, std::size_t at = 0) {
  ZplLabel label;
  const std::size_t close = zpl.find("^XZ", at);
  if (zpl.compare(at, 3, "^XA") != 0 || close == std::string::npos) {
    label.error = "not one ^XA ... ^XZ format";
    return label;
  }
  label.end = close + 3;
  const std::string body = zpl.substr(at, close - at);
  std::size_t p = body.find("^PW");
  if (p != std::string::npos) label.width = ZplNumber(body, p += 3);
  p = body.find("^LL");
  if (p != std::string::npos) label.length = ZplNumber(body, p += 3);
  p = body.find("^PQ");
  if (p != std::string::npos) label.copies = ZplNumber(body, p += 3);
  if (label.width <= 0 || label.length <= 0) {
    label.error = "no ^PW or ^LL";
    return label;
  }
  label.printed.assign(
      static_cast<std::size_t>(label.width) * static_cast<std::size_t>(label.length), false);
  for (p = body.find("^FO"); p != std::string::npos; p = body.find("^FO", p)) {
    p += 3;
    const int x = ZplNumber(body, p);
    if (body[p++] != ',') label.error = "^FO without its y";
    const int y = ZplNumber(body, p);
    if (x != 0 || y < 0) label.error = "a field not at the label's left edge";
    const GraphicField field = ReadGraphicField(body, p);
    if (!field.error.empty()) label.error = field.error;
    if (!label.error.empty()) return label;
    ++label.fields;
    if (field.bytes > label.largest_field) label.largest_field = field.bytes;
    for (std::size_t r = 0; r < field.rows.size(); ++r) {
      const int row = y + static_cast<int>(r);
      if (row >= label.length) {
        label.error = "a field past the label's length";
        return label;
      }
      for (int dot = 0; dot < field.row_bytes * 8; ++dot) {
        const char digit = field.rows[r][static_cast<std::size_t>(dot / 4)];
        const int nibble = digit <= '9' ? digit - '0' : digit - 'A' + 10;
        if (((nibble >> (3 - dot % 4)) & 1) == 0) continue;
        if (dot >= label.width) {
          label.error = "a dot printed past the label's width";
          return label;
        }
        label.printed[static_cast<std::size_t>(row) * static_cast<std::size_t>(label.width) +
                      static_cast<std::size_t>(dot)] = true;
      }
    }
    p = field.end;
  }
  return label;
}

// A label of one graphic field at its home, as the single symbol's ZPL is: its size, the field's
// counts and rows, and the comment that states the printer's resolution.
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

// Reads a label of one graphic field.
inline Label ReadZpl(const std::vector<std::uint8_t>& bytes) {
  const std::string zpl(bytes.begin(), bytes.end());
  Label label;
  if (zpl.rfind("^XA", 0) != 0 || zpl.find("^XZ") == std::string::npos) {
    label.error = "not one ^XA ... ^XZ format";
    return label;
  }
  std::size_t at = zpl.find("^PW");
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
  GraphicField field = ReadGraphicField(zpl, at + 6);
  label.bytes = field.bytes;
  label.field = field.field;
  label.row_bytes = field.row_bytes;
  label.rows = std::move(field.rows);
  label.error = std::move(field.error);
  return label;
}

// Whether the dot at (x, y) of a label read is printed.
inline bool ZplPrinted(const Label& label, int x, int y) {
  const char digit = label.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x / 4)];
  const int nibble = digit <= '9' ? digit - '0' : digit - 'A' + 10;
  return (nibble >> (3 - x % 4)) & 1;
}

}  // namespace stripemark::testing_support
