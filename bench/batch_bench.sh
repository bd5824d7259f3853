#!/usr/bin/env bash
# The speed of `stripemark --batch` against plain loops of system calls, measured side by side in
# one run: 10,000 random strings of 8 to 20 digits, labelled, BMP, into one fresh empty folder,
# against (a) open, write, close and (b) a temporary file and a rename, each writing 10,000 files
# of 3 KB into the same kind of folder. Prints the times, the ratios and the peak memory. Then a
# label sheet: the 10,000 lines as one PDF of A4 pages (2 x 8 labels a page) against the PNG batch
# of 10,000 files at -j 1, and the sheet's peak memory for 1,000, 10,000 and 100,000 lines.
#
#   bash bench/batch_bench.sh [ROUNDS]     (default 5 rounds; each figure is the best round)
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
work=$(mktemp -d "${STRIPEMARK_BENCH_DIR:-$STRIPEMARK_ROOT/build}/batch-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
loops="$work/file_loops"
cc -O2 -o "$loops" "$STRIPEMARK_ROOT/bench/file_loops.c"

# Random digit strings of 8 to 20 digits, the same in every run.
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

# best LABEL COMMAND...: the least wall time of the rounds, each into a fresh empty folder.
best() {
  local label=$1 best="" seconds
  shift
  for ((round = 0; round < rounds; ++round)); do
    fresh
    sync
    seconds=$("$@" | awk '{ print $1 }')
    best=$(awk -v a="$seconds" -v b="$best" 'BEGIN { print (b == "" || a < b) ? a : b }')
  done
  printf '%-34s %8.4f s\n' "$label" "$best" >&2
  echo "$best"
}

batch() {
  "$loops" run "$stripemark" --batch "$1" -o "$work/out/~~~~~.bmp" "${@:2}"
}

echo "$(nproc) cores; files in $work" >&2
loop_a=$(best "loop (a) open, write, close" "$loops" plain "$work/out" 10000 3072)
loop_b=$(best "loop (b) temporary file, rename" "$loops" rename "$work/out" 10000 3072)
one=$(best "stripemark -j 1" batch "$work/lines10k.txt" -j 1)
turned=$(best "stripemark -j 1 --rotate 90" batch "$work/lines10k.txt" -j 1 --rotate 90)
all=$(best "stripemark (default -j)" batch "$work/lines10k.txt")

# Overwriting: the same batch again onto the files of the previous round.
fresh
batch "$work/lines10k.txt" >/dev/null
overwrite=""
for ((round = 0; round < rounds; ++round)); do
  seconds=$(batch "$work/lines10k.txt" | awk '{ print $1 }')
  overwrite=$(awk -v a="$seconds" -v b="$overwrite" 'BEGIN { print (b == "" || a < b) ? a : b }')
done
printf '%-34s %8.4f s\n' "stripemark (default -j), overwriting" "$overwrite" >&2

png=$(best "stripemark -j 1, PNG" "$loops" run "$stripemark" --batch "$work/lines10k.txt" -o \
  "$work/out/~~~~~.png" -j 1)
sheet() {
  "$loops" run "$stripemark" --batch "$1" --sheet a4 --grid 2x8 -o "$work/out/sheet.pdf"
}
pdf=$(best "stripemark --sheet (10,000 labels)" sheet "$work/lines10k.txt")
fresh
sheet1k=$(sheet "$work/lines1k.txt" | awk '{ print $2 }')
sheet10k=$(sheet "$work/lines10k.txt" | awk '{ print $2 }')
sheet100k=$(sheet "$work/lines100k.txt" | awk '{ print $2 }')

fresh
rss10k=$(batch "$work/lines10k.txt" | awk '{ print $2 }')
fresh
rss100k=$(batch "$work/lines100k.txt" | awk '{ print $2 }')

awk -v a="$loop_a" -v b="$loop_b" -v one="$one" -v turned="$turned" -v all="$all" \
  -v over="$overwrite" -v r10="$rss10k" -v r100="$rss100k" -v png="$png" -v pdf="$pdf" \
  -v s1="$sheet1k" -v s10="$sheet10k" -v s100="$sheet100k" 'BEGIN {
  printf "\nratios to loop (a), lower is faster:\n"
  printf "  loop (b)                      %5.2f\n", b / a
  printf "  -j 1                          %5.2f   (goal: at most 2.0)\n", one / a
  printf "  -j 1 --rotate 90              %5.2f   (goal: at most 2.2)\n", turned / a
  printf "  default -j                    %5.2f   (goal: at most 1.0)\n", all / a
  printf "  -j 1 / default -j             %5.2f   (goal: at least 2)\n", one / all
  printf "  default -j, overwriting       %5.2f   (%.2f times a fresh folder)\n", over / a, over / all
  printf "peak memory: %.1f MB for 10,000 lines, %.1f MB for 100,000 (%+.1f%%; goal: under 10 MB, within 10%%)\n",
    r10 / 1024, r100 / 1024, (r100 - r10) * 100 / r10
  printf "sheet of 10,000 labels / PNG batch of 10,000 files at -j 1: %.2f   (goal: at most 2.0)\n",
    pdf / png
  printf "sheet peak memory: %.1f MB for 1,000 labels, %.1f MB for 10,000, %.1f MB for 100,000 (goal: flat)\n",
    s1 / 1024, s10 / 1024, s100 / 1024
}'
