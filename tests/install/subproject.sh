#!/usr/bin/env bash
# Builds a project that adds Stripemark with add_subdirectory, runs its program, and checks that
# its install holds the program alone.
# Arguments: the source folder, the C++ compiler, extra compiler flags.
set -euo pipefail
source=$1 compiler=$2 flags=${3:-}
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/stripemark_subproject.XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake -S "$source/tests/install/subproject" -B "$work/build" -DSTRIPEMARK_SOURCE_DIR="$source" \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "configure"; }
cmake --build "$work/build" -j 4 >"$work/build.log" 2>&1 ||
  { tail -40 "$work/build.log" >&2; fail "build"; }
mkdir "$work/out"
said=$("$work/build/consumer" 0123456789 "$work/out")
[[ $said == *" 13 '12x4': character 3, 'x', is not a digit 0 to 9" ]] ||
  fail "consumer said: $said"
[ "$(read_barcode "$work/out/consumer.png")" = 0123456789 ] || fail "the consumer's consumer.png"
cmake --install "$work/build" --prefix "$work/prefix" >/dev/null
installed=$(cd "$work/prefix" && find . -type f | sort | tr '\n' ' ')
[ "$installed" = "./bin/consumer " ] || fail "the project installed: $installed"
