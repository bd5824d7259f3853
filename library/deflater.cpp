#include "library/deflater.h"

#if STRIPEMARK_PNG_ISAL
#include <isa-l/igzip_lib.h>
#else
#include <zlib.h>
#endif

#include <cstdint>
#include <memory>
#include <new>

#include "library/guard.h"
#include "platform/error.h"

namespace stripemark::library {
namespace {

// Output room is given this many bytes at a time beyond what the input's size promises.
constexpr std::size_t kSlack = 256;

#if STRIPEMARK_PNG_ISAL
// ISA-L's igzip at its level 1, with the level's working memory kept.
struct Compressor {
  Compressor() : level_buffer(new std::uint8_t[ISAL_DEF_LVL1_DEFAULT]) {}
  isal_zstream stream;
  std::unique_ptr<std::uint8_t[]> level_buffer;
};

void Compress(Compressor& compressor, std::string_view data, std::string& out) {
  isal_zstream& stream = compressor.stream;
  isal_deflate_init(&stream);
  stream.level = 1;
  stream.level_buf = compressor.level_buffer.get();
  stream.level_buf_size = ISAL_DEF_LVL1_DEFAULT;
  stream.gzip_flag = IGZIP_ZLIB;
  stream.flush = NO_FLUSH;
  stream.end_of_stream = 1;
  stream.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<std::uint32_t>(data.size());
  do {
    const std::size_t written = out.size();
    const std::size_t room = std::size_t{stream.avail_in} + stream.avail_in / 8 + kSlack;
    out.resize(written + room);
    stream.next_out = reinterpret_cast<std::uint8_t*>(out.data() + written);
    stream.avail_out = static_cast<std::uint32_t>(room);
    if (isal_deflate(&stream) != COMP_OK) Fail(platform::err::kOutOfMemory);
    out.resize(written + (room - stream.avail_out));
  } while (stream.avail_in > 0 || stream.internal_state.state != ZSTATE_END);
}
#else
// zlib at its level 1, begun once and reset between streams.
struct Compressor {
  Compressor() {
    if (deflateInit(&stream, 1) != Z_OK) throw std::bad_alloc();
  }
  ~Compressor() { deflateEnd(&stream); }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  z_stream stream{};
};

void Compress(Compressor& compressor, std::string_view data, std::string& out) {
  z_stream& stream = compressor.stream;
  deflateReset(&stream);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  int status = Z_OK;
  do {
    const std::size_t written = out.size();
    const std::size_t room = deflateBound(&stream, stream.avail_in) + kSlack;
    out.resize(written + room);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + written);
    stream.avail_out = static_cast<uInt>(room);
    status = deflate(&stream, Z_FINISH);
    if (status == Z_STREAM_ERROR) Fail(platform::err::kOutOfMemory);
    out.resize(written + (room - stream.avail_out));
  } while (status != Z_STREAM_END);
}
#endif

}  // namespace

void AppendDeflated(std::string_view data, std::string& out) {
  // Streams longer than the compressor's counters are not written here: a page's content and a
  // font are far shorter.
  if (data.size() > 0x7FFFFFFFu) Fail(platform::err::kOverflow);
  thread_local Compressor compressor;
  Compress(compressor, data, out);
}

}  // namespace stripemark::library
