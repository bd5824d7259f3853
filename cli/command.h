// The stripemark command: draws barcode files, and hosts the control for scripts.
#pragma once

namespace stripemark::cli {

int Main(int argc, char** argv);

}  // namespace stripemark::cli
