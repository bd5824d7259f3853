#!/usr/bin/env bash
# Installs the build as a user installs it into a prefix of their own (~/.local, with HOME a
# temporary folder), and checks what is there: the programs on the prefix's PATH, the manual
# page that man finds from it, the completion, the Python module that /usr/bin/python3 imports
# without PYTHONPATH; then builds and runs a project of its own against the package
# (find_package, and Stripemark::qt when the Qt host is built) and the README's example
# (pkg-config), and reads their files back.
# Arguments: the build folder, the source folder, the C++ compiler, extra compiler flags.
# STRIPEMARK_PYTHON_ENV holds the NAME=VALUE settings a sanitized module needs in the interpreter.
set -euo pipefail
build=$1 source=$2 compiler=$3 flags=${4:-}
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/stripemark_install.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
prefix=$HOME/.local
version=$(built_version "$build")
qt=$([ -x "$build/stripemark-studio" ] && echo yes || echo no)
python=$(ls "$build"/python/stripemark.cpython-*.so >/dev/null 2>&1 && echo yes || echo no)

cmake --install "$build" --prefix "$prefix" >"$work/install.log"
# Only the public headers are installed.
headers=$(cd "$prefix/include" && find . -type f | sort | tr '\n' ' ')
want="./stripemark/batch.h ./stripemark/error.h ./stripemark/export.h ./stripemark/formats.h ./stripemark/label.h ./stripemark/name_pattern.h "
want+="./stripemark/paper.h "
[ "$qt" = yes ] && want+="./stripemark/qt/event_loop_yield.h ./stripemark/qt/picbox_widget.h "
want+="./stripemark/stripemark.h ./stripemark/version.h "
[ "$headers" = "$want" ] || fail "installed headers: $headers"
# They name nothing of the control or its runtime, nor a header of ours that is not installed.
if grep -nE 'platform::|control::|#include "(platform|runtime|encoding|render|bitmap|control|library|qt)/' \
    -r "$prefix/include"; then
  fail "an installed header shows the control, its runtime or a header not installed"
fi

# The programs, the manual page and the completion, found from the prefix's bin on PATH.
export PATH=$prefix/bin:$PATH
[ "$(stripemark --version)" = "stripemark $version" ] || fail "stripemark --version"
if [ "$qt" = yes ]; then
  said=$(QT_QPA_PLATFORM=offscreen timeout 60 stripemark-studio --version)
  [ "$said" = "stripemark-studio $version" ] || fail "stripemark-studio --version: $said"
  [ "$(man -w stripemark-studio)" = "$prefix/share/man/man1/stripemark-studio.1.gz" ] ||
    fail "man finds stripemark-studio at '$(man -w stripemark-studio)'"
fi
[ "$(man -w stripemark)" = "$prefix/share/man/man1/stripemark.1.gz" ] ||
  fail "man finds stripemark at '$(man -w stripemark)'"
man stripemark 2>/dev/null | grep 'stripemark .* Code 128 barcodes' >/dev/null || fail "man stripemark"
if [ -f /usr/share/bash-completion/bash_completion ]; then
  completed=$(bash -c 'source /usr/share/bash-completion/bash_completion
    source "$1/share/bash-completion/completions/stripemark"
    COMP_WORDS=(stripemark 12 --rotate ""); COMP_CWORD=3; COMP_LINE="stripemark 12 --rotate "
    COMP_POINT=${#COMP_LINE}; _stripemark; echo "${COMPREPLY[*]}"' _ "$prefix")
  [ "$completed" = "0 90 180 270" ] || fail "the completion of --rotate: '$completed'"
fi

# The module, where the user's /usr/bin/python3 looks, and the README's example with it.
if [ "$python" = yes ]; then
  # shellcheck disable=SC2086
  said=$(cd "$work" && env -u PYTHONPATH ${STRIPEMARK_PYTHON_ENV:-} /usr/bin/python3 -c \
    'import stripemark; print(stripemark.__file__, stripemark.__version__)')
  [[ $said == "$prefix/lib/python3."*"/site-packages/stripemark.cpython-"*".so $version" ]] ||
    fail "the module: $said"
  readme_block "$source" "Use it from Python" python "$work/example.py"
  # shellcheck disable=SC2086
  (cd "$work" && env -u PYTHONPATH ${STRIPEMARK_PYTHON_ENV:-} /usr/bin/python3 example.py \
    >/dev/null) || fail "the README's Python example"
  [ "$(read_barcode "$work/label.png")" = 12345678901234567890 ] ||
    fail "the README's Python example's label.png"
fi

major=${version%%.*}
cmake -S "$source/tests/install" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" -DSTRIPEMARK_EXPECTED_MAJOR="$major" \
  -DSTRIPEMARK_QT_CONSUMER="$qt" >/dev/null
cmake --build "$work/consumer" >/dev/null
mkdir "$work/out"
said=$("$work/consumer/consumer" 0123456789 "$work/out")
[ "$said" = "$version 13 '12x4': character 3, 'x', is not a digit 0 to 9" ] ||
  fail "consumer said: $said"
rsvg-convert "$work/out/consumer.svg" -o "$work/out/consumer-svg.png"
for file in consumer.bmp consumer.png consumer-svg.png; do
  read=$(read_barcode "$work/out/$file")
  [ "$read" = 0123456789 ] || fail "$file reads as '$read'"
done
if [ "$qt" = yes ]; then check_qt_consumer "$work/consumer" "$work/out"; fi

# The README's example, compiled with the flags pkg-config gives and no others of its own.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
readme_example "$source" "$work/example.cpp"
# shellcheck disable=SC2046,SC2086
"$compiler" $flags "$work/example.cpp" -o "$work/example" $(pkg-config --cflags --libs stripemark)
(cd "$work/out" && "$work/example" >/dev/null)
read=$(read_barcode "$work/out/label.png")
[ "$read" = 0123456789 ] || fail "the README's label.png reads as '$read'"
pages=$(pdfinfo "$work/out/sheet.pdf" 2>/dev/null | sed -n 's/^Pages: *//p')
[ "$pages" = 5 ] || fail "the README's sheet.pdf has '$pages' pages, not 5"
