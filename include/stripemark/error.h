// Stripemark's failures: the run-time error numbers, the finer causes a number may cover, and the
// Error every call throws, whose text names what is wrong in the caller's terms. Included by
// <stripemark/stripemark.h>.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "stripemark/export.h"

namespace stripemark {

// The run-time error numbers the library raises, from the one table of errors.
enum class ErrorCode : int {
  kInvalidCall = 5,             // "Invalid procedure call or argument": data or a call refused
  kOverflow = 6,                // "Overflow": too much data, an image too large
  kOutOfMemory = 7,             // "Out of memory"
  kTypeMismatch = 13,           // "Type mismatch": digits with a character that is not a digit
  kFileNotFound = 53,           // "File not found": no font for the label
  kDeviceIoError = 57,          // "Device I/O error"
  kDiskFull = 61,               // "Disk full"
  kTooManyFiles = 67,           // "Too many files": the process may open no more files
  kPermissionDenied = 70,       // "Permission denied"
  kPathFileAccessError = 75,    // "Path/File access error": a path that names no file to write
  kPathNotFound = 76,           // "Path not found": the file's folder does not exist
  kInvalidPropertyValue = 380,  // "Invalid property value": an option outside its range
};

// What is wrong, finer than the number where one number covers several things.
enum class Cause {
  kUnspecified,       // no finer cause than the number (an Error made from a number alone)
  kNoData,            // 5: no data at all
  kNotADigit,         // 13: a character of digits that is not a digit 0 to 9
  kNotCarried,        // 5: a character the symbology does not carry
  kNotUtf8,           // 5: text (or a label) that is not UTF-8
  kTooLong,           // 6: more characters than a symbol takes
  kOddCountRefused,   // 5: an odd count of digits, refused by OddDigits::kRefuse
  kGs1Rule,           // 5: GS1 element strings that break a GS1 rule
  kNotASymbol,        // 5: a hand-made Symbol whose widths are no Code 128 symbol
  kUnknownExtension,  // 5: a file name whose extension is of no format
  kNotInFormat,       // 5: a label that a format cannot carry (a control character in SVG)
  kOutOfRange,        // 380: an option's value outside its range (option() names it)
  kTooLarge,          // 6 or 380: an image over the pixel budget, a ZPL field over ZPL's limit,
                      // a symbol larger than its label on a sheet
  kFinished,          // 5: a sheet added to after Finish
  kFolderMissing,     // 76: the file's folder does not exist
  kPermissionDenied,  // 70: the file or its folder may not be written
  kDiskFull,          // 61: no room left on the device
  kIsAFolder,         // 75: the path names a folder
  kNotAFile,          // 75: a device, a pipe, an empty path or a path too long
  kDeviceFailed,      // 57: the device failed to write (an input/output error)
  kNoFont,            // 53: no font for the label
  kOutOfMemory,       // 7
  kTooManyOpen,       // 67: the process (or the system) has as many files open as it may
  kWrongLength,       // 5: a count of characters the symbology does not take (EAN-13's 12 or 13)
  kWrongCheckDigit,   // 5: a check digit given that is not the one the other digits give
  kNotSuppressible,   // 5: a UPC-A that has no UPC-E form
  kNotForSymbology,   // 5: a data kind the symbology does not take (GS1 with EAN-13)
  kDoesNotFit,        // 6: more data than the largest matrix symbol (or the size asked) holds
  kBadLayout,         // 5 or 53: a label layout that cannot be drawn (53: a font or an image
                      // that cannot be found or read)
  kBadRow,            // 5: a row a label cannot be drawn from (text too wide for its box, an
                      // element off the label, digits a GS1 key cannot take)
  kBadCsv,            // 5: CSV input that does not follow the rules of CSV, or is not UTF-8
  kNoLabelStock,      // 53: the label-stock templates (Debian's glabels-data) are not there
  kUnknownStock,      // 5: a label product that is not among them
  kUnusableStock,     // 5: a product whose labels are not rectangles on one grid
};

// A value as the library's messages show it: in single quotes; control bytes, backslashes and
// bytes that are not UTF-8 escaped as \xHH (a backslash as \\), so that nothing in it moves the
// terminal or cuts the message short; cut short with "..." after kShownBytes bytes.
inline constexpr std::size_t kShownBytes = 256;
STRIPEMARK_EXPORT std::string Shown(std::string_view value);

// A failure: its number, its cause and what is wrong in words ("module_width=0 is outside 1 to
// 16", "cannot write 'nope/x.png': the folder 'nope' does not exist", "'12a4': character 3, 'a',
// is not a digit 0 to 9"). The words are the library's own, the same for every caller; a front end
// may spell an option its own way, with option() and value() telling which part of what() names
// it. Copying an Error is cheap: its details are shared.
class STRIPEMARK_EXPORT Error : public std::runtime_error {
 public:
  // An error of `number` with the text given, of no finer cause.
  Error(int number, const std::string& what);
  Error(ErrorCode code, Cause cause, const std::string& what);
  // An option's error: `option` is the library's name of the option ("module_width") and `value`
  // the value as what() shows it ("0"); what() begins with "OPTION=VALUE".
  Error(ErrorCode code, Cause cause, const std::string& what, std::string option,
        std::string value);
  // A file's error: `path` is the path as given (the operating system's bytes).
  static Error OfFile(ErrorCode code, Cause cause, const std::string& what, std::string path);

  int number() const noexcept;
  ErrorCode code() const noexcept;
  Cause cause() const noexcept;
  // The option an option's error names, and its value as shown in what(); empty otherwise.
  const std::string& option() const noexcept;
  const std::string& value() const noexcept;
  // The path a file's error names; empty otherwise.
  const std::string& path() const noexcept;

  // The same error (number, cause, option, value, path) with other words, such as the caller's
  // own spelling of an option or the place of an item in a list.
  Error Reworded(const std::string& what) const;
  // what() with the option named as a caller spells it: "--module-width=0 is outside 1 to 16"
  // for `spelling` "--module-width", the value as the caller wrote it (`text`) in place of the
  // library's when `text` is not empty. what() itself for an error that names no option.
  std::string WhatWithOption(std::string_view spelling, std::string_view text) const;

 private:
  struct Details;
  Error(std::shared_ptr<const Details> details, const std::string& what);
  std::shared_ptr<const Details> details_;
};

}  // namespace stripemark
