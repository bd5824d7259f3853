// CSV records read a byte at a time from a buffer: quoted fields with delimiters, line ends and
// doubled quotes inside, LF or CRLF between records, a byte-order mark skipped.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/guard.h"
#include "platform/text.h"
#include "stripemark/label.h"

namespace stripemark {
namespace {

constexpr std::size_t kReadBytes = 64 * 1024;

[[noreturn]] void FailCsv(long line, const std::string& why) {
  throw Error(ErrorCode::kInvalidCall, Cause::kBadCsv,
              "CSV line " + std::to_string(line) + ": " + why);
}

}  // namespace

struct CsvReader::State {
  std::FILE* in = nullptr;
  char delimiter = ',';
  std::vector<char> buffer = std::vector<char>(kReadBytes);
  std::size_t at = 0, end = 0;
  bool ended = false;
  bool started = false;
  long line = 0;       // the line the last record began on
  long next_line = 1;  // the line the next byte is on
  long records = 0;

  // The next byte, or -1 at the end of the input.
  int Get() {
    if (at == end) {
      if (ended) return -1;
      end = std::fread(buffer.data(), 1, buffer.size(), in);
      at = 0;
      if (end == 0) {
        ended = true;
        if (std::ferror(in) != 0) {
          FailCsv(next_line,
                  std::string("reading failed: ") + std::strerror(errno != 0 ? errno : EIO));
        }
        return -1;
      }
    }
    return static_cast<unsigned char>(buffer[at++]);
  }
  int Peek() {
    const int c = Get();
    if (c >= 0) --at;
    return c;
  }
};

CsvReader::CsvReader(std::FILE* in, char delimiter) : state_(std::make_unique<State>()) {
  state_->in = in;
  state_->delimiter = delimiter;
}
CsvReader::CsvReader(CsvReader&&) noexcept = default;
CsvReader& CsvReader::operator=(CsvReader&&) noexcept = default;
CsvReader::~CsvReader() = default;

long CsvReader::line() const noexcept {
  return state_->line;
}
long CsvReader::records() const noexcept {
  return state_->records;
}

CsvRecord CsvReader::Next(std::vector<std::string>& fields) {
  State& s = *state_;
  if (!s.started) {
    s.started = true;
    // A byte-order mark: skipped when whole; any other start is the data's.
    if (s.Peek() == 0xEF) {
      s.Get();
      if (s.Get() != 0xBB || s.Get() != 0xBF) FailCsv(1, "a broken byte-order mark");
    }
  }
  while (true) {
    fields.clear();
    s.line = s.next_line;
    int c = s.Peek();
    if (c < 0) return CsvRecord::kEnd;
    // A blank line is no record.
    if (c == '\n' || c == '\r') {
      s.Get();
      if (c == '\r' && s.Peek() == '\n') s.Get();
      ++s.next_line;
      continue;
    }
    std::size_t bytes = 0;
    std::string field;
    bool quoted = false;     // the field began with a quote
    bool in_quotes = false;  // inside its quotes
    bool closed = false;     // its closing quote is read
    while (true) {
      c = s.Get();
      if (++bytes > kMaxCsvRecordBytes) {
        FailCsv(s.line, "a record longer than " + std::to_string(kMaxCsvRecordBytes) + " bytes");
      }
      if (in_quotes) {
        if (c < 0) FailCsv(s.line, "a quoted field is not closed");
        if (c == '"') {
          if (s.Peek() == '"') {
            s.Get();
            field += '"';
          } else {
            in_quotes = false;
            closed = true;
          }
          continue;
        }
        if (c == '\n') ++s.next_line;
        field += static_cast<char>(c);
        continue;
      }
      const bool record_end = c < 0 || c == '\n' || c == '\r';
      if (record_end || c == s.delimiter) {
        if (platform::FirstInvalidUtf8(field)) {
          FailCsv(s.line, "field " + std::to_string(fields.size() + 1) + " is not UTF-8");
        }
        fields.push_back(std::move(field));
        field.clear();
        quoted = closed = false;
        if (record_end) {
          if (c == '\r' && s.Peek() == '\n') s.Get();
          if (c >= 0) ++s.next_line;
          ++s.records;
          return CsvRecord::kRecord;
        }
        continue;
      }
      if (closed) {
        FailCsv(s.line,
                "field " + std::to_string(fields.size() + 1) + " has text after its closing quote");
      }
      if (c == '"') {
        if (!field.empty()) {
          FailCsv(s.line, "field " + std::to_string(fields.size() + 1) +
                              " has a quote inside without quotes around the field");
        }
        quoted = in_quotes = true;
        continue;
      }
      (void)quoted;
      field += static_cast<char>(c);
    }
  }
}

}  // namespace stripemark
