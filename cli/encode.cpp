#include "cli/encode.h"

#include "control/encoder.h"
#include "encoding/code_table.h"
#include "platform/text.h"

namespace stripemark::cli {

int RunEncode(int count, char** arguments, std::FILE* out, platform::Notifier& notifier) {
  encoding::CodeTable table;
  encoding::InitCodeTables(table);
  int status = 0;
  for (int i = 0; i < count; ++i) {
    const std::u16string modules =
        control::GetCodeStringEAN128C(table, platform::FromUtf8(arguments[i]), notifier);
    // The encoder gives the empty string only after its report: even no digits encode.
    if (modules.empty()) status = 1;
    std::fprintf(out, "%s\n", platform::ToUtf8(modules).c_str());
  }
  return status;
}

int RunEncode(int count, char** arguments, std::FILE* out) {
  platform::TerminalNotifier notifier;
  return RunEncode(count, arguments, out, notifier);
}

}  // namespace stripemark::cli
