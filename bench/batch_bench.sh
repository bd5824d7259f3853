#!/usr/bin/env bash
# The speed of `stripemark --batch` against plain loops of system calls, measured side by side in
# one run: 10,000 random strings of 8 to 20 digits, labelled, BMP, into one fresh empty folder,
# against (a) open, write, close, (b) a temporary file and a rename and (c) a file without a name
# in the open folder, linked under its name once written (the floor of a save that never shows a
# partial file; also with as many threads as the batch's default workers, whose ceiling is the
# folder's lock), each writing 10,000 files of 3 KB into the same kind of folder; and the same
# batch as PNG files. Prints the times, the ratios, the peak memory and, when strace is there,
# the system calls per file of the batch against those of loop (a).
# Then how many workers one folder takes: the batch and loop (c) at 1 to 12 workers into one
# folder, wall and system time (the folder's lock shows as system time that grows while the wall
# time does not), and the batch at its default -j into one folder against the same 10,000 lines
# spread over 4 folders by '{shard:4}' at its own default -j (goal: at least 2x faster), beside
# loop (c) into one folder and into 4 with as many threads (the file system's own ratio).
# Then a label sheet: the 10,000 lines as one PDF of A4 pages (2 x 8 labels a page) against the
# PNG batch at -j 1, and the sheet's peak memory for 1,000, 10,000 and 100,000 lines.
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
cc -O2 -pthread -o "$loops" "$STRIPEMARK_ROOT/bench/file_loops.c"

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
batch_png() {
  "$loops" run "$stripemark" --batch "$1" -o "$work/out/~~~~~.png" "${@:2}"
}

# The batch's default number of workers for one folder.
workers=$(nproc)
((workers > 4)) && workers=4

echo "$(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg); files in $work" >&2
loop_a=$(best "loop (a) open, write, close" "$loops" plain "$work/out" 10000 3072)
loop_b=$(best "loop (b) temporary file, rename" "$loops" rename "$work/out" 10000 3072)
loop_c=$(best "loop (c) unnamed file, link" "$loops" unnamed "$work/out" 10000 3072)
loop_cj=$(best "loop (c) in $workers threads" "$loops" unnamed "$work/out" 10000 3072 "$workers")
one=$(best "stripemark -j 1" batch "$work/lines10k.txt" -j 1)
one_png=$(best "stripemark -j 1, PNG" batch_png "$work/lines10k.txt" -j 1)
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

# Workers into one folder: the best round's wall time and that round's system time, field
# SYSTEM of the output of COMMAND.
best_timed() {
  local field=$1 best="" best_system="" out
  shift
  for ((round = 0; round < rounds; ++round)); do
    fresh
    sync
    out=$("$@")
    if [ -z "$best" ] || awk -v a="${out%% *}" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=${out%% *} best_system=$(echo "$out" | awk -v f="$field" '{ print $f }')
    fi
  done
  echo "$best $best_system"
}
echo >&2
echo "workers into one folder (best wall time of $rounds rounds, and its system time):" >&2
for jobs in 1 2 3 4 5 6 8 12; do
  read -r wall system < <(best_timed 3 batch "$work/lines10k.txt" -j "$jobs")
  read -r floor floor_system < <(best_timed 2 "$loops" unnamed "$work/out" 10000 3072 "$jobs")
  printf '  -j %-3d batch %6.3f s (system %5.2f s)   loop (c) %6.3f s (system %5.2f s)\n' \
    "$jobs" "$wall" "$system" "$floor" "$floor_system" >&2
done
shard() {
  "$loops" run "$stripemark" --batch "$1" -o "$work/out/{shard:4}/~~~~~.bmp" "${@:2}"
}
# The default workers for 4 folders: 4 each, at most one per core.
shard_workers=$(nproc)
((shard_workers > 16)) && shard_workers=16
one_folder=$(best "stripemark (default -j), 1 folder" batch "$work/lines10k.txt")
four_folders=$(best "stripemark (default -j), {shard:4}" shard "$work/lines10k.txt")
floor_one=$(best "loop (c), 1 folder, $workers threads" "$loops" unnamed "$work/out" 10000 3072 \
  "$workers")
