#include "cli/script.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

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

char16_t Fold(char16_t c) {
  return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c;
}

std::u16string Folded(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) c = Fold(c);
  return out;
}

bool IsNameStart(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}
bool IsNameChar(char16_t c) {
  return IsNameStart(c) || (c >= u'0' && c <= u'9');
}
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r';
}

// Reads one line of the script.
class LineParser {
 public:
  LineParser(std::u16string_view text, const std::map<std::u16string, bool>& controls)
      : text_(text), controls_(controls) {}

  bool AtEnd() {
    SkipBlanks();
    return at_ >= text_.size();
  }
  bool Take(char16_t c) {
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  std::u16string Name() {
    SkipBlanks();
    const size_t start = at_;
    if (at_ < text_.size() && IsNameStart(text_[at_])) {
      while (at_ < text_.size() && IsNameChar(text_[at_])) ++at_;
    }
    return std::u16string(text_.substr(start, at_ - start));
  }
  bool NextIsDot() const { return at_ < text_.size() && text_[at_] == u'.'; }

  // One argument: a literal or a control's name. Sets `error` when there is none.
  Argument Value(std::string& error) {
    SkipBlanks();
    Argument argument;
    if (at_ >= text_.size()) {
      error = "a value is missing";
      return argument;
    }
    const char16_t c = text_[at_];
    if (c == u',') {
      error = "a value is missing";
    } else if (c == u'"') {
      argument.value = String(error);
    } else if (c == u'&' || c == u'-' || c == u'+' || c == u'.' || (c >= u'0' && c <= u'9')) {
      argument.value = Number(error);
    } else if (IsNameStart(c)) {
      const std::u16string name = Name();
      const std::u16string folded = Folded(name);
      if (folded == u"true") {
        argument.value = platform::Boolean{platform::kTrue};
      } else if (folded == u"false") {
        argument.value = platform::Boolean{platform::kFalse};
      } else if (folded == u"nothing") {
        argument.value = Variant::Nothing();
      } else if (folded == u"me") {
        argument.kind = Argument::Kind::kControl;
      } else if (controls_.count(folded)) {
        argument.kind = Argument::Kind::kControl;
        argument.control = folded;
      } else {
        error = "unknown name '" + platform::ToUtf8(name) + "'";
      }
    } else {
      error = "unexpected '" + platform::ToUtf8(text_.substr(at_, 1)) + "'";
    }
    return argument;
  }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
  }

  Variant String(std::string& error) {
    std::u16string value;
    ++at_;  // opening quote
    while (true) {
      if (at_ >= text_.size()) {
        error = "unterminated string";
        return {};
      }
      if (text_[at_] == u'"') {
        if (at_ + 1 < text_.size() && text_[at_ + 1] == u'"') {
          value += u'"';
          at_ += 2;
          continue;
        }
        ++at_;
        return value;
      }
      value += text_[at_++];
    }
  }

  Variant Number(std::string& error) {
    const size_t start = at_;
    if (text_[at_] == u'-' || text_[at_] == u'+') ++at_;
    while (at_ < text_.size() && text_[at_] != u',' && !IsBlank(text_[at_])) ++at_;
    const std::u16string_view token = text_.substr(start, at_ - start);
    const std::optional<double> number = platform::ParseNumber(token);
    if (!number) {
      error = "not a number: '" + platform::ToUtf8(token) + "'";
      return {};
    }
    const bool hexadecimal_or_octal = token.find(u'&') != std::u16string_view::npos;
    const bool integral =
        hexadecimal_or_octal || token.find_first_of(u".eEdD") == std::u16string_view::npos;
    if (integral && *number >= -2147483648.0 && *number <= 2147483647.0) {
      return static_cast<int32_t>(*number);
    }
    return *number;
  }

  std::u16string_view text_;
  size_t at_ = 0;
  const std::map<std::u16string, bool>& controls_;
};

