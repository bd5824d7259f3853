#!/usr/bin/env bash
# The library's speed against release 2.0.0, measured in one run: builds the 2.0.0 commit (a git
# worktree in a temporary folder) and the current tree, both Release, each with its own library
# benchmark (bench/library_bench.cpp), and the current tree's bench/release_encode_bench.cpp
# (Encode through the public header alone) against each tree's library, then runs the programs
# in turn for a few rounds, the order swapped every round, and prints for every benchmark both
# have the time of each and the ratio current / 2.0.0 (the median of the rounds' ratios, with
# their least and greatest). Draw to BMP and to PNG, and Encode of a 40-character text, have the
# goal "<= 1.05": no slower than 2.0.0.
#
#   bash bench/compare_release.sh [ROUNDS]     (default 7 rounds)
#
# STRIPEMARK_RELEASE names another commit to compare with; JOBS the build's parallel jobs (6);
# STRIPEMARK_CPU, when set, the processor both programs run on (taskset), for a busy machine.
set -euo pipefail
STRIPEMARK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$STRIPEMARK_ROOT/scripts/common.sh"
ensure_packages
rounds=${1:-7}
release=${STRIPEMARK_RELEASE:-eee5205}
jobs=${JOBS:-6}

work=$(mktemp -d "${TMPDIR:-/tmp}/stripemark-compare.XXXXXX")
cleanup() {
  git -C "$STRIPEMARK_ROOT" worktree remove --force "$work/release" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
git -C "$STRIPEMARK_ROOT" worktree add --quiet --detach "$work/release" "$release"

# bench_build SOURCE BUILD: the library benchmark of the tree at SOURCE, Release, into BUILD.
bench_build() {
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DSTRIPEMARK_BENCH=ON -DSTRIPEMARK_TESTS=OFF \
    -DSTRIPEMARK_INSTALL=OFF -DSTRIPEMARK_QT=OFF -DSTRIPEMARK_PYTHON=OFF >/dev/null &&
    cmake --build "$2" -j "$jobs" --target library_bench >/dev/null
}
# encode_build SOURCE BUILD: the current tree's bench/release_encode_bench.cpp against the library
# of the tree at SOURCE, which a small project takes in as a subproject (so that it builds the
# library alone), Release, into BUILD.
encode_build() {
  mkdir -p "$2.project"
  cat >"$2.project/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(release_encode LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
add_subdirectory("$1" stripemark)
find_package(benchmark REQUIRED)
add_executable(release_encode_bench "$STRIPEMARK_ROOT/bench/release_encode_bench.cpp")
target_link_libraries(release_encode_bench PRIVATE Stripemark::stripemark benchmark::benchmark
                      benchmark::benchmark_main)
EOF
  cmake -S "$2.project" -B "$2" -DCMAKE_BUILD_TYPE=Release -DSTRIPEMARK_QT=OFF \
    -DSTRIPEMARK_PYTHON=OFF >/dev/null &&
    cmake --build "$2" -j "$jobs" --target release_encode_bench >/dev/null
}
echo "Building $release and the current tree (Release)..." >&2
bench_build "$work/release" "$work/release-build"
bench_build "$STRIPEMARK_ROOT" "$STRIPEMARK_ROOT/build/compare"
encode_build "$work/release" "$work/release-encode"
encode_build "$STRIPEMARK_ROOT" "$work/current-encode"
programs=("$work/release-build/library_bench" "$STRIPEMARK_ROOT/build/compare/library_bench")
encoders=("$work/release-encode/release_encode_bench" "$work/current-encode/release_encode_bench")
pin=()
[ -z "${STRIPEMARK_CPU:-}" ] || pin=(taskset -c "$STRIPEMARK_CPU")

for ((round = 0; round < rounds; ++round)); do
  echo "Round $((round + 1)) of $rounds..." >&2
  order=(0 1)
  ((round % 2 == 0)) || order=(1 0)
  for which in "${order[@]}"; do
    for part in library encode; do
      program=${programs[$which]}
      [ "$part" = library ] || program=${encoders[$which]}
      "${pin[@]}" "$program" --benchmark_min_time=0.2 \
        --benchmark_out="$work/$which.$round.$part.json" --benchmark_out_format=json \
        >/dev/null 2>"$work/log" || {
        cat "$work/log" >&2
        exit 1
      }
    done
  done
done

python3 - "$work" "$rounds" "$release" <<'EOF'
import json, statistics, sys

work, rounds, release = sys.argv[1], int(sys.argv[2]), sys.argv[3]
goals = {"BM_Draw": "<= 1.05", "BM_DrawPng": "<= 1.05", "BM_EncodeText40": "<= 1.05"}


scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


# The time per iteration of every benchmark of one tree's round (its two programs), in
# microseconds.
def times(which, round):
    runs = []
    for part in ("library", "encode"):
        with open(f"{work}/{which}.{round}.{part}.json") as f:
            runs += json.load(f)["benchmarks"]
    return {r["name"]: r["real_time"] * scale[r["time_unit"]]
            for r in runs if r.get("run_type", "iteration") == "iteration"}


rows = [(times(0, r), times(1, r)) for r in range(rounds)]
names = [n for n in rows[0][0] if all(n in old and n in new for old, new in rows)]
print(f"current / {release}, {rounds} rounds (median of the rounds' ratios, least and greatest):")
for name in names:
    ratios = [new[name] / old[name] for old, new in rows]
    old = statistics.median(old[name] for old, _ in rows)
    new = statistics.median(new[name] for _, new in rows)
    goal = f" (goal {goals[name]})" if name in goals else ""
    print(f"  {name:28} {old:10.2f} us -> {new:10.2f} us  ratio "
          f"{statistics.median(ratios):.3f} [{min(ratios):.3f}, {max(ratios):.3f}]{goal}")
EOF
