#!/usr/bin/env bash
# The PNG files' sizes against release 2.0.0's, drawn in one run: builds the 2.0.0 commit (a git
# worktree in a temporary folder) and the current tree, both Release, draws the same symbols with
# both commands (those of the benchmarks, turned and long ones among them, and every PNG case of
# the corpus), checks that each pair holds the same image, and prints each size, the ratio
# current / 2.0.0, the total and the worst case. The goal: no file more than 1.10 times 2.0.0's.
#
#   bash bench/png_sizes.sh
#
# STRIPEMARK_RELEASE names another commit to compare with; JOBS the build's parallel jobs (6).
# STRIPEMARK_OLD and STRIPEMARK_NEW, when set, are commands already built to use instead.
set -euo pipefail
STRIPEMARK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$STRIPEMARK_ROOT/scripts/common.sh"
ensure_packages
release=${STRIPEMARK_RELEASE:-eee5205}
jobs=${JOBS:-6}

work=$(mktemp -d "${TMPDIR:-/tmp}/stripemark-png-sizes.XXXXXX")
cleanup() {
  git -C "$STRIPEMARK_ROOT" worktree remove --force "$work/release" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# command_build SOURCE BUILD: the command of the tree at SOURCE, Release, into BUILD.
command_build() {
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DSTRIPEMARK_BENCH=OFF -DSTRIPEMARK_TESTS=OFF \
    -DSTRIPEMARK_INSTALL=OFF -DSTRIPEMARK_QT=OFF -DSTRIPEMARK_PYTHON=OFF >/dev/null &&
    cmake --build "$2" -j "$jobs" --target stripemark >/dev/null
}
old=${STRIPEMARK_OLD:-}
new=${STRIPEMARK_NEW:-}
if [ -z "$old" ]; then
  echo "Building $release (Release)..." >&2
  git -C "$STRIPEMARK_ROOT" worktree add --quiet --detach "$work/release" "$release"
  command_build "$work/release" "$work/release-build"
  old=$work/release-build/stripemark
fi
if [ -z "$new" ]; then
  echo "Building the current tree (Release)..." >&2
  command_build "$STRIPEMARK_ROOT" "$STRIPEMARK_ROOT/build/png-sizes"
  new=$STRIPEMARK_ROOT/build/png-sizes/stripemark
fi

# The symbols: a name and the command's arguments, as in tests/corpus/cases.txt.
cases=$work/cases.txt
cat >"$cases" <<'EOF'
bench-20.png          12345678901234567890
bench-20-turned.png   12345678901234567890 --rotate 90
bench-20-270.png      12345678901234567890 --rotate 270
bench-80.png          31415926535897932384626433832795028841971693993751058209749445923078164062862089
bench-80-turned.png   31415926535897932384626433832795028841971693993751058209749445923078164062862089 --rotate 90
bench-80-wide.png     31415926535897932384626433832795028841971693993751058209749445923078164062862089 --module-width 6 --rotate 90
bench-1.png           7
bench-20-plain.png    12345678901234567890 --notext
bench-20-w1.png       12345678901234567890 --module-width 1
bench-20-300dpi.png   12345678901234567890 --dpi 300 --x-dim 0.25mm --height 12mm
bench-text.png        --text 'AB-12 shelf 4'
EOF
grep '\.png ' "$STRIPEMARK_ROOT/tests/corpus/cases.txt" >>"$cases"

draw() {  # draw COMMAND FOLDER
  local command=$1 folder=$2
  mkdir -p "$folder"
  while IFS= read -r line; do
    name=${line%% *}
    eval "set -- ${line#"$name"}"
    (cd "$folder" && "$command" "$@" -o "$name" 2>/dev/null)
  done <"$cases"
}
draw "$old" "$work/old"
draw "$new" "$work/new"

python3 - "$work" "$release" <<'EOF'
import os, sys, zlib

work, release = sys.argv[1], sys.argv[2]


def content(path):  # the chunks but IDAT, and the image data inflated
    data = open(path, "rb").read()
    at, idat, rest = 8, b"", []
    while at < len(data):
        n = int.from_bytes(data[at:at + 4], "big")
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + n]
        if kind == b"IDAT":
            idat += body
        else:
            rest.append(kind + body)
        at += 12 + n
    return rest, zlib.decompress(idat)


rows, worst = [], None
for name in sorted(os.listdir(f"{work}/old")):
    a, b = f"{work}/old/{name}", f"{work}/new/{name}"
    if content(a) != content(b):
        sys.exit(f"{name}: the images differ")
    old, new = os.path.getsize(a), os.path.getsize(b)
    rows.append((name, old, new))
    if worst is None or new / old > worst[2] / worst[1]:
        worst = (name, old, new)
print(f"PNG sizes, current / {release} (the same images):")
for name, old, new in rows:
    print(f"  {name:24} {old:7} -> {new:7}  {new / old:.3f}")
total_old, total_new = sum(r[1] for r in rows), sum(r[2] for r in rows)
print(f"  {'total':24} {total_old:7} -> {total_new:7}  {total_new / total_old:.3f}")
print(f"worst: {worst[0]} {worst[2] / worst[1]:.3f} (goal <= 1.10)")
EOF
