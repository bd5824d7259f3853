#!/usr/bin/env bash
# The symbols' goals against Draw of 20 digits in Code 128 counted in instructions, which a busy
# machine does not disturb: each benchmark of the table below run under callgrind twice, with
# collection on inside its loop's function, once short and once long; the instructions of one
# iteration are the difference of the two counts over the difference of their iterations (the
# calls of the routine named), so that what is done once (fonts, tables) drops out.
#
#   bash bench/instructions.sh [BUILD]     (default build/bench, a Release build of the benchmarks)
set -euo pipefail
STRIPEMARK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$STRIPEMARK_ROOT/scripts/common.sh"
ensure_packages valgrind
build=${1:-$STRIPEMARK_ROOT/build/bench}
work=$(mktemp -d "${TMPDIR:-/tmp}/stripemark-instructions.XXXXXX")
trap 'rm -rf "$work"' EXIT

# NAME PROGRAM BENCHMARK FUNCTION CALLEE: FUNCTION holds the benchmark's loop, CALLEE is called
# once an iteration.
table=(
  "code128 library_bench BM_Draw DrawWith stripemark::Draw"
  "ean13 library_bench BM_DrawEan13 DrawSymbology stripemark::Draw"
  "itf14 library_bench BM_DrawItf14 DrawSymbology stripemark::Draw"
  "code128m matrix_bench BM_DrawCode128 BM_DrawCode128 stripemark::Draw"
  "qr matrix_bench BM_EncodeRenderQr BM_EncodeRenderQr stripemark::Render"
  "datamatrix matrix_bench BM_EncodeRenderDataMatrix BM_EncodeRenderDataMatrix stripemark::Render"
)

# The count of instructions and the calls of CALLEE in a callgrind file: FILE CALLEE.
counts() {
  awk -v callee="$2(" '
    /^summary:/ { total = $2 }
    /^c?fn=\(/ {
      id = $1; sub(/^c?fn=/, "", id)
      name = substr($0, index($0, ")") + 2)
      if (name != "") names[id] = name
      if ($0 ~ /^cfn=/) current = names[id]
      next
    }
    /^calls=/ {
      if (index(current, callee) == 1) { n = $1; sub(/^calls=/, "", n); calls += n }
    }
    END { print total, calls }' "$1"
}

# One run: NAME PROGRAM BENCHMARK FUNCTION SECONDS.
run() {
  valgrind --tool=callgrind --callgrind-out-file="$work/$1.$5.out" \
    --toggle-collect="*$4(*" "$build/$2" --benchmark_filter="^$3\$" \
    --benchmark_min_time="$5" >"$work/$1.$5.log" 2>&1
}

for row in "${table[@]}"; do
  read -r name program benchmark function callee <<<"$row"
  run "$name" "$program" "$benchmark" "$function" 0.05 &
  run "$name" "$program" "$benchmark" "$function" 0.5 &
  wait
done

declare -A per
for row in "${table[@]}"; do
  read -r name program benchmark function callee <<<"$row"
  read -r short short_calls < <(counts "$work/$name.0.05.out" "$callee")
  read -r long long_calls < <(counts "$work/$name.0.5.out" "$callee")
  per[$name]=$(((long - short) / (long_calls - short_calls)))
  printf '%-12s %10d instructions an iteration (%s)\n' "$name" "${per[$name]}" "$benchmark"
done
ratio() {
  awk -v a="${per[$1]}" -v b="${per[$2]}" -v goal="$3" -v name="$4" \
    'BEGIN { printf "%s / Draw of 20 digits in Code 128 = %.3f by instructions (goal %s)\n", name, a / b, goal }'
}
ratio ean13 code128 "<= 1" "Draw EAN-13"
ratio itf14 code128 "<= 1" "Draw ITF-14"
ratio qr code128m "<= 3" "Encode + Render QR Code"
ratio datamatrix code128m "<= 3" "Encode + Render Data Matrix"
