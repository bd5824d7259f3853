#!/usr/bin/env bash
# Checks which shared libraries the command loads: writing a labelled PDF, EPS or sheet loads no
# cairo, pixman, X11 or xcb library, and drawing a BMP loads no HarfBuzz (it embeds no face).
# Arguments: the stripemark command.
set -euo pipefail
stripemark=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/stripemark_loads.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
# The libraries the dynamic loader opens for a run, one a line.
loaded() {
  LD_DEBUG=files "$stripemark" "$@" 2>&1 >/dev/null |
    sed -n 's/.*file=\([^ ]*\) \[0\]; *generating link map.*/\1/p' | sort -u
}
printf '0123\n4567\n' >lines.txt
for run in "-o x.pdf 01234567" "-o x.eps 01234567" "--batch lines.txt --sheet a4 --grid 2x8 -o s.pdf"; do
  # shellcheck disable=SC2086
  libraries=$(loaded $run)
  [ -n "$libraries" ] || fail "no library seen loaded for $run"
  if grep -E 'cairo|pixman|X11|xcb|Xrender|Xext' <<<"$libraries" >/dev/null; then
    fail "$run loads $(grep -E 'cairo|pixman|X11|xcb|Xrender|Xext' <<<"$libraries" | tr '\n' ' ')"
  fi
done
grep -q harfbuzz <<<"$(loaded -o x.pdf 01234567)" || fail "a labelled PDF loads no HarfBuzz"
if grep -q harfbuzz <<<"$(loaded -o x.bmp 01234567)"; then fail "a BMP loads HarfBuzz"; fi
echo "a labelled PDF loads: $(loaded -o x.pdf 01234567 | tr '\n' ' ')"
