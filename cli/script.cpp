#include "cli/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <unordered_map>

#include "control/pic_box.h"
#include "platform/error.h"
#include "platform/notifier.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace stripemark::cli {

using platform::Ref;
using platform::Variant;
using platform::VarType;

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;

bool IsNameStart(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}
bool IsNameChar(char16_t c) {
  return IsNameStart(c) || (c >= u'0' && c <= u'9');
}
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}
bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// Text of the script as a syntax error quotes it: control characters (a NUL among them) are
// written as \xHH, so that nothing cuts the message short or moves the terminal.
std::string Shown(std::u16string_view text) {
  std::string out;
  for (const char c : platform::ToUtf8(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// A name of the script in single quotes, then what is wrong with it.
std::string NameError(std::u16string_view name, std::string_view problem) {
  std::string out = "'";
  out += Shown(name);
  out += "' ";
  out += problem;
  return out;
}

// True when the token is written as a number, whether or not its value fits: digits with an
// optional point, fraction and exponent (E or D), or &H / &O digits.
bool WrittenAsNumber(std::u16string_view token) {
  size_t i = 0;
  if (i < token.size() && (token[i] == u'+' || token[i] == u'-')) ++i;
  if (token.size() - i >= 2 && token[i] == u'&') {
    const char16_t marker = token[i + 1] | 0x20;
    if (marker != u'h' && marker != u'o') return false;
    if (token.size() - i == 2) return false;
    for (const char16_t c : token.substr(i + 2)) {
      const char16_t lower = c | 0x20;
      const bool digit =
          marker == u'h' ? IsDigit(c) || (lower >= u'a' && lower <= u'f') : c >= u'0' && c <= u'7';
      if (!digit) return false;
    }
    return i == 0;
  }
  size_t digits = 0;
  while (i < token.size() && IsDigit(token[i])) ++i, ++digits;
  if (i < token.size() && token[i] == u'.') {
    ++i;
    while (i < token.size() && IsDigit(token[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i == token.size()) return true;
  if ((token[i] | 0x20) != u'e' && (token[i] | 0x20) != u'd') return false;
  ++i;
  if (i < token.size() && (token[i] == u'+' || token[i] == u'-')) ++i;
  if (i == token.size()) return false;
  while (i < token.size() && IsDigit(token[i])) ++i;
  return i == token.size();
}

// The controls made so far: folded name -> index (Me, index 0, is not among them). The names are
// views into a folded copy of the script's text.
using ControlNames = std::unordered_map<std::u16string_view, uint32_t>;

// Reads one line of the script; positions are offsets into the script's whole text.
class LineParser {
 public:
  LineParser(const std::u16string& text, std::u16string_view folded, size_t start, size_t end,
             const ControlNames& controls)
      : text_(text), folded_(folded), at_(start), end_(end), controls_(controls) {}

  bool AtEnd() {
    SkipBlanks();
    return at_ >= end_;
  }
  bool Take(char16_t c) {
    SkipBlanks();
    if (at_ < end_ && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  Span Name() {
    SkipBlanks();
    const size_t start = at_;
    if (at_ < end_ && IsNameStart(text_[at_])) {
      while (at_ < end_ && IsNameChar(text_[at_])) ++at_;
    }
    return Span{static_cast<uint32_t>(start), static_cast<uint32_t>(at_ - start)};
  }
  bool NextIsDot() const { return at_ < end_ && text_[at_] == u'.'; }

  std::u16string_view View(Span span) const {
    return std::u16string_view(text_).substr(span.offset, span.length);
  }
  std::u16string_view FoldedView(Span span) const {
    return folded_.substr(span.offset, span.length);
  }

  // One argument: a literal or a control's name. Sets `error` when there is none.
  Argument Value(std::string& error) {
    SkipBlanks();
    Argument argument;
    if (at_ >= end_) {
      error = "a value is missing";
      return argument;
    }
    const char16_t c = text_[at_];
    if (c == u',') {
      error = "a value is missing";
    } else if (c == u'"') {
      String(argument, error);
    } else if (c == u'&' || c == u'-' || c == u'+' || c == u'.' || IsDigit(c)) {
      Number(argument, error);
    } else if (IsNameStart(c)) {
      const Span name = Name();
      const std::u16string_view folded = FoldedView(name);
      if (folded == u"true") {
        argument.kind = Argument::Kind::kTrue;
      } else if (folded == u"false") {
        argument.kind = Argument::Kind::kFalse;
      } else if (folded == u"nothing") {
        argument.kind = Argument::Kind::kNothing;
      } else if (folded == u"me") {
        argument.kind = Argument::Kind::kControl;
        argument.control = 0;
      } else if (auto it = controls_.find(folded); it != controls_.end()) {
        argument.kind = Argument::Kind::kControl;
        argument.control = it->second;
      } else {
        error = "unknown name '" + Shown(View(name)) + "'";
      }
    } else {
      error = "unexpected '" + Shown(std::u16string_view(text_).substr(at_, 1)) + "'";
    }
    return argument;
  }

 private:
  void SkipBlanks() {
    while (at_ < end_ && IsBlank(text_[at_])) ++at_;
  }

  void String(Argument& argument, std::string& error) {
    ++at_;  // opening quote
    const size_t start = at_;
    while (true) {
      if (at_ >= end_) {
        error = "unterminated string";
        return;
      }
      if (text_[at_] == u'"') {
        if (at_ + 1 < end_ && text_[at_ + 1] == u'"') {
          at_ += 2;
          continue;
        }
        argument.kind = Argument::Kind::kString;
        argument.text = Span{static_cast<uint32_t>(start), static_cast<uint32_t>(at_ - start)};
        ++at_;
        return;
      }
      ++at_;
    }
  }

  void Number(Argument& argument, std::string& error) {
    const size_t start = at_;
    if (text_[at_] == u'-' || text_[at_] == u'+') ++at_;
    while (at_ < end_ && text_[at_] != u',' && !IsBlank(text_[at_])) ++at_;
    const std::u16string_view token = std::u16string_view(text_).substr(start, at_ - start);
    const std::optional<double> number = platform::ParseNumber(token);
    if (!number) {
      error = (WrittenAsNumber(token) ? "number out of range: '" : "not a number: '") +
              Shown(token) + "'";
      return;
    }
    const bool hexadecimal_or_octal = token.find(u'&') != std::u16string_view::npos;
    const bool integral =
        hexadecimal_or_octal || token.find_first_of(u".eEdD") == std::u16string_view::npos;
    argument.number = *number;
    argument.kind = integral && *number >= -2147483648.0 && *number <= 2147483647.0
                        ? Argument::Kind::kInteger
                        : Argument::Kind::kDouble;
  }

  const std::u16string& text_;
  std::u16string_view folded_;
  size_t at_;
  size_t end_;
  const ControlNames& controls_;
};

// Parses the line text[start, end) into `statement`, its arguments appended to `arguments`.
std::optional<std::string> ParseStatement(LineParser& parser, Statement& statement,
                                          std::vector<Argument>& arguments, ControlNames& controls,
                                          uint32_t& control_count) {
  const Span first = parser.Name();
  if (first.length == 0) return "a member name is expected";
  if (parser.FoldedView(first) == u"dim") {
    const Span name = parser.Name();
    if (name.length == 0 || !parser.AtEnd()) return "Dim takes one name";
    const std::u16string_view folded = parser.FoldedView(name);
    for (const std::u16string_view reserved : {u"me", u"nothing", u"true", u"false", u"dim"}) {
      if (folded == reserved) return NameError(parser.View(name), "is a reserved word");
    }
    if (controls.count(folded)) return NameError(parser.View(name), "is already a control");
    statement.dim = true;
    statement.control = control_count++;
    statement.member = name;
    controls.emplace(folded, statement.control);
    return std::nullopt;
  }
  if (parser.NextIsDot()) {
    parser.Take(u'.');
    const std::u16string_view folded = parser.FoldedView(first);
    if (folded != u"me") {
      const auto it = controls.find(folded);
      if (it == controls.end()) return "unknown control '" + Shown(parser.View(first)) + "'";
      statement.control = it->second;
    }
    statement.written_control = first.offset;
    statement.member = parser.Name();
    if (statement.member.length == 0) return "a member name is expected after '.'";
  } else {
    statement.member = first;
  }
  statement.first_argument = static_cast<uint32_t>(arguments.size());
  std::string error;
  if (parser.Take(u'=')) {
    statement.let = true;
    arguments.push_back(parser.Value(error));
    statement.argument_count = 1;
    if (!error.empty()) return error;
    if (!parser.AtEnd()) return "one value after '='";
    return std::nullopt;
  }
  if (parser.AtEnd()) return std::nullopt;
  do {
    arguments.push_back(parser.Value(error));
    ++statement.argument_count;
    if (!error.empty()) return error;
  } while (parser.Take(u','));
  if (!parser.AtEnd()) return "',' or the end of the line is expected";
  return std::nullopt;
}

// The end of the line that starts at `start`: the next CR or LF, or the end of the text.
size_t LineEnd(std::u16string_view text, size_t start) {
  size_t end = start;
  while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
  return end;
}

// Where the next line starts after a line that ends at `end`: CR LF counts as one line end.
size_t NextLine(std::u16string_view text, size_t end) {
  if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') {
    return end + 2;
  }
  return end + 1;
}

// Parses script.text in place.
void Parse(Script& script) {
  const std::u16string& text = script.text;
  if (text.size() > std::numeric_limits<uint32_t>::max()) {
    script.error = SyntaxError{1, "the script is too long"};
    return;
  }
  const std::u16string folded = platform::FoldedCase(text);

  // Room for every statement and argument there can be, so that the lists never grow by copying:
  // a statement per line with anything on it, an argument per comma and one more per line.
  size_t lines = 0;
  size_t commas = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t end = LineEnd(text, start);
    for (size_t i = start; i < end; ++i) {
      if (!IsBlank(text[i])) {
        ++lines;
        break;
      }
    }
    for (size_t i = start; i < end; ++i) commas += text[i] == u',' ? 1 : 0;
    start = NextLine(text, end);
  }
  script.statements.reserve(lines);
  script.arguments.reserve(lines + commas);

  ControlNames controls;
  uint32_t control_count = 1;
  int line_number = 0;
  size_t start = !text.empty() && text.front() == kByteOrderMark ? 1 : 0;
  while (start < text.size()) {
    size_t end = LineEnd(text, start);
    const size_t next = NextLine(text, end);
    ++line_number;
    size_t first = start;
    while (first < end && IsBlank(text[first])) ++first;
    while (end > first && IsBlank(text[end - 1])) --end;
    start = next;
    if (first == end || text[first] == u'\'' || text[first] == u'#') continue;
    Statement statement;
    statement.line = static_cast<uint32_t>(line_number);
    LineParser parser(text, folded, first, end, controls);
    if (std::optional<std::string> error =
            ParseStatement(parser, statement, script.arguments, controls, control_count)) {
      script.error = SyntaxError{line_number, *error};
      script.statements = {};
      script.arguments = {};
      return;
    }
    script.statements.push_back(statement);
  }
  script.control_count = control_count;
}

// The line (from 1) on which the byte at `offset` lies.
int LineOfByte(std::string_view bytes, size_t offset) {
  int line = 1;
  for (size_t i = 0; i < offset; ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) {
      ++line;
    }
  }
  return line;
}

// A string literal's value: the text between the quotes with doubled quotes undone.
std::u16string StringValue(std::u16string_view raw) {
  std::u16string value;
  value.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    value += raw[i];
    if (raw[i] == u'"') ++i;  // the second of a doubled quote
  }
  return value;
}

// Notices become transcript lines at once.
class TranscriptNotifier final : public platform::Notifier {
 public:
  explicit TranscriptNotifier(std::FILE* out) : out_(out) {}
  int32_t Show(std::u16string_view prompt, int32_t style, std::u16string_view title) override {
    std::fprintf(out_, "msgbox %d %s %s\n", style, Quote(title).c_str(), Quote(prompt).c_str());
    return platform::kAnswerOk;
  }

 private:
  std::FILE* out_;
};

// The whole script at `path` ("-": standard input), or the message that says why it cannot be had.
std::optional<std::string> ReadScript(const char* path, std::string& bytes) {
  const bool standard_input = std::string_view(path) == "-";
  int fd = 0;
  if (!standard_input) {
    do {
      fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::string("cannot read ") + path + ": " + std::strerror(errno);
  }
  struct Closer {
    int fd;
    bool owned;
    ~Closer() {
      if (owned) close(fd);
    }
  } closer{fd, !standard_input};
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    bytes.reserve(std::min<size_t>(static_cast<size_t>(info.st_size), kMaxScriptBytes + 1));
  }
  char buffer[65536];
  while (true) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::string("cannot read ") + path + ": " + std::strerror(errno);
    }
    if (count == 0) return std::nullopt;
    if (bytes.size() + static_cast<size_t>(count) > kMaxScriptBytes) {
      return std::string(path) + ": a script may have at most 64 MiB (" +
             std::to_string(kMaxScriptBytes) + " bytes)";
    }
    bytes.append(buffer, static_cast<size_t>(count));
  }
}

}  // namespace

std::u16string Script::Written(const Statement& statement) const {
  std::u16string written;
  if (statement.written_control != Statement::kNone) {
    // The control's name runs up to the dot that follows it at once.
    const size_t dot = text.find(u'.', statement.written_control);
    written = std::u16string_view(text).substr(statement.written_control,
                                               dot - statement.written_control);
    written += u'.';
  }
  written += View(statement.member);
  return written;
}

std::string Quote(std::u16string_view text) {
  std::string out = "\"";
  for (const char c : platform::ToUtf8(text)) {
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

std::string FormatValue(const Variant& value) {
  switch (value.type()) {
    case VarType::kEmpty:
      return "Empty";
    case VarType::kBoolean:
      return value.get<platform::Boolean>().value == platform::kFalse ? "False" : "True";
    case VarType::kString:
      return Quote(value.get<std::u16string>());
    case VarType::kObject:
      return value.is_nothing() ? "Nothing" : "Object";
    default:
      return platform::ToUtf8(platform::ToString(value));
  }
}

Script ParseScript(std::u16string_view text) {
  Script script;
  script.text = text;
  Parse(script);
  return script;
}

Script ParseScriptText(std::string_view bytes) {
  Script script;
  if (const std::optional<size_t> bad = platform::FirstInvalidUtf8(bytes)) {
    script.error = SyntaxError{LineOfByte(bytes, *bad), "the text is not valid UTF-8"};
    return script;
  }
  script.text = platform::FromUtf8(bytes);
  Parse(script);
  return script;
}

void RunScript(const Script& script, std::FILE* out) {
  const auto notifier = std::make_shared<TranscriptNotifier>(out);
  std::vector<Ref<control::PicBox>> controls(script.control_count);
  controls[0] = platform::MakeRef<control::PicBox>(notifier);
  std::vector<Variant> arguments;
  for (const Statement& statement : script.statements) {
    if (statement.dim) {
      controls[statement.control] = platform::MakeRef<control::PicBox>(notifier);
      continue;
    }
    arguments.clear();
    for (uint32_t i = 0; i < statement.argument_count; ++i) {
      const Argument& argument = script.arguments[statement.first_argument + i];
      switch (argument.kind) {
        case Argument::Kind::kInteger:
          arguments.emplace_back(static_cast<int32_t>(argument.number));
          break;
        case Argument::Kind::kDouble:
          arguments.emplace_back(argument.number);
          break;
        case Argument::Kind::kString:
          arguments.emplace_back(StringValue(script.View(argument.text)));
          break;
        case Argument::Kind::kTrue:
          arguments.emplace_back(platform::Boolean{platform::kTrue});
          break;
        case Argument::Kind::kFalse:
          arguments.emplace_back(platform::Boolean{platform::kFalse});
          break;
        case Argument::Kind::kNothing:
          arguments.push_back(Variant::Nothing());
          break;
        case Argument::Kind::kControl:
          arguments.emplace_back(controls[argument.control]);
          break;
      }
    }
    // The callee as written, made only for a line of the transcript.
    const auto written = [&] { return platform::ToUtf8(script.Written(statement)); };
    const auto report = [&](const platform::RuntimeError& error) {
      std::fprintf(out, "%s: error %d: %s\n", written().c_str(), error.number(),
                   platform::ToUtf8(error.description()).c_str());
    };
    try {
      const Variant result = controls[statement.control]->Invoke(
          script.View(statement.member),
          statement.let ? platform::MemberKind::kPropertyLet : platform::MemberKind::kMethod,
          arguments);
      if (result.type() != VarType::kEmpty) {
        std::fprintf(out, "%s = %s\n", written().c_str(), FormatValue(result).c_str());
      }
    } catch (const platform::RuntimeError& error) {
      report(error);
    } catch (const std::bad_alloc&) {
      report(platform::RuntimeError(platform::err::kOutOfMemory));
    }
    std::fflush(out);
  }
}

int RunCommand(const char* path, std::FILE* out, std::FILE* err) {
  std::string bytes;
  if (std::optional<std::string> failure = ReadScript(path, bytes)) {
    std::fprintf(err, "stripemark: %s\n", failure->c_str());
    return 2;
  }
  const Script script = ParseScriptText(bytes);
  if (script.error) {
    std::fprintf(err, "%s:%d: syntax error: %s\n", path, script.error->line,
                 script.error->message.c_str());
    return 2;
  }
  bytes = std::string();  // the parsed script keeps its own copy of the text
  RunScript(script, out);
  return 0;
}

void PrintMembers(std::FILE* out) {
  int number = 0;
  for (const platform::MemberInfo& member : control::PicBox::MemberTable()) {
    std::string parameters;
    for (const platform::ParamInfo& param : member.params) {
      if (!parameters.empty()) parameters += ", ";
      if (param.by_ref) parameters += "ByRef ";
      parameters += platform::ToUtf8(param.name) + " As " + platform::ToUtf8(TypeName(param.type));
    }
    std::fprintf(out, "%2d  %-28s  %-12s  0x%08x  %s\n", ++number,
                 platform::ToUtf8(member.name).c_str(),
                 platform::ToUtf8(platform::KindName(member.kind)).c_str(),
                 static_cast<uint32_t>(member.id), parameters.c_str());
  }
}

}  // namespace stripemark::cli
