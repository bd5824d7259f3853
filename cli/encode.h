// stripemark encode DIGITS...: the module-width string of each argument on its own line.
#pragma once

#include <cstdio>

#include "platform/notifier.h"

namespace stripemark::cli {

// Hands each argument to the encoder as it is; the encoder's own report reaches `notifier` and an
// empty line is printed for it. Returns 1 when any argument failed, 0 otherwise.
int RunEncode(int count, char** arguments, std::FILE* out, platform::Notifier& notifier);
int RunEncode(int count, char** arguments, std::FILE* out);

}  // namespace stripemark::cli
