#!/usr/bin/env bash
# Draws the corpus with the stripemark command $1 and compares every file's SHA-256 digest with
# those of release 2.0.0 (release-2.0.0.sha256, made by draw.sh with that release's command): the
# same bytes, or for a PNG file the same chunks and the same image data once inflated.
# A drawing changed on purpose is recorded there by a new line of digests, in the same commit.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bash "$here/draw.sh" "$1" "$out" >"$out.sha256" 2>/dev/null
if diff -u "$here/release-2.0.0.sha256" "$out.sha256"; then
  echo "$(wc -l <"$out.sha256") files the same as release 2.0.0's"
  rm -f "$out.sha256"
else
  rm -f "$out.sha256"
  echo "the files above differ from release 2.0.0's (- 2.0.0, + now)" >&2
  exit 1
fi
