#!/usr/bin/env bash
# The start-up of one drawing: `stripemark 12 -o x.bmp` (its label drawn, the face taken from the
# cache of faces found) against the same with `--notext`, and that against a C program that only
# writes a file of the same size (bench/write_file.c), measured side by side by hyperfine in one
# run; then the label with the cache emptied before every run (fontconfig asked each time), and
# the shared libraries each run loads.
#
#   bash bench/startup.sh [ROUNDS [RUNS]]   (default 10 rounds of 30 runs a command)
#
# The command is built without cairo (-DSTRIPEMARK_CAIRO=OFF), which only the vector formats
# need. The cache of faces is one of the benchmark's own (XDG_CACHE_HOME in its folder).
set -euo pipefail
STRIPEMARK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$STRIPEMARK_ROOT/scripts/common.sh"
ensure_packages hyperfine python3 g++ cmake
rounds=${1:-10}
runs=${2:-30}

build="$STRIPEMARK_ROOT/build/startup"
BUILD_TARGET=stripemark build_into "$build" -DCMAKE_BUILD_TYPE=Release -DSTRIPEMARK_TESTS=OFF \
  -DSTRIPEMARK_BENCH=OFF -DSTRIPEMARK_CAIRO=OFF
stripemark="$build/stripemark"
work=$(mktemp -d "${STRIPEMARK_BENCH_DIR:-$STRIPEMARK_ROOT/build}/startup-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/write_file" "$STRIPEMARK_ROOT/bench/write_file.c"
export XDG_CACHE_HOME="$work/cache"
cd "$work"

"$stripemark" 12 -o notext.bmp --notext
"$stripemark" 12 -o label.bmp # writes the cache of faces
bytes=$(stat -c %s notext.bmp)

# Rounds of hyperfine, each running every command in turn, so that a machine whose load drifts
# weighs on all of them alike; a figure is the median over the rounds of each round's median,
# and a ratio the median of the rounds' ratios.
for round in $(seq "$rounds"); do
  # (hyperfine takes one --prepare for every command, so each has its own.)
  hyperfine -N --warmup 5 --runs "$runs" --export-json "round-$round.json" \
    --prepare true --prepare true --prepare true --prepare "rm -rf $XDG_CACHE_HOME" \
    -n label "$stripemark 12 -o x.bmp" \
    -n notext "$stripemark 12 -o y.bmp --notext" \
    -n floor "$work/write_file z.bmp $bytes" \
    -n uncached "$stripemark 12 -o u.bmp" >/dev/null 2>&1
done

python3 - round-*.json <<'PY'
import json, statistics, sys
rounds = [{r["command"]: r["median"] * 1000 for r in json.load(open(path))["results"]}
          for path in sys.argv[1:]]
print(f"{len(rounds)} rounds of hyperfine")
for name, what in [("label", "stripemark 12 -o x.bmp (cache of faces fresh)"),
                   ("notext", "stripemark 12 -o y.bmp --notext"),
                   ("floor", "a C program that only writes the file"),
                   ("uncached", "stripemark 12 -o u.bmp, cache emptied before each run")]:
    print(f"{statistics.median(r[name] for r in rounds):8.2f} ms  {what}")
for a, b, bound in [("label", "notext", "at most 2x"), ("notext", "floor", "at most 2x"),
                    ("uncached", "label", "what the cache saves")]:
    ratios = sorted(r[a] / r[b] for r in rounds)
    print(f"{statistics.median(ratios):8.2f}x   {a} / {b} ({bound}; rounds "
          f"{ratios[0]:.2f} to {ratios[-1]:.2f})")
PY

# The shared objects each run loads.
loaded() {
  LD_DEBUG=files "$@" 2>&1 >/dev/null |
    sed -n 's/.*file=\([^ ]*\) \[0\];  \(needed\|dynamically loaded\) by.*/\1/p' | sort -u | tr '\n' ' '
}
echo "label loads:  $(loaded "$stripemark" 12 -o x.bmp)"
echo "notext loads: $(loaded "$stripemark" 12 -o y.bmp --notext)"
rm -rf "$XDG_CACHE_HOME"
echo "uncached loads: $(loaded "$stripemark" 12 -o u.bmp)"
