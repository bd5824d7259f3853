#!/usr/bin/env bash
# Builds the command without its optional packages, as a machine without them would: no FreeType,
# fontconfig and HarfBuzz, the PNG chunks' CRC-32 (and PDF streams) through zlib instead of ISA-L.
# Checks that its PNG files are the full build's byte for byte (and so the same images), that its
# PDF and EPS files without a label are whole and read back, that what needs a missing package
# fails with an error that names it, and that the program needs none of them. On the way, that a
# choice left AUTO is looked for again at the next configure (pybind11 hidden, then found).
# Arguments: the folder to build in, the source folder, the C++ compiler, the full build's
# stripemark command.
set -euo pipefail
dir=$1 source=$2 compiler=$3 full=$4
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
log=$dir.log
configure() {
  cmake -S "$source" -B "$dir" -DCMAKE_CXX_COMPILER="$compiler" -DSTRIPEMARK_TESTS=OFF \
    -DSTRIPEMARK_BENCH=OFF -DSTRIPEMARK_INSTALL=OFF -DSTRIPEMARK_QT=OFF "$@" >"$log" 2>&1 ||
    { cat "$log" >&2; fail "configure $*"; }
}
rm -f "$dir/CMakeCache.txt"
configure -DCMAKE_DISABLE_FIND_PACKAGE_pybind11=ON
grep -q "Stripemark: Python module OFF" "$log" || fail "pybind11 hidden, yet the module is on"
configure -DCMAKE_DISABLE_FIND_PACKAGE_pybind11=OFF
grep -q "Stripemark: Python module ON" "$log" || fail "pybind11 found again, yet the module stays off"
configure -DSTRIPEMARK_PYTHON=OFF -DSTRIPEMARK_FONTS=OFF -DSTRIPEMARK_PNG_DEFLATE=zlib
grep -q "Stripemark: fonts OFF, PNG through zlib" "$log" || fail "the choices: $(cat "$log")"
cmake --build "$dir" -j 4 --target stripemark >>"$log" 2>&1 || { tail -n 40 "$log" >&2; fail "build"; }
bare=$dir/stripemark

needed=$(readelf -d "$bare" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
for library in freetype fontconfig harfbuzz cairo isal; do
  [[ $needed != *lib$library* ]] || fail "the program needs lib$library: $needed"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/stripemark_optional.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
while read -r data options; do
  # shellcheck disable=SC2086
  "$bare" --notext $options -o bare.png "$data" || fail "zlib build: $options $data"
  # shellcheck disable=SC2086
  "$full" --notext $options -o full.png "$data" || fail "full build: $options $data"
  [ "$(pngtopnm bare.png | md5sum)" = "$(pngtopnm full.png | md5sum)" ] ||
    fail "the images differ for $options $data"
  cmp -s bare.png full.png || fail "the PNG bytes differ for $options $data"
  [ "$(read_barcode bare.png)" = "$data" ] || fail "zbarimg reads no $data in the zlib build's PNG"
done <<'CASES'
0123456789 --module-width=2
12345678901234567890 --module-width=1 --rotate=90
99 --height=400 --fg=203040
4006381333931 --bg=transparent --dpi=300 --x-dim=0.33mm
CASES

expect_failure() {
  local words=$1
  shift
  if "$bare" "$@" 2>err.txt; then fail "no failure for $*"; fi
  grep -qF "$words, which this build of Stripemark was made without" err.txt ||
    fail "$* said: $(cat err.txt)"
}
expect_failure "the label's text needs FreeType and fontconfig" -o label.png 0123
expect_failure "the label's text needs FreeType and fontconfig" -o label.pdf 0123
expect_failure "the label's text needs FreeType and fontconfig" -o label.eps 0123
# Without a label PDF, EPS and sheets need nothing missing: their streams go through zlib.
printf '0123\n4567\n' >lines.txt
"$bare" --notext --module-width 2 -o x.pdf 01234567 || fail "no PDF without the fonts"
"$bare" --notext --module-width 2 -o x.eps 01234567 || fail "no EPS without the fonts"
"$bare" --notext --batch lines.txt --sheet a4 --grid 3x8 -o s.pdf >/dev/null || fail "no sheet"
if command -v qpdf >/dev/null; then
  qpdf --check x.pdf >/dev/null || fail "qpdf finds faults in the zlib build's PDF"
  qpdf --check s.pdf >/dev/null || fail "qpdf finds faults in the zlib build's sheet"
fi
pdftoppm -r 96 -gray -singlefile x.pdf x && [ "$(read_barcode x.pgm)" = 01234567 ] ||
  fail "zbarimg reads no 01234567 in the zlib build's PDF"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r96 -dEPSCrop -sOutputFile=x-eps.png x.eps &&
  [ "$(read_barcode x-eps.png)" = 01234567 ] || fail "zbarimg reads no 01234567 in its EPS"
echo "without FreeType, fontconfig, HarfBuzz and ISA-L: the same PNG files; needs $needed"
