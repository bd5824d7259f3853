#!/usr/bin/env bash
# Checks what a shared typed library exports against its public headers: every defined dynamic
# symbol, demangled, lies in namespace stripemark and is made only of names the headers declare
# (their comments left out), and every function and class the headers mark STRIPEMARK_EXPORT is
# there.
# Arguments: the library, the public headers.
set -euo pipefail
library=$1
shift
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The symbols without their ABI tags ("[abi:cxx11]").
symbols=$(nm -D --defined-only --demangle "$library" |
  awk '$2 != "A" { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' | sed 's/\[abi:[^]]*\]//g' |
  sort -u)
[ -n "$symbols" ] || fail "$library exports nothing"
code=$(sed 's://.*$::' "$@")
declared=$(grep -oE '[A-Za-z_][A-Za-z0-9_]*' <<<"$code" | sort -u)

while IFS= read -r symbol; do
  name=$symbol
  for kind in "typeinfo name for " "typeinfo for " "vtable for "; do name=${name#"$kind"}; done
  [[ $name == stripemark::* ]] || fail "exported outside namespace stripemark: $symbol"
  qualified=${name%%(*}
  for part in ${qualified//::/ }; do
    # A destructor is its class's name; an operator, the word "operator" in the headers.
    part=${part#\~}
    [[ $part == operator* ]] && part=operator
    grep -qxF "$part" <<<"$declared" || fail "exported but not in the public header: $symbol"
  done
done <<<"$symbols"

marked=$({
  grep -oE 'class STRIPEMARK_EXPORT [A-Za-z0-9_]+' <<<"$code"
  grep -oE '^STRIPEMARK_EXPORT [^(]*[A-Za-z0-9_]+\(' <<<"$code" | sed 's/($//'
} | sed -E 's/.*[^A-Za-z0-9_]//' | sort -u)
[ -n "$marked" ] || fail "nothing in $* is marked STRIPEMARK_EXPORT"
for name in $marked; do
  grep -qE "(^|for )stripemark::$name(\(|::|$)" <<<"$symbols" ||
    fail "stripemark::$name is marked for export but $library does not export it"
done
echo "$(wc -l <<<"$symbols") symbols, all of the public interface; exported: $(echo $marked)"
