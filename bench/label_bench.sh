#!/usr/bin/env bash
# The speed of `stripemark label` against a batch of the barcode alone, measured side by side in
# one run: the GS1 logistic label of examples/labels for 10,000 rows as one ZPL file (graphic
# fields), as one PDF and as 10,000 PNG files, each against the 10,000-line PNG batch of its
# SSCC alone (GS1-128, 0.375 mm at 203 dpi: the floor); and the ZPL run's peak memory for 1,000,
# 10,000 and 100,000 rows.
#
#   bash bench/label_bench.sh [ROUNDS]     (default 3 rounds; each figure is the best round)
#
# The files go to a folder under build/, or under $STRIPEMARK_BENCH_DIR.
set -euo pipefail
STRIPEMARK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$STRIPEMARK_ROOT/scripts/common.sh"
ensure_packages
rounds=${1:-3}

build="$STRIPEMARK_ROOT/build/release"
build_into "$build" -DCMAKE_BUILD_TYPE=Release -DSTRIPEMARK_TESTS=OFF -DSTRIPEMARK_BENCH=OFF
stripemark="$build/stripemark"
work=$(mktemp -d "${STRIPEMARK_BENCH_DIR:-$STRIPEMARK_ROOT/build}/label-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
loops="$work/file_loops"
cc -O2 -pthread -o "$loops" "$STRIPEMARK_ROOT/bench/file_loops.c"
layout="$STRIPEMARK_ROOT/examples/labels/gs1_logistic.toml"

# COUNT rows of the logistic label, and the same count of their SSCCs as GS1 lines.
rows() {
  awk -v count="$1" 'BEGIN {
    print "from_name,from_street,from_city,to_name,to_street,to_postcode,to_city,carrier,order,prefix,item,count,batch,best_before,serial"
    for (i = 0; i < count; ++i) {
      printf "Northern Foods Ltd,Unit 4 Riverside Estate,Leeds LS9 0RT,Customer %d,%d Market Street,M1 1AE,Manchester,Pennine Freight,PO-%d,0614141,%05d,%d,L%04dA,270630,%09d\n", i, i % 500, i, i % 100000, i % 200 + 1, i % 10000, i
    }
  }'
}
ssccs() {
  awk -v count="$1" 'BEGIN {
    for (i = 0; i < count; ++i) {
      digits = sprintf("00614141%09d", i); sum = 0
      for (d = 17; d >= 1; --d) sum += substr(digits, d, 1) * ((17 - d) % 2 == 0 ? 3 : 1)
      printf "(00)%s%d\n", digits, (10 - sum % 10) % 10
    }
  }'
}
rows 1000 >"$work/rows1k.csv"
rows 10000 >"$work/rows10k.csv"
rows 100000 >"$work/rows100k.csv"
ssccs 10000 >"$work/sscc10k.txt"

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

symbols() {
  "$loops" run "$stripemark" --gs1 --batch "$work/sscc10k.txt" --dpi 203 --x-dim 0.375mm \
    --height 20mm -o "$work/out/~~~~~.png"
}
labels() {
  "$loops" run "$stripemark" label "$layout" --csv "$1" -o "$work/out/$2"
}

echo "$(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg); files in $work" >&2
floor=$(best "SSCC alone, 10,000 PNG files" symbols)
zpl=$(best "labels, one ZPL file" labels "$work/rows10k.csv" labels.zpl)
pdf=$(best "labels, one PDF" labels "$work/rows10k.csv" labels.pdf)
png=$(best "labels, 10,000 PNG files" labels "$work/rows10k.csv" '~~~~~.png')
fresh
rss1k=$(labels "$work/rows1k.csv" labels.zpl | awk '{ print $2 }')
fresh
rss10k=$(labels "$work/rows10k.csv" labels.zpl | awk '{ print $2 }')
fresh
rss100k=$(labels "$work/rows100k.csv" labels.zpl | awk '{ print $2 }')

awk -v floor="$floor" -v zpl="$zpl" -v pdf="$pdf" -v png="$png" -v r1="$rss1k" -v r10="$rss10k" \
  -v r100="$rss100k" 'BEGIN {
  printf "\nratios to the SSCC alone, lower is faster:\n"
  printf "  labels, ZPL                   %5.2f   (goal: at most 3)\n", zpl / floor
  printf "  labels, PDF                   %5.2f   (goal: at most 3)\n", pdf / floor
  printf "  labels, PNG files             %5.2f\n", png / floor
  printf "ZPL peak memory: %.1f MB for 1,000 rows, %.1f MB for 10,000, %.1f MB for 100,000 (goal: flat)\n",
    r1 / 1024, r10 / 1024, r100 / 1024
}'
