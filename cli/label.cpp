#include "cli/label.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/arguments.h"
#include "cli/batch.h"
#include "cli/draw.h"
#include "cli/guard.h"
#include "cli/options.h"
#include "cli/sheet.h"
#include "cli/stop_signals.h"
#include "stripemark/batch.h"
#include "stripemark/formats.h"
#include "stripemark/label.h"
#include "stripemark/name_pattern.h"

namespace stripemark::cli {
namespace {

// Workers that draw the labels of one document (a ZPL or PDF file) by default, at most one per
// core: one thread writes what they draw, so a few keep it busy.
constexpr int kMaxDefaultDrawers = 6;

using Clock = std::chrono::steady_clock;

// Rows drawn at a time into a file of many labels: enough to keep every worker busy.
constexpr std::size_t kRowsABlock = 64;

struct LabelSettings {
  std::string layout;
  std::string csv;  // empty: one label, of no row
  std::string output;
  std::string file_type;
  std::string delimiter = ",";
  int copies = 1;
  long long start = 1;
  long long step = 1;
  std::string date;
  int jobs = 0;
  SheetRequest sheet;           // --sheet and its options: the labels laid out on a PDF label sheet
  std::string zpl = "graphic";  // ZPL as one graphic field, or "native": the printer's commands
};

// A row as the batch writer carries it: the counter, then each value as its length and bytes.
std::string Packed(long long counter, const std::vector<std::string>& values) {
  std::string packed = std::to_string(counter) + '\n';
  for (const std::string& value : values) {
    packed += std::to_string(value.size()) + ':';
    packed += value;
  }
  return packed;
}

void Unpacked(std::string_view packed, long long& counter, std::vector<std::string>& values) {
  values.clear();
  const std::size_t end = packed.find('\n');
  counter = std::stoll(std::string(packed.substr(0, end)));
  for (std::size_t at = end + 1; at < packed.size();) {
    const std::size_t colon = packed.find(':', at);
    const std::size_t length = std::stoul(std::string(packed.substr(at, colon - at)));
    values.emplace_back(packed.substr(colon + 1, length));
    at = colon + 1 + length;
  }
}

// The counter of row `row` (1 for the first): --start and row - 1 steps of --step; false when it
// would not fit a 64-bit number.
bool CounterOf(const LabelSettings& settings, long row, long long& counter) {
  long long steps = 0;
  return !__builtin_mul_overflow(settings.step, static_cast<long long>(row - 1), &steps) &&
         !__builtin_add_overflow(settings.start, steps, &counter);
}

// A row's place in the CSV, for its messages: "row 3 (line 4)".
struct RowPlace {
  long row = 0;
  long line = 0;
};

std::string PlaceOf(const RowPlace& place) {
  if (place.line == 0) return "the label";
  return "row " + std::to_string(place.row) + " (line " + std::to_string(place.line) + ")";
}

// The CSV's rows, one at a time, with the refusal of a row whose fields do not match the header.
class Rows {
 public:
  Rows(std::FILE* in, char delimiter) : reader_(in, delimiter) {}

  // Reads the header: false, with the reason in `why`, when there is none or it is malformed.
  bool Header(std::string& why) {
    try {
      if (reader_.Next(header_) == CsvRecord::kEnd) {
        why = "the CSV has no header row";
        return false;
      }
    } catch (const Error& error) {
      why = error.what();
      return false;
    }
    for (std::size_t i = 0; i < header_.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        if (header_[i] == header_[j]) {
          why = "the CSV's header names the column " + Shown(header_[i]) + " twice";
          return false;
        }
      }
    }
    return true;
  }

  // The next row into `values`, with its place; a refusal's words in `refusal`. False at the end,
  // or at input that is not CSV (then `stopped` holds why).
  bool Next(std::vector<std::string>& values, RowPlace& place, std::string& refusal) {
    refusal.clear();
    try {
      if (reader_.Next(values) == CsvRecord::kEnd) return false;
    } catch (const Error& error) {
      stopped_ = error.what();
      return false;
    }
    place = {reader_.records() - 1, reader_.line()};
    if (values.size() != header_.size()) {
      if (values.size() < header_.size()) {
        refusal = "the column " + Shown(header_[values.size()]) + " is missing (the row has " +
                  std::to_string(values.size()) + " fields, the header " +
                  std::to_string(header_.size()) + ")";
      } else {
        refusal = "the row has " + std::to_string(values.size()) + " fields, more than the " +
                  std::to_string(header_.size()) + " columns of the header";
      }
    }
    return true;
  }

