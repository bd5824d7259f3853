// Messages for people, shared by the command and the Python module: how a value is shown inside
// a message, and the words for the library's failures. The library's own Error keeps the number
// and the text of the one table ("380: Invalid property value"); these say the same in terms of
// what the caller gave.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "stripemark/stripemark.h"

namespace stripemark::library {

// Bytes of a value that a message shows before it cuts the value short.
inline constexpr std::size_t kShownBytes = 256;

// A value as a message shows it: in single quotes; control bytes (C0, DEL, C1), backslashes and
// bytes that are not valid UTF-8 escaped as \xHH (a backslash as \\), so that nothing in it moves
// the terminal or cuts the message short; and cut short with "..." after `limit` bytes of the
// value (never inside a character).
std::string Shown(std::string_view text, std::size_t limit = kShownBytes);

// "NAME=VALUE is outside LOW to HIGH", the words for an option's value out of its range.
std::string OutOfRange(std::string_view name, std::string_view value, int low, int high);

// What is wrong with `digits`, given the error that Encode or Draw raised for them: "'12a4':
// character 3, 'a', is not a digit 0 to 9", "'' holds no digits: a symbol needs at least one",
// "'123' has an odd number of digits", ... (characters counted from 1).
std::string DescribeDigits(const Error& error, std::string_view digits);

// Encode, its failure in words: Error with Encode's number and DescribeDigits' text, followed for
// an odd count refused by " (refused by " `refusal` ")", the caller's name for that setting.
Symbol EncodeDescribed(std::string_view digits, OddDigits odd, std::string_view refusal);

// What kept the file at `path` from being written, given the save's error: "the folder 'nope'
// does not exist", "permission denied", ...
std::string DescribeWriteFailure(int number, std::string_view path);

}  // namespace stripemark::library
