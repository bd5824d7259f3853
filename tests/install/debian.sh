#!/usr/bin/env bash
# Makes the Debian packages of a shared release build configured for /usr, checks their names,
# file lists, maintainer, maintainer scripts and lintian's verdict (with its informational tags:
# the binaries hardened, the library's missing symbols file answered), unpacks them into a
# throwaway root, and there runs the command (zbarimg reads what it draws), the studio and the
# manual page, imports the Python module, and builds the README's example (pkg-config) and a
# project of its own (find_package) against the development package, and a Qt program against
# Stripemark::qt. Last, as root, apt installs, removes and purges them on a throwaway copy of the
# system (apt_lifecycle.sh), and the machine's own packages are checked to be as they were.
# Arguments: the build folder, the source folder. Exit status 77 (skipped) without the tools, or
# without root for the last part (everything before it has passed then).
set -euo pipefail
build=$1 source=$2
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
for tool in cpack dpkg-deb dpkg-shlibdeps lintian zbarimg pkg-config; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is missing (scripts/common.sh lists the packages to install)" >&2
    exit 77
  fi
done
work=$(mktemp -d "${TMPDIR:-/tmp}/stripemark_debian.XXXXXX")
trap 'rm -rf "$work"' EXIT
version=$(built_version "$build")
major=${version%%.*}
library=libstripemark$major
multiarch=$(gcc -dumpmachine)
lib=usr/lib/$multiarch
suffix=$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
module=stripemark$suffix
studio=$([ -x "$build/stripemark-studio" ] && echo yes || echo no)

rm -rf "$build/packages"
(cd "$build" && cpack -G DEB -B "$build/packages" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }

# The packages and what each holds (files and links; the folders follow from them).
declare -A expected=(
  [stripemark]="usr/bin/stripemark
usr/share/bash-completion/completions/stripemark
usr/share/man/man1/stripemark.1.gz"
  [$library]="$lib/libstripemark.so.$major
$lib/libstripemark.so.$version
usr/share/lintian/overrides/$library"
  [libstripemark-dev]="$lib/cmake/Stripemark/StripemarkConfig.cmake
$lib/cmake/Stripemark/StripemarkConfigVersion.cmake
$lib/cmake/Stripemark/StripemarkTargets-release.cmake
$lib/cmake/Stripemark/StripemarkTargets.cmake
$lib/libstripemark.so
$lib/pkgconfig/stripemark.pc
usr/include/stripemark/batch.h
usr/include/stripemark/error.h
usr/include/stripemark/export.h
usr/include/stripemark/formats.h
usr/include/stripemark/label.h
usr/include/stripemark/name_pattern.h
usr/include/stripemark/paper.h
usr/include/stripemark/stripemark.h
usr/include/stripemark/version.h"
  [python3-stripemark]="usr/lib/python3/dist-packages/$module
usr/lib/python3/dist-packages/stripemark.pyi"
)
if [ "$studio" = yes ]; then
  expected[stripemark-studio]="usr/bin/stripemark-studio
usr/share/man/man1/stripemark-studio.1.gz"
  expected[libstripemark-qt-dev]="$lib/cmake/Stripemark/StripemarkQtTargets-release.cmake
$lib/cmake/Stripemark/StripemarkQtTargets.cmake
$lib/libstripemark-control.a
$lib/libstripemark-qt.a
usr/include/stripemark/qt/event_loop_yield.h
usr/include/stripemark/qt/picbox_widget.h"
fi
made=$(cd "$build/packages" && ls -- *.deb | sort | tr '\n' ' ')
want=$(for package in "${!expected[@]}"; do echo "${package}_${version}_amd64.deb"; done | sort |
  tr '\n' ' ')
[ "$made" = "$want" ] || fail "packages made: $made; expected: $want"
for package in "${!expected[@]}"; do
  deb=$build/packages/${package}_${version}_amd64.deb
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$package has another version"
  listed=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's:^\./::' | grep -v '/$' | sort)
  files="${expected[$package]}
usr/share/doc/$package/changelog.gz
usr/share/doc/$package/copyright"
  [ "$listed" = "$(sort <<<"$files")" ] ||
    fail "$package holds:"$'\n'"$listed"$'\n'"expected:"$'\n'"$(sort <<<"$files")"
  dpkg-deb -x "$deb" "$work/root"
done
# The command and the studio need the library's package; the binaries' own dependencies are there.
for package in stripemark stripemark-studio; do
  [ -n "${expected[$package]:-}" ] || continue
  depends=$(dpkg-deb -f "$build/packages/${package}_${version}_amd64.deb" Depends)
  [[ $depends == *"$library (= $version)"* && $depends == *libc6* ]] ||
    fail "$package depends on: $depends"
done

# The packages name the maintainer the build was given, in their changelogs too.
for package in "${!expected[@]}"; do
  deb=$build/packages/${package}_${version}_amd64.deb
  said=$(dpkg-deb -f "$deb" Maintainer)
  [ "$said" = "$test_maintainer" ] || fail "$package's maintainer is '$said'"
  dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/doc/$package/changelog.gz" | gzip -dc |
    grep -F -- " -- $test_maintainer  " >/dev/null || fail "$package's changelog is not signed by the maintainer"