floor_four=$(best "loop (c), 4 folders, $shard_workers threads" "$loops" unnamed "$work/out" \
  10000 3072 "$shard_workers" 4)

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

awk -v a="$loop_a" -v b="$loop_b" -v c="$loop_c" -v cj="$loop_cj" -v one="$one" \
  -v png="$one_png" -v turned="$turned" -v all="$all" -v over="$overwrite" -v r10="$rss10k" \
  -v r100="$rss100k" -v workers="$workers" -v pdf="$pdf" -v s1="$sheet1k" -v s10="$sheet10k" \
  -v s100="$sheet100k" -v one_folder="$one_folder" -v four="$four_folders" \
  -v floor_one="$floor_one" -v floor_four="$floor_four" 'BEGIN {
  printf "\nratios to loop (a), lower is faster:\n"
  printf "  loop (b)                      %5.2f\n", b / a
  printf "  loop (c)                      %5.2f\n", c / a
  printf "  loop (c), %d threads           %5.2f   (the ceiling of one folder)\n", workers, cj / a
  printf "  -j 1                          %5.2f   (goal: at most 1.3; %.2f of loop (b), goal: at most 0.75)\n", one / a, one / b
  printf "  -j 1 --rotate 90              %5.2f\n", turned / a
  printf "  default -j                    %5.2f   (goal: at most 0.5; %.2f of loop (c) in %d threads)\n", all / a, all / cj, workers
  printf "  -j 1 / default -j             %5.2f\n", one / all
  printf "  default -j, overwriting       %5.2f   (%.2f times a fresh folder)\n", over / a, over / all
  printf "  -j 1, PNG / -j 1, BMP         %5.2f   (goal: at most 1.2)\n", png / one
  printf "1 folder / 4 folders ({shard:4}), each at its default -j: %.2f   (goal: at least 2.0;\n",
    one_folder / four
  printf "  loop (c), 1 folder / 4 folders: %.2f, the file system'"'"'s own)\n", floor_one / floor_four
  printf "peak memory: %.1f MB for 10,000 lines, %.1f MB for 100,000 (%+.1f%%; goal: flat)\n",
    r10 / 1024, r100 / 1024, (r100 - r10) * 100 / r10
  printf "sheet of 10,000 labels / PNG batch of 10,000 files at -j 1: %.2f   (goal: at most 0.6)\n",
    pdf / png
  printf "sheet peak memory: %.1f MB for 1,000 labels, %.1f MB for 10,000, %.1f MB for 100,000 (goal: flat)\n",
    s1 / 1024, s10 / 1024, s100 / 1024
}'

# Where the time goes: the batch's system calls per file against loop (a)'s three.
if command -v strace >/dev/null; then
  per_file() {
    fresh
    strace -f -c -o "$work/strace.txt" "$@" >/dev/null 2>&1 || return 0
    awk '$NF == "total" { printf "%.2f", $4 / 10000 }' "$work/strace.txt"
  }
  echo
  echo "system calls per file: loop (a) $(per_file "$loops" plain "$work/out" 10000 3072)," \
    "loop (c) $(per_file "$loops" unnamed "$work/out" 10000 3072)," \
    "-j 1 $(per_file "$stripemark" --batch "$work/lines10k.txt" -o "$work/out/~~~~~.bmp" -j 1)"
  fresh
  strace -f -c -o "$work/strace.txt" "$stripemark" --batch "$work/lines10k.txt" \
    -o "$work/out/~~~~~.bmp" -j 1 >/dev/null 2>&1 || true
  echo "the batch's calls at -j 1 (calls, per file, name):"
  awk 'NR > 2 && $NF != "total" && $1 !~ /^-/ { printf "  %8d %6.2f %s\n", $4, $4 / 10000, $NF }' \
    "$work/strace.txt" | sort -rn | head -8
fi
