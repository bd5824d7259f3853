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

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation.h"

namespace stripemark::cli {

struct Argument {
  enum class Kind { kValue, kControl };
  Kind kind = Kind::kValue;
  platform::Variant value;  // kValue
  std::u16string control;   // kControl: the folded name, empty for Me
};

struct Statement {
  int line = 0;
  bool dim = false;
  std::u16string control;  // folded name of the control called; empty for the first control
  std::u16string written;  // the callee as written: "Member" or "Name.Member"
  std::u16string member;
  bool let = false;
  std::vector<Argument> arguments;
};

struct SyntaxError {
  int line;
  std::string message;
};

struct Script {
  std::vector<Statement> statements;
  std::optional<SyntaxError> error;
};

// Parses the whole text; the first syntax error stops the parse.
Script ParseScript(std::u16string_view text);

// Runs every statement, writing the transcript to `out`.
void RunScript(const Script& script, std::FILE* out);

// Formats a result as the transcript shows it: True/False, the shortest decimal of the value's
// own type, text in quotes, Object or Nothing.
std::string FormatValue(const platform::Variant& value);
// Quotes text with \r, \n, \" and \\ escaped.
std::string Quote(std::u16string_view text);

// stripemark run SCRIPT ("-" reads standard input). Exit status 0 when every line ran, 2 for a
// syntax error (reported with its line number on standard error; nothing runs) or an unreadable
// script.
int RunCommand(const char* path, std::FILE* out, std::FILE* err);

// stripemark members: the member table, one row a member.
void PrintMembers(std::FILE* out);

}  // namespace stripemark::cli
