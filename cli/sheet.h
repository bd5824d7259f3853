// `stripemark --sheet PAGE ...`: the symbols of a batch (or of DIGITS) laid out on the pages of a
// PDF label sheet.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "stripemark/stripemark.h"

namespace CLI {
class App;
}

namespace stripemark::cli {

// Adds --sheet, --grid, --label-size, --margins and --gap, kept as given in `request`.
void AddSheetOptions(CLI::App& app, SheetRequest& request);

// Throws CLI::ValidationError for a sheet's option (--grid, --label-size, --margins, --gap) given
// without --sheet, once `app` has parsed the arguments.
void CheckSheetOptions(const CLI::App& app);

// The sheet the options ask for (lengths in dots at `dpi`). False, after one message naming the
// value and what is wrong with it on `err`, for a size that is none, a grid of no cells, or a grid
// that does not fit its page. Without --grid the page takes as many labels of --label-size as fit,
// and without either one label, the size of the page.
bool SheetOf(const SheetRequest& request, int dpi, UnevenSheet& sheet, std::FILE* err);

// Sheet mode. Exit status 0 when every label is on the sheet and the sheet is written, 1 when a
// line was bad (the others are on the sheet; no sheet when none was good) or the file could not be
// written, 2 for bad input
// (nothing is written then): a sheet or a size that is none, a symbol larger than its label.
int RunSheet(const DrawSettings& settings, std::FILE* out, std::FILE* err);

// `stripemark sheets [FILTER]`: lists the label products (brand and part, grid, label size and
// description), those whose name or description holds FILTER (any case) when one is given. Exit
// status 0 when one or more are listed, 1 when none matches, 2 for bad arguments or no label stock.
int RunSheets(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace stripemark::cli
