// The stripemark command: a host of the control.
#pragma once

namespace stripemark::cli {

int Main(int argc, char** argv);

}  // namespace stripemark::cli
