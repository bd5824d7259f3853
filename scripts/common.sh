# Shared by the scripts: makes sure the Debian packages the build and the tests need are there.
# Sourced, not run.

# What the stripemark command alone needs to build and run (scripts/demo).
STRIPEMARK_COMMAND_PACKAGES=(
  g++ cmake make pkg-config
  libfreetype-dev libfontconfig-dev libharfbuzz-dev fonts-dejavu-core fonts-ocr-b
  libisal-dev libcli11-dev libtomlplusplus-dev libpng-dev
)
# Everything: the whole build, the tests and their tools, the packages' checks.
STRIPEMARK_PACKAGES=(
  "${STRIPEMARK_COMMAND_PACKAGES[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  zbar-tools zxing-cpp-tools dmtx-utils netpbm librsvg2-bin libxml2-utils
  ghostscript poppler-utils qpdf iso-codes hyperfine valgrind glabels-data
  python3 python3-dev pybind11-dev python3-pybind11 python3-pytest python3-pil python3-numpy
  qt6-base-dev
  clang libclang-rt-14-dev clang-format
  dpkg-dev file lintian man-db bash-completion
)

# Installs what is missing of the packages named (all of STRIPEMARK_PACKAGES without any).
ensure_packages() {
  local missing=()
  local package
  [ $# -gt 0 ] || set -- "${STRIPEMARK_PACKAGES[@]}"
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep "install ok installed" >/dev/null; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them, as root, with: apt-get install ${missing[*]}" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null
}

# Configures and builds into $1 with any further CMake arguments; BUILD_TARGET, when set, names
# the one target to build.
build_into() {
  local dir=$1
  shift
  cmake -S "$STRIPEMARK_ROOT" -B "$dir" "$@" >/dev/null &&
    cmake --build "$dir" -j "$(nproc)" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
}
