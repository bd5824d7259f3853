#!/usr/bin/env bash
# Installs the built package into a temporary prefix, then builds and runs a project of its own
# against it (find_package) and the README's example (pkg-config), and reads their files back.
# Arguments: the build folder, the source folder, the C++ compiler, extra compiler flags.
set -euo pipefail
build=$1 source=$2 compiler=$3 flags=${4:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/stripemark_install.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
# Only the public headers are installed.
headers=$(cd "$work/prefix/include" && find . -type f | sort | tr '\n' ' ')
[ "$headers" = "./stripemark/name_pattern.h ./stripemark/paper.h ./stripemark/stripemark.h ./stripemark/version.h " ] ||
  fail "installed headers: $headers"

major=$(sed -n 's/^#define STRIPEMARK_VERSION_MAJOR \([0-9]*\)$/\1/p' \
  "$work/prefix/include/stripemark/version.h")
cmake -S "$source/tests/install" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" -DSTRIPEMARK_EXPECTED_MAJOR="$major" >/dev/null
cmake --build "$work/consumer" >/dev/null
mkdir "$work/out"
said=$("$work/consumer/consumer" 0123456789 "$work/out")
[ "$said" = "$(sed -n 's/^#define STRIPEMARK_VERSION "\(.*\)"$/\1/p' \
  "$work/prefix/include/stripemark/version.h") 13 '12x4': character 3, 'x', is not a digit 0 to 9" ] ||
  fail "consumer said: $said"
rsvg-convert "$work/out/consumer.svg" -o "$work/out/consumer-svg.png"
for file in consumer.bmp consumer.png consumer-svg.png; do
  read=$(zbarimg -q --raw "$work/out/$file" 2>/dev/null) || true
  [ "$read" = 0123456789 ] || fail "$file reads as '$read'"
done

# The README's example, compiled with the flags pkg-config gives.
export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig:$work/prefix/lib/$(gcc -dumpmachine)/pkgconfig"
awk '/^## Use it as a library/ { in_section = 1 } in_section && /^```cpp$/ { code = 1; next }
     code && /^```$/ { exit } code { print }' "$source/README.md" >"$work/example.cpp"
[ -s "$work/example.cpp" ] || fail "no example in the README"
# shellcheck disable=SC2046,SC2086
"$compiler" -std=c++20 $flags "$work/example.cpp" -o "$work/example" \
  $(pkg-config --cflags --libs stripemark)
(cd "$work/out" && "$work/example" >/dev/null)
read=$(zbarimg -q --raw "$work/out/label.png" 2>/dev/null) || true
[ "$read" = 0123456789 ] || fail "the README's label.png reads as '$read'"
pages=$(pdfinfo "$work/out/sheet.pdf" 2>/dev/null | sed -n 's/^Pages: *//p')
[ "$pages" = 5 ] || fail "the README's sheet.pdf has '$pages' pages, not 5"
