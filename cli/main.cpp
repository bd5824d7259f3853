#include "cli/command.h"

int main(int argc, char** argv) {
  return stripemark::cli::Main(argc, argv);
}