  const std::vector<std::string>& header() const { return header_; }
  const std::string& stopped() const { return stopped_; }

 private:
  CsvReader reader_;
  std::vector<std::string> header_;
  std::string stopped_;
};

// What the run did, and its summary and exit status.
struct Tally {
  long written = 0;
  long skipped = 0;
  Clock::time_point start = Clock::now();

  int Summarize(const std::string& stopped, std::FILE* err) const {
    int status = skipped > 0 ? 1 : 0;
    if (!stopped.empty()) {
      std::fprintf(err, "stripemark: stopped: %s\n", stopped.c_str());
      status = 1;
    }
    const int signal = g_signal.load();
    if (signal != 0) {
      std::fprintf(err, "stripemark: stopped by %s\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
      status = 128 + signal;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::fprintf(err, "stripemark: %ld written, %ld skipped in %.2f s\n", written, skipped,
                 seconds);
    return status;
  }
};

std::string WordsOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return caught.what();
  } catch (...) {
  }
  return "failed";
}

// PNG, BMP or SVG: a file a label, named by the pattern, written by the batch writer.
int RunFiles(const Label& label, Rows* rows, const LabelSettings& settings, Format format,
             const std::tm& today, std::FILE* err) {
  NamePattern pattern(settings.output);
  if (settings.output.find("{digits}") != std::string::npos) {
    std::fprintf(err, "stripemark label: name the files of labels with '~', not '{digits}'\n");
    return 2;
  }
  if (!pattern.varies() && (rows != nullptr || settings.copies > 1)) {
    std::fprintf(err,
                 "stripemark label: the pattern %s names the same file for every label: put '~' "
                 "(a digit of the label's number) into it\n",
                 Shown(settings.output).c_str());
    return 2;
  }
  const std::vector<std::string> no_columns;
  const std::vector<std::string>& header = rows != nullptr ? rows->header() : no_columns;
  if (!pattern.varies()) {
    // One label of no row, into the file named.
    Tally tally;
    try {
      const Bitmap image = label.Draw(LabelData{header, {}, settings.start, today});
      std::vector<std::uint8_t> bytes;
      AppendLabelFile(image, format, bytes);
      SaveBytes(settings.output, bytes);
      ++tally.written;
    } catch (const Error& error) {
      std::fprintf(err, "stripemark: %s\n", error.what());
      ++tally.skipped;
    }
    return tally.Summarize({}, err);
  }
  BatchWriter writer(pattern, [&](std::string_view data, std::vector<std::uint8_t>& out) {
    thread_local std::vector<std::string> values;
    LabelData row{header, {}, 1, today};
    Unpacked(data, row.counter, values);
    row.values = values;
    const Bitmap image = label.Draw(row);
    out.clear();
    AppendLabelFile(image, format, out);
  });
  writer.set_workers(settings.jobs);
  writer.set_stop_flag(&g_stop);
  std::deque<RowPlace> places;
  Tally tally;
  writer.on_report([&](const BatchReport& report) {
    const RowPlace place = places.front();
    places.pop_front();
    if (report.outcome == BatchOutcome::kNotDone) return true;
    if (report.outcome == BatchOutcome::kWritten) {
      ++tally.written;
      return true;
    }
    ++tally.skipped;
    std::string words;
    if (report.outcome == BatchOutcome::kRefused) {
      words = std::string(report.refusal);
    } else if (report.outcome == BatchOutcome::kRepeatedName) {
      words = "writes " + Shown(report.name) + " again, as label " +
              std::to_string(report.earlier) + " does: skipped";
    } else if (report.outcome == BatchOutcome::kBadData) {
      words = WordsOf(report.error);
    } else {
      words = "cannot write " + Shown(report.name) + ": " + WordsOf(report.error);
    }
    std::fprintf(err, "stripemark: %s: %s\n", PlaceOf(place).c_str(), words.c_str());
    return true;
  });
  long number = 0;
  long copy = 0;  // copies of the current row still to hand over
  std::string packed, refusal;
  RowPlace place;
  std::vector<std::string> values;
  bool single_done = false;
  const StopSignals stop_signals;
  const BatchSummary summary = writer.Run([&](BatchItem& item) {
    if (copy == 0) {
      if (rows == nullptr) {
        if (single_done) return false;
        single_done = true;
        values.clear();
        refusal.clear();
        place = {};
        packed = Packed(settings.start, values);
      } else {
        if (!rows->Next(values, place, refusal)) return false;
        long long counter = 0;
        if (!CounterOf(settings, place.row, counter) && refusal.empty()) {
          refusal = "the counter {n} would not fit a 64-bit number";
        }
        packed = Packed(counter, values);
      }
      // A refused row is one report, whatever its copies.
      copy = refusal.empty() ? settings.copies : 1;
    }
    --copy;
    item.number = ++number;
    item.data = packed;
    item.refusal = refusal;
    places.push_back(place);
    return true;
  });
  (void)summary;
  return tally.Summarize(rows != nullptr ? rows->stopped() : std::string(), err);
}

// Threads kept for a whole run, drawing one block of jobs at a time: each takes the next job not
// yet taken, so that a slow label holds up no other.
class DrawingTeam {
 public:
  DrawingTeam(int threads, std::function<void(std::size_t)> work)
      : work_(std::move(work)), size_(static_cast<std::size_t>(threads)), reported_(size_) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Serve(); });
  }
  DrawingTeam(const DrawingTeam&) = delete;
  DrawingTeam& operator=(const DrawingTeam&) = delete;
  ~DrawingTeam() {
    Wait();
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    start_.notify_all();
  }

  // Begins the jobs 0 to count - 1; the one before must have ended (Wait).
  void Start(std::size_t count) {
    {
      const std::lock_guard lock(mutex_);
      count_ = count;
      next_.store(0);
      reported_ = 0;
      ++block_;
    }
    start_.notify_all();
  }

  // Until every thread is done with the block begun.
  void Wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return reported_ == size_; });
  }

 private:
  void Serve() {
    long seen = 0;
    while (true) {
      std::size_t count = 0;
      {
        std::unique_lock lock(mutex_);
        start_.wait(lock, [&] { return stop_ || block_ != seen; });
        if (stop_) return;
        seen = block_;
        count = count_;
      }
      for (std::size_t i = next_.fetch_add(1); i < count; i = next_.fetch_add(1)) work_(i);
      bool last = false;
      {
        const std::lock_guard lock(mutex_);
        last = ++reported_ == size_;
      }
      if (last) done_.notify_one();
    }
  }

  std::function<void(std::size_t)> work_;
  const std::size_t size_;  // threads
  std::mutex mutex_;
  std::condition_variable start_, done_;
  std::size_t count_ = 0;
  std::atomic<std::size_t> next_{0};
  std::size_t reported_;  // threads done with the block
  long block_ = 0;
  bool stop_ = false;
  std::vector<std::jthread> threads_;  // last: joined first
};

