// Messages for people, shared by the command and the Python module: how a value is shown inside
// a message, and the words for the library's failures. The library's own Error keeps the number
// and the text of the one table ("380: Invalid property value"); these say the same in terms of
// what the caller gave.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "stripemark/stripemark.h"

namespace stripemark::library {

// How a value is shown in a message: the platform's one routine, shared with the encoder's own
// messages.
using platform::kShownBytes;
using platform::Shown;

// "NAME=VALUE is outside LOW to HIGH", the words for an option's value out of its range.
std::string OutOfRange(std::string_view name, std::string_view value, int low, int high);

// The caller's names for two settings, for the messages that point to them: the odd-count
// policy that refuses ("--odd refuse") and the kind of data that is text ("--text").
struct CallersWords {
  std::string_view refusal;
  std::string_view text;
};

// What is wrong with `data`, given the error that Encode or Draw raised for it drawn as `options`
// say: the library's own words, which name the value, what is wrong and, for a character, its
// place ("'12a4': character 3, 'a', is not a digit 0 to 9"), followed by the caller's setting that
// draws text after a character that is not a digit ("(--text draws text)"), and by the one that
// refused an odd count of digits ("(refused by --odd refuse)").
std::string DescribeData(const Error& error, std::string_view data, const Options& options,
                         const CallersWords& words);

// Encode, its failure in those words: Error with Encode's number and DescribeData's text.
Symbol EncodeDescribed(std::string_view data, const Options& options, const CallersWords& words);

// What kept the file at `path` from being written, given the save's error: "the folder 'nope'
// does not exist", "permission denied", ...
std::string DescribeWriteFailure(int number, std::string_view path);

}  // namespace stripemark::library
