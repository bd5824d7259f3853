// The image data of a one-bit PNG, compressed as it is drawn: a zlib stream of the rows, each
// after its filter byte, made by a compressor that knows what such rows hold.
//
// A row that repeats the one above is filtered Up, which makes it zeros (a caller that knows the
// row repeats need not even pack it), and a run of such rows becomes repeats of the row before,
// 258 bytes at a time. Every byte is matched against the 32 KiB before it, so that the other rows
// (the bars' first row, the label's rows, a turned symbol's rows) find what they repeat. Each block
// is written in the shorter of deflate's fixed code (made once per process) and a code of its own,
// made from its counts. Nothing is kept from one image to the next, so that an image compresses to
// the same bytes whatever was compressed before it, on its thread or another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace stripemark::bitmap {

class PngRows {
 public:
  // A stream of rows of `row_bytes` packed bytes each (at least 1), exactly `rows` of them (the
  // memory is sized by the image), appended to `out` as it comes: the zlib header at once, the
  // blocks as they fill, the rest at Finish.
  PngRows(std::size_t row_bytes, std::size_t rows, std::vector<std::uint8_t>& out);
  PngRows(const PngRows&) = delete;
  PngRows& operator=(const PngRows&) = delete;

  // Where the next row's packed bits go: row_bytes of them, all written before Take.
  std::uint8_t* Next() { return buffer_.get() + (end_ - base_) + 1; }
  // Takes the row written at Next().
  void Take();
  // Takes a row of the same bits as the one taken before it (not the first), unwritten.
  void TakeRepeat();
  // Ends the stream: the last block, the padding to a whole byte, the checksum of the rows.
  void Finish();

  // One token: a literal byte (distance 0) or a repeat of `length` bytes from `distance` back.
  struct Token {
    std::uint16_t length;
    std::uint16_t distance;
  };

 private:
  void Advance();
  void CodeUpTo(std::uint64_t until);
  void Literal(std::uint8_t byte);
  void Repeat(std::size_t length, std::size_t distance);
  void FlushBlock(bool last);
  // Adds the rows' bytes from summed_ to end_ to the checksum.
  void Checksum();

  std::size_t row_bytes_, stride_;
  std::vector<std::uint8_t>& out_;
  // The stream's bytes from base_ to end_ (the rest unwritten, and never read).
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t buffer_size_;
  std::uint64_t stream_bytes_;        // the rows' bytes in all
  std::vector<std::uint8_t> above_;   // the packed bits of the row above
  std::vector<std::uint16_t> table_;  // the last position of each hash of four bytes
  int table_bits_;
  std::uint64_t base_ = 0, coded_ = 0, end_ = 0, summed_ = 0;  // positions in the stream
  bool have_above_ = false;
  std::size_t last_distance_ = 0;
  std::unique_ptr<Token[]> tokens_;  // the block's tokens so far
  std::size_t token_count_ = 0;
  std::uint32_t literal_counts_[286] = {};
  std::uint32_t distance_counts_[30] = {};
  std::uint64_t extra_bits_ = 0;
  std::uint64_t bits_ = 0;  // bits written but not yet whole bytes of out_, the first lowest
  int bit_count_ = 0;
  std::uint32_t adler_a_ = 1, adler_b_ = 0;
};

}  // namespace stripemark::bitmap