std::optional<std::string> ParseStatement(std::u16string_view text, Statement& statement,
                                          std::map<std::u16string, bool>& controls) {
  LineParser parser(text, controls);
  std::u16string first = parser.Name();
  if (first.empty()) return "a member name is expected";
  if (Folded(first) == u"dim") {
    const std::u16string name = parser.Name();
    if (name.empty() || !parser.AtEnd()) return "Dim takes one name";
    const std::u16string folded = Folded(name);
    for (const std::u16string_view reserved : {u"me", u"nothing", u"true", u"false", u"dim"}) {
      if (folded == reserved) return "'" + platform::ToUtf8(name) + "' is a reserved word";
    }
    if (controls.count(folded)) return "'" + platform::ToUtf8(name) + "' is already a control";
    controls[folded] = true;
    statement.dim = true;
    statement.control = folded;
    return std::nullopt;
  }
  statement.written = first;
  if (parser.NextIsDot()) {
    parser.Take(u'.');
    const std::u16string folded = Folded(first);
    if (folded != u"me" && !controls.count(folded)) {
      return "unknown control '" + platform::ToUtf8(first) + "'";
    }
    statement.control = folded == u"me" ? u"" : folded;
    statement.member = parser.Name();
    if (statement.member.empty()) return "a member name is expected after '.'";
    statement.written += u"." + statement.member;
  } else {
    statement.member = first;
  }
  if (parser.Take(u'=')) {
    statement.let = true;
    std::string error;
    statement.arguments.push_back(parser.Value(error));
    if (!error.empty()) return error;
    if (!parser.AtEnd()) return "one value after '='";
    return std::nullopt;
  }
  if (parser.AtEnd()) return std::nullopt;
  do {
    std::string error;
    statement.arguments.push_back(parser.Value(error));
    if (!error.empty()) return error;
  } while (parser.Take(u','));
  if (!parser.AtEnd()) return "',' or the end of the line is expected";
  return std::nullopt;
}

// Notices become transcript lines at once.
class TranscriptNotifier final : public platform::Notifier {
 public:
  explicit TranscriptNotifier(std::FILE* out) : out_(out) {}
  void Show(std::u16string_view prompt, int32_t style, std::u16string_view title) override {
    std::fprintf(out_, "msgbox %d %s %s\n", style, Quote(title).c_str(), Quote(prompt).c_str());
  }

 private:
  std::FILE* out_;
};

}  // namespace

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
  std::map<std::u16string, bool> controls;
  int line_number = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view line = text.substr(start, end - start);
    start = end + 1;
    ++line_number;
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    if (line.empty() || line.front() == u'\'' || line.front() == u'#') continue;
    Statement statement;
    statement.line = line_number;
    if (std::optional<std::string> error = ParseStatement(line, statement, controls)) {
      script.error = SyntaxError{line_number, *error};
      script.statements.clear();
      return script;
    }
    script.statements.push_back(std::move(statement));
  }
  return script;
}

void RunScript(const Script& script, std::FILE* out) {
  const auto notifier = std::make_shared<TranscriptNotifier>(out);
  std::map<std::u16string, Ref<control::PicBox>> controls;
  const Ref<control::PicBox> me = platform::MakeRef<control::PicBox>(notifier);
  controls[u""] = me;
  for (const Statement& statement : script.statements) {
    if (statement.dim) {
      controls[statement.control] = platform::MakeRef<control::PicBox>(notifier);
      continue;
    }
    std::vector<Variant> arguments;
    arguments.reserve(statement.arguments.size());
    for (const Argument& argument : statement.arguments) {
      if (argument.kind == Argument::Kind::kControl) {
        arguments.emplace_back(controls.at(argument.control));
      } else {
        arguments.push_back(argument.value);
      }
    }
    const std::string written = platform::ToUtf8(statement.written);
    try {
      const Variant result = controls.at(statement.control)
                                 ->Invoke(statement.member,
                                          statement.let ? platform::MemberKind::kPropertyLet
                                                        : platform::MemberKind::kMethod,
                                          arguments);
      if (result.type() != VarType::kEmpty) {
        std::fprintf(out, "%s = %s\n", written.c_str(), FormatValue(result).c_str());
      }
    } catch (const platform::RuntimeError& error) {
      std::fprintf(out, "%s: error %d: %s\n", written.c_str(), error.number(),
                   platform::ToUtf8(error.description()).c_str());
    } catch (const std::bad_alloc&) {
      const platform::RuntimeError error(platform::err::kOutOfMemory);
      std::fprintf(out, "%s: error %d: %s\n", written.c_str(), error.number(),
                   platform::ToUtf8(error.description()).c_str());
    }
    std::fflush(out);
  }
}

int RunCommand(const char* path, std::FILE* out, std::FILE* err) {
  std::string bytes;
  if (std::string_view(path) == "-") {
    bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      std::fprintf(err, "stripemark: cannot read %s: %s\n", path, std::strerror(errno));
      return 2;
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  const Script script = ParseScript(platform::FromUtf8(bytes));
  if (script.error) {
    std::fprintf(err, "%s:%d: syntax error: %s\n", path, script.error->line,
                 script.error->message.c_str());
    return 2;
  }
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
