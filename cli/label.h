// `stripemark label LAYOUT --csv ROWS -o OUTPUT`: whole labels, one for each row of a CSV file,
// drawn from a layout, into PNG, BMP or SVG files a label or one ZPL or PDF file of them all (the
// PDF's pages a label each, or label sheets with --sheet).
#pragma once

#include <cstdio>

namespace stripemark::cli {

// Runs the verb (arguments[0] is "label"). Exit status 0 when every label is written, 1 when a row
// was skipped or the output could not be written, 2 for bad options, a layout that cannot be drawn
// or a CSV without its header (nothing written).
int RunLabel(int count, char** arguments, std::FILE* out, std::FILE* err);

}  // namespace stripemark::cli
