#!/usr/bin/env bash
# Draws the corpus with the stripemark command $1 into the folder $2: every case of cases.txt,
# the batches and sheets below, and the control's scripts; then lists the files' SHA-256 digests,
# sorted by name, on standard output (a PNG file's of its chunks with the image data inflated, so
# that the same image compressed otherwise lists the same: see digests.py).
set -euo pipefail
stripemark=$(realpath "$1")
out=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$out"
cd "$out"
while IFS= read -r line; do
  case $line in '#'* | '') continue ;; esac
  name=${line%% *}
  eval "set -- ${line#"$name"}"
  "$stripemark" "$@" -o "$name"
done <"$here/cases.txt"
"$stripemark" --batch "$here/batch.txt" -o 'batch-number/~~~.png' >/dev/null
"$stripemark" --batch "$here/batch.txt" -o 'batch-digits/{digits}.bmp' -j 1 >/dev/null
"$stripemark" --batch "$here/batch.txt" --text -o 'batch-text/~.svg' >/dev/null
"$stripemark" --batch "$here/sheet.txt" --sheet a4 --label-size 63.5x38.1mm \
  --margins 7.2mm,15.15mm --gap 2.5mm,0mm --dpi 300 --x-dim 0.25mm --height 12mm \
  -o sheet-a4.pdf >/dev/null
"$stripemark" --batch "$here/sheet.txt" --sheet 100x150mm --grid 2x3 --notext --module-width 1 -o sheet-grid.pdf \
  >/dev/null
"$stripemark" run "$here/vertical.script" >/dev/null
"$stripemark" run "$here/plain.script" >/dev/null
find . -type f | sort | python3 "$here/digests.py"
