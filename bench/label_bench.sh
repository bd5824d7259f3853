#!/usr/bin/env bash
# The speed of `stripemark label` against a batch of the barcode alone, measured side by side in
# one run: the GS1 logistic label of examples/labels for 10,000 rows as one ZPL file (graphic
# fields), as one PDF and as 10,000 PNG files, each against the 10,000-line PNG batch of its
# SSCC alone (GS1-128, 0.375 mm at 203 dpi: the floor), each with its defaults (the label's
# workers and the batch's); and the ZPL and PDF runs' peak memory for 1,000, 10,000 and 100,000
# rows.
#
#   bash bench/label_bench.sh [ROUNDS]     (default 5 rounds, interleaved: the floor, then each
#                                          case; each figure is the median of its rounds, each
#                                          ratio the median of its rounds' ratios)
#
# The files go to a folder under build/, or under $STRIPEMARK_BENCH_DIR.
set -euo pipefail
STRIPEMARK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$STRIPEMARK_ROOT/scripts/common.sh"
ensure_packages
rounds=${1:-5}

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

# timed COMMAND...: the wall time of one run, into a fresh empty folder.
timed() {
  fresh
  sync
  "$@" | awk '{ print $1 }'
}

# median VALUES...
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

symbols() {
  "$loops" run "$stripemark" --gs1 --batch "$work/sscc10k.txt" --dpi 203 --x-dim 0.375mm \
    --height 20mm -o "$work/out/~~~~~.png"
}
labels() {
  "$loops" run "$stripemark" label "$layout" --csv "$1" -o "$work/out/$2"
}

echo "$(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg); files in $work" >&2
floors=() zpls=() pdfs=() pngs=() zpl_ratios=() pdf_ratios=() png_ratios=()
for ((round = 0; round < rounds; ++round)); do
  floor=$(timed symbols)
  zpl=$(timed labels "$work/rows10k.csv" labels.zpl)
  pdf=$(timed labels "$work/rows10k.csv" labels.pdf)
  png=$(timed labels "$work/rows10k.csv" '~~~~~.png')
  printf 'round %d: floor %.4f s, ZPL %.4f s, PDF %.4f s, PNG files %.4f s\n' $((round + 1)) \
    "$floor" "$zpl" "$pdf" "$png" >&2
  floors+=("$floor") zpls+=("$zpl") pdfs+=("$pdf") pngs+=("$png")
  zpl_ratios+=("$(awk -v a="$zpl" -v b="$floor" 'BEGIN { print a / b }')")
  pdf_ratios+=("$(awk -v a="$pdf" -v b="$floor" 'BEGIN { print a / b }')")
  png_ratios+=("$(awk -v a="$png" -v b="$floor" 'BEGIN { print a / b }')")
done
printf '%-34s %8.4f s\n' "SSCC alone, 10,000 PNG files" "$(median "${floors[@]}")" >&2
printf '%-34s %8.4f s\n' "labels, one ZPL file" "$(median "${zpls[@]}")" >&2
printf '%-34s %8.4f s\n' "labels, one PDF" "$(median "${pdfs[@]}")" >&2
printf '%-34s %8.4f s\n' "labels, 10,000 PNG files" "$(median "${pngs[@]}")" >&2

# peak FORMAT ROWS: the peak resident set in KiB of one run.
peak() {
  fresh
  labels "$work/rows$2.csv" "labels.$1" | awk '{ print $2 }'
}
zpl1k=$(peak zpl 1k) zpl10k=$(peak zpl 10k) zpl100k=$(peak zpl 100k)
pdf1k=$(peak pdf 1k) pdf10k=$(peak pdf 10k) pdf100k=$(peak pdf 100k)

awk -v zpl="$(median "${zpl_ratios[@]}")" -v pdf="$(median "${pdf_ratios[@]}")" \
  -v png="$(median "${png_ratios[@]}")" -v z1="$zpl1k" -v z10="$zpl10k" -v z100="$zpl100k" \
  -v p1="$pdf1k" -v p10="$pdf10k" -v p100="$pdf100k" 'BEGIN {
  printf "\nratios to the SSCC alone (medians of the rounds), lower is faster:\n"
  printf "  labels, ZPL                   %5.2f   (goal: at most 3)\n", zpl
  printf "  labels, PDF                   %5.2f   (goal: at most 3)\n", pdf
  printf "  labels, PNG files             %5.2f\n", png
  printf "peak memory (goal: flat):\n"
  printf "  ZPL  %6.1f MB for 1,000 rows, %6.1f MB for 10,000, %6.1f MB for 100,000\n",
    z1 / 1024, z10 / 1024, z100 / 1024
  printf "  PDF  %6.1f MB for 1,000 rows, %6.1f MB for 10,000, %6.1f MB for 100,000\n",
    p1 / 1024, p10 / 1024, p100 / 1024
}'
