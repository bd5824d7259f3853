// The table of GS1 Application Identifiers, as text: one AI (or range of AIs) a line. Its columns
// are described where it is written, in gs1_table.cpp.
#pragma once

namespace stripemark::encoding {

extern const char* const kApplicationIdentifiers;

}  // namespace stripemark::encoding