done
# No package has maintainer scripts: the library's loader cache is dpkg's ldconfig trigger's, and
# a postrm would keep a removed package in dpkg's database until it is purged.
for package in "${!expected[@]}"; do
  scripts=$(dpkg-deb --ctrl-tarfile "$build/packages/${package}_${version}_amd64.deb" | tar -t |
    sed 's:^\./::' | grep -E '^(preinst|postinst|prerm|postrm|config)$' | tr '\n' ' ' || true)
  [ -z "$scripts" ] || fail "$package has maintainer scripts: $scripts"
done
[ "$(dpkg-deb --ctrl-tarfile "$build/packages/${library}_${version}_amd64.deb" |
  tar -xO ./triggers)" = "activate-noawait ldconfig" ] || fail "$library has no ldconfig trigger"

# lintian: no errors; its warnings and informational tags are shown, and none of these: the
# binaries are built with Debian's hardening, and the library's missing symbols file is
# answered by its override.
lintian --display-info --tag-display-limit 0 --fail-on error "$build"/packages/*.deb 2>/dev/null |
  tee "$work/lintian.log" >&2 || fail "lintian found errors"
for tag in hardening-no-bindnow hardening-no-fortify-functions hardening-no-relro \
  no-symbols-control-file maintscript-calls-ldconfig; do
  if grep -q ": $tag" "$work/lintian.log"; then fail "lintian: $tag"; fi
done

# The installed command, with the installed library, draws a file zbarimg reads.
root=$work/root
export LD_LIBRARY_PATH=$root/$lib
ldd "$root/usr/bin/stripemark" | grep "libstripemark.so.$major => $root/$lib/" >/dev/null ||
  fail "the command does not load the installed library"
[ "$("$root/usr/bin/stripemark" --version)" = "stripemark $version" ] || fail "stripemark --version"
(cd "$work" && "$root/usr/bin/stripemark" 0123456789 -o label.png)
[ "$(read_barcode "$work/label.png")" = 0123456789 ] || fail "the installed command's label.png"
man -l "$root/usr/share/man/man1/stripemark.1.gz" 2>&1 | grep 'stripemark .* Code 128' >/dev/null ||
  fail "the manual page"
if [ "$studio" = yes ]; then
  said=$(QT_QPA_PLATFORM=offscreen timeout 60 "$root/usr/bin/stripemark-studio" --version)
  [ "$said" = "stripemark-studio $version" ] || fail "stripemark-studio --version: $said"
fi

# The installed module, from the root's dist-packages.
said=$(cd "$work" && PYTHONPATH=$root/usr/lib/python3/dist-packages /usr/bin/python3 -c '
import stripemark
stripemark.save("12345678901234567890", "module.png")
print(stripemark.__file__, stripemark.__version__)')
[ "$said" = "$root/usr/lib/python3/dist-packages/$module $version" ] || fail "the module: $said"
[ "$(read_barcode "$work/module.png")" = 12345678901234567890 ] || fail "the module's module.png"

# The README's example with the flags pkg-config gives (the .pc finds its prefix from its own
# place), and a project of its own through find_package.
export PKG_CONFIG_LIBDIR=$root/$lib/pkgconfig:/usr/lib/$multiarch/pkgconfig:/usr/share/pkgconfig
readme_example "$source" "$work/example.cpp"
# shellcheck disable=SC2046
g++ "$work/example.cpp" -o "$work/example" $(pkg-config --cflags --libs stripemark)
rm "$work/label.png"
(cd "$work" && ./example >/dev/null)
[ "$(read_barcode "$work/label.png")" = 0123456789 ] || fail "the README's example's label.png"
cmake -S "$source/tests/install" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$root/usr" \
  -DSTRIPEMARK_EXPECTED_MAJOR="$major" -DSTRIPEMARK_QT_CONSUMER="$studio" >/dev/null
cmake --build "$work/consumer" >/dev/null
mkdir "$work/out"
said=$("$work/consumer/consumer" 0123456789 "$work/out")
[ "$said" = "$version 13 '12x4': character 3, 'x', is not a digit 0 to 9" ] ||
  fail "consumer said: $said"
[ "$(read_barcode "$work/out/consumer.png")" = 0123456789 ] || fail "the consumer's consumer.png"
if [ "$studio" = yes ]; then check_qt_consumer "$work/consumer" "$work/out"; fi

# apt install, remove and purge as a user does, on a copy of the system that vanishes with its
# mount namespace; then the machine's own packages of these names, and its loader's cache, are
# as they were before.
machine_state() {
  dpkg-query -W -f='${Package} ${db:Status-Abbrev} ${Version}\n' "${!expected[@]}" 2>/dev/null || true
  /sbin/ldconfig -p | grep libstripemark || true
}
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: apt install, remove and purge of the packages need root" >&2
  exit 77
fi
if ! unshare --mount true 2>/dev/null; then
  echo "SKIPPED: apt install, remove and purge of the packages need a mount namespace" >&2
  exit 77
fi
before=$(machine_state)
mkdir "$work/system"
unshare --mount --propagation private bash "$(dirname "${BASH_SOURCE[0]}")/apt_lifecycle.sh" \
  "$build/packages" "$work/system" "$version" "$multiarch" "${!expected[@]}"
[ "$(machine_state)" = "$before" ] ||
  fail "the machine's packages changed:"$'\n'"$before"$'\n'"now:"$'\n'"$(machine_state)"
