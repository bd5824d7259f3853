#include "library/messages.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "platform/error.h"
#include "platform/text.h"

namespace stripemark::library {
namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

// The length of the valid UTF-8 sequence that starts with `lead`.
std::size_t SequenceLength(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

}  // namespace

std::string Shown(std::string_view text, std::size_t limit) {
  std::string out = "'";
  std::size_t i = 0;
  // Where the next invalid byte lies, from `i` on.
  std::optional<std::size_t> invalid = platform::FirstInvalidUtf8(text);
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (invalid && *invalid == i) {
      if (i + 1 > limit) break;
      AppendEscaped(out, byte);
      ++i;
      invalid = platform::FirstInvalidUtf8(text.substr(i));
      if (invalid) *invalid += i;
      continue;
    }
    const std::size_t length = SequenceLength(byte);
    if (i + length > limit) break;
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (byte < 0x20 || byte == 0x7F) {
      AppendEscaped(out, byte);
    } else if (c1) {
      AppendEscaped(out, byte);
      AppendEscaped(out, static_cast<unsigned char>(text[i + 1]));
    } else if (byte == '\\') {
      out += "\\\\";
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  if (i < text.size()) out += "...";
  return out + "'";
}

std::string OutOfRange(std::string_view name, std::string_view value, int low, int high) {
  std::string out(name);
  out += '=';
  out += value;
  out += " is outside " + std::to_string(low) + " to " + std::to_string(high);
  return out;
}

std::string DescribeDigits(const Error& error, std::string_view digits) {
  switch (error.number()) {
    case platform::err::kTypeMismatch: {
      // The first character that is not a digit, counted in characters from 1.
      std::size_t position = 1;
      std::size_t i = 0;
      while (i < digits.size() && digits[i] >= '0' && digits[i] <= '9') ++i, ++position;
      if (i == digits.size()) break;
      std::size_t length = 1;
      const std::optional<std::size_t> invalid = platform::FirstInvalidUtf8(digits.substr(i));
      if (!invalid || *invalid != 0) {
        length = std::min(SequenceLength(static_cast<unsigned char>(digits[i])), digits.size() - i);
      }
      return Shown(digits) + ": character " + std::to_string(position) + ", " +
             Shown(digits.substr(i, length)) + ", is not a digit 0 to 9";
    }
    case platform::err::kOverflow:
      return Shown(digits) + " has " + std::to_string(digits.size()) +
             " digits, more than a symbol takes (every string of up to 330 digits fits)";
    case platform::err::kInvalidCall:
      if (digits.empty()) return "'' holds no digits: a symbol needs at least one";
      if (digits.size() % 2 == 1) return Shown(digits) + " has an odd number of digits";
      break;
    default:
      break;
  }
  return Shown(digits) + ": " + error.what();
}

Symbol EncodeDescribed(std::string_view digits, OddDigits odd, std::string_view refusal) {
  try {
    return Encode(digits, odd);
  } catch (const Error& error) {
    std::string described = DescribeDigits(error, digits);
    if (error.number() == platform::err::kInvalidCall && digits.size() % 2 == 1) {
      described += " (refused by ";
      described += refusal;
      described += ')';
    }
    throw Error(error.number(), described);
  }
}

std::string DescribeWriteFailure(int number, std::string_view path) {
  switch (number) {
    case platform::err::kPathNotFound: {
      std::string folder = std::filesystem::path(path).parent_path().string();
      if (folder.empty()) folder = ".";
      return "the folder " + Shown(folder) + " does not exist";
    }
    case platform::err::kPathFileAccessError: {
      struct stat info {};
      const std::string os_path(path);
      if (os_path.empty()) return "the path is empty";
      const bool found = stat(os_path.c_str(), &info) == 0;
      if (found && S_ISDIR(info.st_mode)) return "it is a folder";
      if (!found && errno == ENAMETOOLONG) return "the path or a name in it is too long";
      return "it is not a file that can be written (a device, a pipe or a path too long)";
    }
    case platform::err::kPermissionDenied:
      return "permission denied (the file or its folder may not be written)";
    case platform::err::kDiskFull:
      return "the disk is full";
    case platform::err::kDeviceIoError:
      return "the device failed to write it (an input/output error)";
    default:
      return platform::RuntimeError(number).what();
  }
}

}  // namespace stripemark::library