// ZPL or PDF: every label into one file (or standard output for ZPL), drawn a block of rows at a
// time by the workers and written in the rows' order.
int RunDocument(const Label& label, Rows* rows, const LabelSettings& settings, Format format,
                const std::tm& today, std::FILE* out, std::FILE* err) {
  const bool to_standard_output = IsStandardOutput(settings.output);
  if (to_standard_output && format == Format::kPdf && isatty(fileno(out)) == 1) {
    std::fprintf(err, "stripemark label: PDF is not written to a terminal: give -o FILE\n");
    return 2;
  }
  const bool on_sheet = !settings.sheet.page.empty();
  UnevenSheet sheet;
  if (on_sheet && !SheetOf(settings.sheet, label.dpi(), sheet, err)) return 2;
  std::optional<LabelFileWriter> writer;
  const LabelFileWriter::Sink sink = [out](std::span<const std::uint8_t> bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
      throw OutputFailed(errno);
    }
  };
  try {
    if (on_sheet && to_standard_output) {
      writer.emplace(sink, sheet, label);
    } else if (on_sheet) {
      writer.emplace(std::filesystem::path(settings.output), sheet, label);
    } else if (to_standard_output) {
      writer.emplace(sink, format);
    } else {
      writer.emplace(std::filesystem::path(settings.output), format);
    }
  } catch (const Error& error) {
    if (!on_sheet || error.cause() != Cause::kTooLarge) throw;
    std::fprintf(err,
                 "stripemark: --sheet %s: %s: give a sheet of larger labels, or a smaller "
                 "label in the layout; nothing is written\n",
                 Shown(settings.sheet.page).c_str(), error.what());
    return 2;
  }
  const int workers =
      settings.jobs > 0
          ? settings.jobs
          : std::max(1, std::min<int>(kMaxDefaultDrawers,
                                      static_cast<int>(std::thread::hardware_concurrency())));
  const std::vector<std::string> no_columns;
  const std::vector<std::string>& header = rows != nullptr ? rows->header() : no_columns;
  struct Job {
    RowPlace place;
    long long counter = 1;
    std::vector<std::string> values;
    std::string refusal;
    std::optional<Bitmap> image;       // a sheet's label
    std::optional<LabelPdfPage> page;  // a label's own page
    std::vector<std::uint8_t> zpl;
    std::exception_ptr error;
  };
  // Two blocks of rows: the workers draw one while this thread writes the one drawn before and
  // reads the rows of the next into it.
  std::vector<Job> drawing(kRowsABlock), drawn(kRowsABlock);
  std::size_t drawing_count = 0, drawn_count = 0;
  Tally tally;
  bool single_done = false;
  // Reads the next rows into `block`: how many.
  const auto fill = [&](std::vector<Job>& block) {
    std::size_t count = 0;
    for (; count < block.size(); ++count) {
      Job& job = block[count];
      job.image.reset();
      job.page.reset();
      job.zpl.clear();
      job.error = nullptr;
      if (rows == nullptr) {
        if (single_done) break;
        single_done = true;
        job.values.clear();
        job.refusal.clear();
        job.place = {};
        job.counter = settings.start;
      } else {
        if (!rows->Next(job.values, job.place, job.refusal)) break;
        if (!CounterOf(settings, job.place.row, job.counter) && job.refusal.empty()) {
          job.refusal = "the counter {n} would not fit a 64-bit number";
        }
      }
    }
    return count;
  };
  const auto write = [&](std::vector<Job>& block, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      Job& job = block[i];
      if (!job.refusal.empty() || job.error) {
        ++tally.skipped;
        const std::string words = job.refusal.empty() ? WordsOf(job.error) : job.refusal;
        std::fprintf(err, "stripemark: %s: %s\n", PlaceOf(job.place).c_str(), words.c_str());
        continue;
      }
      if (format == Format::kZpl) {
        writer->AddBytes(job.zpl);
      } else if (job.image) {
        writer->Add(*job.image, settings.copies);
      } else {
        writer->Add(*job.page, settings.copies);
      }
      ++tally.written;
    }
  };
  DrawingTeam team(workers, [&](std::size_t i) {
    Job& job = drawing[i];
    if (!job.refusal.empty()) return;
    try {
      const LabelData data{header, job.values, job.counter, today};
      if (format == Format::kZpl && settings.zpl == "native") {
        AppendNativeLabelZpl(label, data, settings.copies, job.zpl);
        return;
      }
      Bitmap image = label.Draw(data);
      if (format == Format::kZpl) {
        AppendLabelZpl(image, settings.copies, job.zpl);
      } else if (on_sheet) {
        job.image.emplace(std::move(image));
      } else {
        job.page.emplace(image);
      }
    } catch (...) {
      job.error = std::current_exception();
    }
  });
  const StopSignals stop_signals;
  drawing_count = fill(drawing);
  while (drawing_count > 0 && g_signal.load() == 0) {
    team.Start(drawing_count);
    write(drawn, drawn_count);
    drawn_count = fill(drawn);
    team.Wait();
    drawing.swap(drawn);
    std::swap(drawing_count, drawn_count);
  }
  if (g_signal.load() == 0) write(drawn, drawn_count);
  const std::string stopped = rows != nullptr ? rows->stopped() : std::string();
  if (g_signal.load() != 0 || !stopped.empty() || tally.written == 0) {
    // Nothing partial: a run stopped short, or one without a label, writes no file.
    if (tally.written == 0 && stopped.empty() && g_signal.load() == 0) {
      std::fprintf(err, "stripemark: no label could be drawn: %s not written\n",
                   Shown(settings.output).c_str());
      ++tally.skipped;
    }
    return std::max(1, tally.Summarize(stopped, err));
  }
  try {
    writer->Finish();
  } catch (const Error& error) {
    std::fprintf(err, "stripemark: %s\n", error.what());
    tally.Summarize(stopped, err);
    return 1;
  }
  return tally.Summarize(stopped, err);
}

}  // namespace

