// The names of a batch's files.
#include "stripemark/name_pattern.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <numeric>
#include <set>

#include "library/guard.h"
#include "library/messages.h"
#include "platform/error.h"

namespace stripemark {
namespace {

constexpr std::string_view kDigitsPlaceholder = "{digits}";
constexpr std::string_view kShardPlaceholder = "{shard";

// Whether `text` begins with a "{shard" piece: "{shard" then ':', '}' or the pattern's end
// ("{shards}" is text, as "{digit}" is).
bool IsShardPiece(std::string_view text) {
  return text.substr(0, kShardPlaceholder.size()) == kShardPlaceholder &&
         (text.size() == kShardPlaceholder.size() || text[kShardPlaceholder.size()] == ':' ||
          text[kShardPlaceholder.size()] == '}');
}

// N of a "{shard:N}" piece at the start of `text`, and its length in `length`; error 5 for any
// other "{shard" piece.
std::size_t ShardCount(std::string_view text, std::size_t& length) {
  const std::size_t close = text.find('}');
  const std::string_view piece = text.substr(0, close == std::string_view::npos ? 12 : close + 1);
  std::size_t count = 0;
  const char* first = text.data() + kShardPlaceholder.size() + 1;
  const char* last = text.data() + (close == std::string_view::npos ? 0 : close);
  const bool counted = close != std::string_view::npos && text[kShardPlaceholder.size()] == ':' &&
                       first < last && std::from_chars(first, last, count).ptr == last;
  if (!counted || count < static_cast<std::size_t>(kMinShards) ||
      count > static_cast<std::size_t>(kMaxShards)) {
    library::Fail(platform::err::kInvalidCall, Cause::kUnspecified,
                  "the pattern's " + library::Shown(piece) +
                      " is not '{shard:N}' with N, the count of folders, from " +
                      std::to_string(kMinShards) + " to " + std::to_string(kMaxShards));
  }
  length = close + 1;
  return count;
}

// The digits of `value` (0 or more) into `name`, zero-padded to `width`.
void AppendPadded(unsigned long value, std::size_t width, std::string& name) {
  char text[24];  // any long in decimal
  const char* end = std::to_chars(text, text + sizeof text, value).ptr;
  const auto length = static_cast<std::size_t>(end - text);
  if (length < width) name.append(width - length, '0');
  name.append(text, length);
}

// A name with "." and ".." folded away, as far as the name alone tells ("a1/../x.png" is
// "x.png").
std::string Folded(const std::string& name) {
  return std::filesystem::path(name).lexically_normal().string();
}

}  // namespace

NamePattern::NamePattern(std::string_view pattern) {
  std::size_t at = 0;
  while (at < pattern.size()) {
    if (pattern[at] == '~') {
      const std::size_t stop = std::min(pattern.find_first_not_of('~', at), pattern.size());
      pieces_.push_back({Piece::Kind::kNumber, {}, stop - at});
      varies_ = true;
      at = stop;
    } else if (pattern.substr(at, kDigitsPlaceholder.size()) == kDigitsPlaceholder) {
      pieces_.push_back({Piece::Kind::kDigits, {}, 0});
      varies_ = true;
      may_repeat_ = true;
      at += kDigitsPlaceholder.size();
    } else if (IsShardPiece(pattern.substr(at))) {
      std::size_t length = 0;
      pieces_.push_back({Piece::Kind::kShard, {}, ShardCount(pattern.substr(at), length)});
      at += length;
    } else {
      const std::size_t stop = std::min(pattern.find_first_of("~{", at + 1), pattern.size());
      if (!pieces_.empty() && pieces_.back().kind == Piece::Kind::kText) {
        pieces_.back().text += pattern.substr(at, stop - at);
      } else {
        pieces_.push_back({Piece::Kind::kText, std::string(pattern.substr(at, stop - at)), 0});
      }
      at = stop;
    }
  }
  // Judged on the names with "." and ".." folded, so that a '~' or "{digits}" a ".." takes back
  // out ("a~/../x.png") changes nothing, and with the shards held still, which alone name only as
  // many files as they have folders.
  if (varies_) {
    std::string name;
    ExpandWith(1, "1", 0, name);
    const std::string first = Folded(name);
    ExpandWith(2, "2", 0, name);
    varies_ = first != Folded(name);
    ExpandWith(1, "2", 0, name);
    may_repeat_ = may_repeat_ && first != Folded(name);
  }
}

long NamePattern::folders() const {
  const auto folder_of = [this](long number, std::string_view digits, long shard) {
    std::string name;
    ExpandWith(number, digits, shard, name);
    return std::filesystem::path(name).lexically_normal().parent_path().string();
  };
  const std::string first = folder_of(1, "1", 0);
  if (folder_of(2, "2", 0) != first || folder_of(1, "2", 0) != first) return kManyFolders;
  // The shards' folders, told apart one shard value at a time: each piece takes the value modulo
  // its own N, so the least common multiple of the Ns (as far as kMaxShards) shows every folder.
  long cycle = 1;
  for (const Piece& piece : pieces_) {
    if (piece.kind == Piece::Kind::kShard) {
      cycle = std::min(kMaxShards, std::lcm(cycle, static_cast<long>(piece.width)));
    }
  }
  std::set<std::string> seen;
  for (long shard = 0; shard < cycle; ++shard) seen.insert(folder_of(1, "1", shard));
  return static_cast<long>(seen.size());
}

void NamePattern::Expand(long number, std::string_view digits, std::string& name) const {
  ExpandWith(number, digits, number, name);
}

void NamePattern::ExpandWith(long number, std::string_view digits, long shard,
                             std::string& name) const {
  name.clear();
  for (const Piece& piece : pieces_) {
    switch (piece.kind) {
      case Piece::Kind::kText:
        name += piece.text;
        break;
      case Piece::Kind::kDigits:
        name += digits;
        break;
      case Piece::Kind::kNumber: {
        char text[24];  // any long in decimal
        const char* end = std::to_chars(text, text + sizeof text, number).ptr;
        const auto length = static_cast<std::size_t>(end - text);
        if (length < piece.width) name.append(piece.width - length, '0');
        name.append(text, length);
        break;
      }
      case Piece::Kind::kShard: {
        const auto count = static_cast<long>(piece.width);
        const long rest = (shard % count + count) % count;
        AppendPadded(static_cast<unsigned long>(rest), std::to_string(count - 1).size(), name);
        break;
      }
    }
  }
}

std::string NamePattern::Name(long number, std::string_view digits) const {
  std::string name;
  Expand(number, digits, name);
  return name;
}

}  // namespace stripemark
