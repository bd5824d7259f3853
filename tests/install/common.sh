# Shared by the install tests. Sourced, not run.

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# What zbarimg reads in an image file, or nothing.
read_barcode() {
  zbarimg -q --raw "$1" 2>/dev/null || true
}

# Writes the README's C++ example (the first cpp block of "Use it as a library") to $2.
readme_example() {
  awk '/^## Use it as a library/ { in_section = 1 } in_section && /^```cpp$/ { code = 1; next }
       code && /^```$/ { exit } code { print }' "$1/README.md" >"$2"
  [ -s "$2" ] || fail "no example in the README"
}

# The version the build at $1 carries, from its generated header.
built_version() {
  sed -n 's/^#define STRIPEMARK_VERSION "\(.*\)"$/\1/p' "$1/include/stripemark/version.h"
}

# Runs the Qt consumer built in $1 off-screen and checks what it says and the picture it saves
# into $2.
check_qt_consumer() {
  local said
  said=$(QT_QPA_PLATFORM=offscreen timeout 60 "$1/qt_consumer" 0123456789 "$2/qt.png" 2>/dev/null)
  [ "$said" = "drawn 438 438: Object doesn't support this property or method" ] ||
    fail "the Qt consumer said: $said"
  [ "$(read_barcode "$2/qt.png")" = 0123456789 ] || fail "the Qt consumer's picture"
}
