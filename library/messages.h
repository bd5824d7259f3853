// The library's words for its failures, in one place: an option outside its range, a file that
// cannot be written, a format that is not known. (The words for data a symbol cannot carry are
// made where the data is read, in encode.cpp.) Every front end takes them from the Error thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "stripemark/stripemark.h"

namespace stripemark::library {

// How a value is shown in a message: the platform's one routine, shared with the encoder's own
// messages and the control's script host.
using platform::kShownBytes;
using platform::Shown;

// "NAME=VALUE is outside LOW to HIGH", the words for an option's value out of its range.
std::string OutOfRange(std::string_view name, std::string_view value, int low, int high);

// Throws the option's Error 380 (Cause::kOutOfRange): `what` begins with "NAME=VALUE".
[[noreturn]] void FailOption(std::string_view name, std::string_view value,
                             const std::string& what);
// Throws Error 380 for an option of `value` outside `low` to `high`.
[[noreturn]] void FailOutOfRange(std::string_view name, long long value, int low, int high);

// The Error of a file at `path` that could not be written, given the number the write raised:
// "cannot write 'nope/x.png': the folder 'nope' does not exist", with its cause and path.
Error FileError(int number, std::string_view path);
// Error 76 for the file `path`, whose folder was removed after files were written into it.
Error FolderGone(std::string_view path);

// The Error of a path whose extension is of no format: "'x.gif': its extension is none of .bmp,
// .png, .svg, .pdf, .eps and .zpl (any case)", led by "cannot write " when `writing`.
Error UnknownExtension(std::string_view path, bool writing);

// The words for a drawing over the pixel budget: "the image would be 88040 x 4180 dots,
// 368007200 pixels, more than the 268435456 an image may have: ...", with what to change.
std::string ImageTooLarge(std::int64_t width, std::int64_t height);

// The words for an image too large for one ZPL graphic field: its size in dots, the bytes it
// takes, ZPL's limit in bytes and in dots, and what to change.
std::string ZplFieldTooLarge(int width, int height, std::int64_t field_bytes);

// Error 53 (Cause::kNoLabelStock) of a label-stock folder that is not there or holds no templates,
// naming the package that installs it.
Error LabelStockMissing(std::string_view folder);
// Error 5 (Cause::kUnknownStock) of a product name that is none, with the nearest names.
Error UnknownLabelStock(std::string_view name, const std::vector<std::string>& nearest);
// Error 5 (Cause::kUnusableStock) of a product that cannot be a sheet, and why.
Error UnusableLabelStock(std::string_view name, std::string_view why);

}  // namespace stripemark::library
