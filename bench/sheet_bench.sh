#!/usr/bin/env bash
# A label sheet against the PNG batch of the same lines, measured side by side in one run: 10,000
# random strings of 8 to 20 digits, labelled, as one PDF of A4 pages (2 x 8 labels a page) and as
# 10,000 PNG files into one fresh empty folder at -j 1; then the sheet's peak memory for 1,000,
# 10,000 and 100,000 lines. Prints the times (the best of the rounds), the ratio and the memory.
#
#   bash bench/sheet_bench.sh [ROUNDS]     (default 5 rounds)
#
# The files go to a folder under build/ (on the disk the work tree is on), or under
# $STRIPEMARK_BENCH_DIR.
set -euo pipefail
STRIPEMARK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$STRIPEMARK_ROOT/scripts/common.sh"
ensure_packages
rounds=${1:-5}

build="$STRIPEMARK_ROOT/build/release"
build_into "$build" -DCMAKE_BUILD_TYPE=Release -DSTRIPEMARK_TESTS=OFF -DSTRIPEMARK_BENCH=OFF
stripemark="$build/stripemark"
work=$(mktemp -d "${STRIPEMARK_BENCH_DIR:-$STRIPEMARK_ROOT/build}/sheet-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
loops="$work/file_loops"
cc -O2 -pthread -o "$loops" "$STRIPEMARK_ROOT/bench/file_loops.c"

# Random digit strings of 8 to 20 digits, the same in every run (as bench/batch_bench.sh has them).
lines() {
  awk -v count="$1" 'BEGIN {
    srand(20261222)
    for (i = 0; i < count; ++i) {
      n = 8 + int(rand() * 13); s = ""
      for (d = 0; d < n; ++d) s = s int(rand() * 10)
      print s
    }
  }'
}
lines 1000 >"$work/lines1k.txt"
lines 10000 >"$work/lines10k.txt"
lines 100000 >"$work/lines100k.txt"

fresh() {
  rm -rf "$work/out"
  mkdir "$work/out"
}
sheet() {
  "$loops" run "$stripemark" --batch "$1" --sheet a4 --grid 2x8 -o "$work/out/sheet.pdf"
}
batch_png() {
  "$loops" run "$stripemark" --batch "$1" -o "$work/out/~~~~~.png" -j 1
}

# The rounds interleave the two, so that a busier moment of the machine falls on both alike.
best_sheet="" best_png=""
for ((round = 0; round < rounds; ++round)); do
  fresh
  sync
  seconds=$(sheet "$work/lines10k.txt" | awk '{ print $1 }')
  best_sheet=$(awk -v a="$seconds" -v b="$best_sheet" 'BEGIN { print (b == "" || a < b) ? a : b }')
  fresh
  sync
  seconds=$(batch_png "$work/lines10k.txt" | awk '{ print $1 }')
  best_png=$(awk -v a="$seconds" -v b="$best_png" 'BEGIN { print (b == "" || a < b) ? a : b }')
done
fresh
sheet1k=$(sheet "$work/lines1k.txt" | awk '{ print $2 }')
sheet10k=$(sheet "$work/lines10k.txt" | awk '{ print $2 }')
sheet100k=$(sheet "$work/lines100k.txt" | awk '{ print $2 }')

awk -v pdf="$best_sheet" -v png="$best_png" -v s1="$sheet1k" -v s10="$sheet10k" \
  -v s100="$sheet100k" 'BEGIN {
  printf "stripemark --sheet (10,000 labels)  %8.4f s\n", pdf
  printf "stripemark -j 1, PNG (10,000 files) %8.4f s\n", png
  printf "sheet / PNG batch at -j 1: %.2f   (goal: at most 0.6)\n", pdf / png
  printf "sheet peak memory: %.1f MB for 1,000 labels, %.1f MB for 10,000, %.1f MB for 100,000 (goal: flat)\n",
    s1 / 1024, s10 / 1024, s100 / 1024
}'
