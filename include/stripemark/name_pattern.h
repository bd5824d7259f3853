// The names of a series of files, one for each item of a batch, made from one pattern.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "stripemark/export.h"

namespace stripemark {

// The folders a "{shard:N}" piece spreads files over, N, inclusive; a "{shard" piece of any other
// form is refused with error 5.
inline constexpr long kMinShards = 1, kMaxShards = 9999;
// What folders() answers for a pattern whose folders change with the item's number or digits.
inline constexpr long kManyFolders = 1L << 20;

// A pattern of file names. Each run of '~' stands for the item's number (the first item is 1),
// zero-padded to the run's length (a longer number takes more digits), "{digits}" for the item's
// digits, and "{shard:N}" for the item's number modulo N (kMinShards to kMaxShards), zero-padded to
// the digits of N - 1, which spreads the items over N folders in turn; everything else is copied
// as it is. "labels/~~~~~.png" names item 1 "labels/00001.png" and item 123456
// "labels/123456.png"; "{digits}.bmp" names the item 0042 "0042.bmp"; "{shard:16}/~~~~~.png" names
// item 1 "01/00001.png" and item 16 "00/00016.png". The pattern is bytes, as the operating
// system's paths are; nothing else is read into it.
class STRIPEMARK_EXPORT NamePattern {
 public:
  // Error 5 for a "{shard" piece that is not "{shard:N}" with N in range.
  explicit NamePattern(std::string_view pattern);

  // True when the names differ from item to item: the pattern holds a '~' or "{digits}" that no
  // ".." after it takes back out ("a~/../x.png" names "x.png" for every item, and does not vary).
  // A "{shard:N}" alone does not make them vary: it names only N files.
  bool varies() const noexcept { return varies_; }
  // True when two items may get the same name: the pattern holds "{digits}" (with '~' alone,
  // every item's name is its own), which no ".." after it takes back out.
  bool may_repeat() const noexcept { return may_repeat_; }
  // The name of item `number` (0 or more), whose digits are `digits`, into `name`, whose capacity
  // is kept.
  void Expand(long number, std::string_view digits, std::string& name) const;
  std::string Name(long number, std::string_view digits) const;
  // How many folders the names reach ("." and ".." folded): 1 for a pattern whose folder never
  // changes, the count of folders its "{shard:N}" pieces give (at most kMaxShards), kManyFolders
  // when a '~' or "{digits}" is in a folder's name.
  long folders() const;

 private:
  struct Piece {
    enum class Kind { kText, kNumber, kDigits, kShard };
    Kind kind;
    std::string text;       // kText
    std::size_t width = 0;  // kNumber: the run's length; kShard: N
  };
  // The name of item `number` with its digits, but each "{shard:N}" piece given `shard` modulo N
  // in place of `number`'s.
  void ExpandWith(long number, std::string_view digits, long shard, std::string& name) const;
  std::vector<Piece> pieces_;
  bool varies_ = false;
  bool may_repeat_ = false;
};

}  // namespace stripemark
