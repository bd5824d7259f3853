// ZPL II split into its commands, written from the ZPL II manual: a command is the format prefix
// '^' (or the control prefix '~') and two letters or digits, then its parameters separated by
// commas up to the next prefix; ^A takes its font as the third character ("^A0N,20,20": font 0,
// then N,20,20); ^FD's data runs to ^FS, ^FX's comment to the next prefix; line ends between
// commands are ignored. Fields run from ^FO to ^FS; ^FH's indicator and two hexadecimal digits in
// the data stand for a byte; in a field block (^FB) "\&" breaks a line and "\\" is a backslash.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace stripemark::testing_support {

struct ZplCommand {
  std::string name;                 // "FO", "A", "BC", ... ('~' commands as "~XX")
  std::string font;                 // ^A: its font
  std::vector<std::string> params;  // split at commas (^FD and ^GF: all the text as one)
  std::string Param(std::size_t i) const { return i < params.size() ? params[i] : std::string(); }
  int Int(std::size_t i) const { return i < params.size() ? std::stoi(params[i]) : -1; }
};

// The commands of `zpl`, in order; a stray character between them is an error ("" when none).
inline std::vector<ZplCommand> SplitZpl(const std::string& zpl, std::string* error = nullptr) {
  std::vector<ZplCommand> commands;
  std::size_t at = 0;
  while (at < zpl.size()) {
    const char c = zpl[at];
    if (c == '\n' || c == '\r') {
      ++at;
      continue;
    }
    if ((c != '^' && c != '~') || at + 3 > zpl.size()) {
      if (error != nullptr && error->empty()) error->assign("stray text at " + std::to_string(at));
      ++at;
      continue;
    }
    ZplCommand command;
    command.name = zpl.substr(at + 1, 2);
    if (c == '~') command.name.insert(0, "~");
    at += 3;
    if (command.name[0] == 'A' && command.name.size() == 2) {
      // ^A and its font: the second character read is the font.
      command.font = command.name.substr(1);
      command.name = "A";
    }
    std::size_t end;
    if (command.name == "FD") {
      end = zpl.find("^FS", at);
      if (end == std::string::npos) end = zpl.size();
      command.params.push_back(zpl.substr(at, end - at));
    } else {
      end = zpl.find_first_of("^~", at);
      if (end == std::string::npos) end = zpl.size();
      std::string text = zpl.substr(at, end - at);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      if (command.name == "GF" || command.name == "FX") {
        command.params.push_back(text);
      } else if (!text.empty()) {
        std::size_t from = 0;
        while (true) {
          const std::size_t comma = text.find(',', from);
          command.params.push_back(text.substr(from, comma - from));
          if (comma == std::string::npos) break;
          from = comma + 1;
        }
      }
    }
    commands.push_back(std::move(command));
    at = end;
  }
  return commands;
}

// One field: the commands from its ^FO to its ^FS.
struct ZplField {
  int x = -1, y = -1;
  std::vector<ZplCommand> commands;
  // The command named `name`, or nullptr.
  const ZplCommand* Find(const std::string& name) const {
    for (const ZplCommand& command : commands) {
      if (command.name == name) return &command;
    }
    return nullptr;
  }
  // The field's data with ^FH's hexadecimal read; in a field block its lines joined by '\n'.
  std::string Data() const {
    const ZplCommand* fd = Find("FD");
    if (fd == nullptr) return {};
    const ZplCommand* fh = Find("FH");
    const char indicator = fh == nullptr ? '\0' : fh->Param(0).empty() ? '_' : fh->Param(0)[0];
    const bool block = Find("FB") != nullptr;
    const std::string& raw = fd->params[0];
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (fh != nullptr && raw[i] == indicator && i + 2 < raw.size()) {
        out += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else if (block && raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '&') {
        out += '\n';
        ++i;
      } else if (block && raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '\\') {
        out += '\\';
        ++i;
      } else {
        out += raw[i];
      }
    }
    return out;
  }
};

// A label's commands: its ^PW, ^LL, ^PQ and ^CI, and its fields in order.
struct ZplFormat {
  int width = -1, length = -1, copies = 1, charset = -1;
  bool opened = false, closed = false;
  std::vector<ZplField> fields;
  std::string error;
};

// The first ^XA...^XZ of `zpl`.
inline ZplFormat ReadZplFormat(const std::string& zpl) {
  ZplFormat format;
  const std::vector<ZplCommand> commands = SplitZpl(zpl, &format.error);
  ZplField* open = nullptr;
  for (const ZplCommand& command : commands) {
    if (command.name == "XA") {
      format.opened = true;
    } else if (command.name == "XZ") {
      format.closed = true;
      break;
    } else if (command.name == "PW") {
      format.width = command.Int(0);
    } else if (command.name == "LL") {
      format.length = command.Int(0);
    } else if (command.name == "PQ") {
      format.copies = command.Int(0);
    } else if (command.name == "CI") {
      format.charset = command.Int(0);
    } else if (command.name == "FO") {
      format.fields.push_back({command.Int(0), command.Int(1), {}});
      open = &format.fields.back();
    } else if (command.name == "FS") {
      if (open == nullptr && format.error.empty()) format.error = "^FS without ^FO";
      open = nullptr;
    } else if (open != nullptr) {
      open->commands.push_back(command);
    }
  }
  if (open != nullptr && format.error.empty()) format.error = "a field without ^FS";
  return format;
}

}  // namespace stripemark::testing_support
