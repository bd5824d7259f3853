// The script host behind `stripemark run`: a test container that drives PicBox controls by
// member name, one statement a line, and writes a transcript of what happened.
//
//   ' comment            # comment            (blank lines and comments are skipped)
//   Member arg, arg      a method or property get on the control
//   Member = value       a property let
//   Dim Name             a further control; Name.Member ... calls it
//
// Literals: 10, -5, 1.5, 1e300, &HFFFFFF, "text with "" inside", True, False, Me (the first
// control), Nothing, and the name of a control made by Dim. Integers are 32-bit where they fit,
// else double. Names are matched without regard to case.
//
// Transcript, one line per event: "Member = value" for a call with a result, "Member: error N:
// description" for a failed call (the script goes on), and "msgbox STYLE "TITLE" "PROMPT"" for a
// notice, which does not wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation.h"

namespace stripemark::cli {

// Scripts are read whole before anything runs; a longer one is refused.
inline constexpr std::size_t kMaxScriptBytes = std::size_t{64} << 20;  // 64 MiB

// A parsed script keeps its text and refers into it, so that parsing costs a small, fixed
// multiple of the script's size: the text once as UTF-16, and a few dozen bytes for each statement
// and each argument.
struct Span {
  uint32_t offset;
  uint32_t length;
};

struct Argument {
  enum class Kind : uint8_t { kInteger, kDouble, kString, kTrue, kFalse, kNothing, kControl };
  Kind kind = Kind::kNothing;
  union {
    double number = 0;  // kInteger (a 32-bit value) and kDouble
    Span text;          // kString: between the quotes, doubled quotes not yet undone
    uint32_t control;   // kControl: the control, numbered in the order made (0 for Me)
  };
};

struct Statement {
  uint32_t line = 0;
  uint32_t control = 0;              // the control called, numbered in the order made (0 for Me)
  uint32_t written_control = kNone;  // where the control's name before '.' starts, if written
  Span member{};                     // the member as written; for Dim, the new control's name
  uint32_t first_argument = 0;
  uint32_t argument_count = 0;
  bool dim = false;
  bool let = false;

  static constexpr uint32_t kNone = 0xFFFFFFFF;
};

struct SyntaxError {
  int line;
  std::string message;
};

struct Script {
  std::u16string text;
  uint32_t control_count = 1;  // Me and one for each Dim
  std::vector<Statement> statements;
  std::vector<Argument> arguments;  // every statement's, one after another
  std::optional<SyntaxError> error;

  std::u16string_view View(Span span) const {
    return std::u16string_view(text).substr(span.offset, span.length);
  }
  // The callee as written: "Member" or "Name.Member".
  std::u16string Written(const Statement& statement) const;
};

// Parses the whole text; the first syntax error stops the parse. A byte-order mark at the start
// is skipped; lines end with CR, LF or CR LF.
Script ParseScript(std::u16string_view text);
// The same for a script as its bytes: text that is not valid UTF-8 is a syntax error naming the
// line.
Script ParseScriptText(std::string_view bytes);

// Runs every statement, writing the transcript to `out`.
void RunScript(const Script& script, std::FILE* out);

// Formats a result as the transcript shows it: True/False, the shortest decimal of the value's
// own type, text in quotes, Object or Nothing.
std::string FormatValue(const platform::Variant& value);
// Quotes text with \r, \n, \" and \\ escaped.
std::string Quote(std::u16string_view text);

// stripemark run SCRIPT ("-" reads standard input). Exit status 0 when every line ran, 2 for a
// syntax error (reported with its line number on standard error; nothing runs), a script longer
// than kMaxScriptBytes, or one that cannot be read.
int RunCommand(const char* path, std::FILE* out, std::FILE* err);

// stripemark members: the member table, one row a member.
void PrintMembers(std::FILE* out);

}  // namespace stripemark::cli