int RunLabel(int count, char** arguments, std::FILE* out, std::FILE* err) {
  CLI::App app(
      "Draws whole labels from a layout of text, barcodes, lines, boxes and images (a TOML file), "
      "one for each row of a CSV file, into PNG, BMP or SVG files (one a label, named by a "
      "pattern) or one ZPL or PDF file of them all, the PDF's pages a label each or label sheets "
      "(--sheet).",
      "stripemark label");
  app.set_help_flag("-h,--help", "print this help and exit");
  LabelSettings settings;
  app.add_option("LAYOUT", settings.layout, "the label's layout, a TOML file")
      ->type_name("")
      ->required();
  app.add_option("--csv", settings.csv,
                 "the rows, a CSV file whose first row names the columns ('-': standard input); "
                 "without it, one label of no row")
      ->type_name("FILE");
  app.add_option("-o,--output", settings.output,
                 "the output: a pattern of PNG, BMP or SVG files ('~' a digit of the label's "
                 "number), or a ZPL or PDF file ('-' standard output)")
      ->type_name("FILE")
      ->required();
  app.add_option("--filetype", settings.file_type,
                 "png, bmp, svg, zpl or pdf (default: the output's extension)")
      ->type_name("TYPE");
  app.add_option("--delimiter", settings.delimiter,
                 "the CSV's field delimiter: one character, or 'tab' (default: ',')")
      ->type_name("CHAR");
  app.add_option("--copies", settings.copies, "copies of each label, 1 to 10000 (default: 1)")
      ->type_name("N");
  app.add_option("--start", settings.start, "the counter {n} of the first row (default: 1)")
      ->type_name("N");
  app.add_option("--step", settings.step, "what {n} adds from one row to the next (default: 1)")
      ->type_name("N");
  app.add_option("--date", settings.date, "the date of {today}, YYYY-MM-DD (default: today)")
      ->type_name("DATE");
  app.add_option("-j,--jobs", settings.jobs,
                 "labels drawn at once, 1 to " + std::to_string(kMaxJobs) +
                     " (default: one per core, at most " + std::to_string(kMaxDefaultDrawers) + ")")
      ->type_name("N");
  AddSheetOptions(app, settings.sheet);
  app.add_option(
         "--zpl", settings.zpl,
         "ZPL as 'graphic' (the label's dots, as the other formats show it; the default) or "
         "'native' (the printer's own text, barcode and box commands)")
      ->type_name("HOW");
  std::tm today = Today();
  Format format = Format::kPng;
  char delimiter = ',';
  try {
    if (const std::optional<std::string> wrong = CheckedArguments(app, count, arguments)) {
      throw CLI::ValidationError(*wrong);
    }
    app.parse(count, arguments);
    if (settings.delimiter == "tab" || settings.delimiter == "\\t") settings.delimiter = "\t";
    if (settings.delimiter.size() != 1 || settings.delimiter == "\"" ||
        settings.delimiter == "\n" || settings.delimiter == "\r") {
      throw CLI::ValidationError("--delimiter=" + Shown(settings.delimiter) +
                                 " is not one character other than a quote or a line end");
    }
    delimiter = settings.delimiter[0];
    if (settings.copies < 1 || settings.copies > 10000) {
      throw CLI::ValidationError("--copies=" + std::to_string(settings.copies) +
                                 " is outside 1 to 10000");
    }
    if (settings.jobs < 0 || settings.jobs > kMaxJobs) {
      throw CLI::ValidationError("--jobs=" + std::to_string(settings.jobs) + " is outside 1 to " +
                                 std::to_string(kMaxJobs));
    }
    if (!settings.date.empty()) {
      std::tm given{};
      const char* end = strptime(settings.date.c_str(), "%Y-%m-%d", &given);
      if (end == nullptr || *end != '\0') {
        throw CLI::ValidationError("--date=" + Shown(settings.date) + " is not a date YYYY-MM-DD");
      }
      given.tm_isdst = -1;
      std::mktime(&given);  // fills the day of the week and of the year
      today = given;
    }
    if (!settings.file_type.empty()) {
      const std::string& type = settings.file_type;
      if (type == "png") {
        format = Format::kPng;
      } else if (type == "bmp") {
        format = Format::kBmp;
      } else if (type == "svg") {
        format = Format::kSvg;
      } else if (type == "zpl") {
        format = Format::kZpl;
      } else if (type == "pdf") {
        format = Format::kPdf;
      } else {
        throw CLI::ValidationError("--filetype=" + Shown(type) +
                                   " is none of png, bmp, svg, zpl and pdf");
      }
    } else if (IsStandardOutput(settings.output)) {
      throw CLI::ValidationError("-o - needs --filetype zpl or pdf");
    } else {
      try {
        format = FormatOf(settings.output);
      } catch (const Error& error) {
        throw CLI::ValidationError(error.what());
      }
      if (format != Format::kPng && format != Format::kBmp && format != Format::kSvg &&
          format != Format::kZpl && format != Format::kPdf) {
        throw CLI::ValidationError("labels are written as .png, .bmp, .svg, .zpl or .pdf, not " +
                                   Shown(settings.output));
      }
    }
    const bool one_a_file =
        format == Format::kPng || format == Format::kBmp || format == Format::kSvg;
    if (IsStandardOutput(settings.output) && one_a_file) {
      throw CLI::ValidationError("PNG, BMP and SVG labels are files a label: give a pattern to -o");
    }
    if (settings.zpl != "graphic" && settings.zpl != "native") {
      throw CLI::ValidationError("--zpl=" + Shown(settings.zpl) + " is none of graphic and native");
    }
    if (settings.zpl == "native" && format != Format::kZpl) {
      std::string name(InfoOf(format).name);
      for (char& c : name) c = static_cast<char>(c - 'a' + 'A');
      throw CLI::ValidationError("--zpl native is for ZPL output; the labels here are written as " +
                                 name + " (give -o FILE.zpl or --filetype zpl)");
    }
    CheckSheetOptions(app);
    if (!settings.sheet.page.empty() && format != Format::kPdf) {
      throw CLI::ValidationError("--sheet lays the labels out on the pages of one PDF file: " +
                                 (settings.file_type.empty()
                                      ? "name it .pdf, not " + Shown(settings.output)
                                      : "--filetype " + settings.file_type + " names another"));
    }
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), out);
    return 0;
  } catch (const CLI::ParseError& error) {
    std::fprintf(err, "stripemark label: %s\n", ParseErrorWords(error).c_str());
    return 2;
  }

  std::optional<Label> label;
  try {
    label.emplace(Label::FromFile(settings.layout));
  } catch (const Error& error) {
    std::fprintf(err, "stripemark: %s\n", error.what());
    return 2;
  }
  std::FILE* in = nullptr;
  std::optional<Rows> rows;
  if (!settings.csv.empty()) {
    in = settings.csv == "-" ? stdin : std::fopen(settings.csv.c_str(), "rb");
    if (in == nullptr) {
      std::fprintf(err, "stripemark: cannot read %s: %s\n", Shown(settings.csv).c_str(),
                   std::strerror(errno));
      return 2;
    }
    rows.emplace(in, delimiter);
    std::string why;
    if (!rows->Header(why)) {
      std::fprintf(err, "stripemark: %s: %s\n", Shown(settings.csv).c_str(), why.c_str());
      if (in != stdin) std::fclose(in);
      return 2;
    }
  }
  int status = 2;
  try {
    label->Check(rows ? std::span<const std::string>(rows->header())
                      : std::span<const std::string>());
    Rows* source = rows ? &*rows : nullptr;
    status = format == Format::kPng || format == Format::kBmp || format == Format::kSvg
                 ? RunFiles(*label, source, settings, format, today, err)
                 : RunDocument(*label, source, settings, format, today, out, err);
  } catch (const Error& error) {
    std::fprintf(err, "stripemark: %s\n", error.what());
    status = 2;
  }
  if (in != nullptr && in != stdin) std::fclose(in);
  return status;
}

}  // namespace stripemark::cli
