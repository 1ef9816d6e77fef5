#!/usr/bin/env bash
# Builds the whole suite with AddressSanitizer and UBSan (warnings are
# errors) and runs every unit and end-to-end test; then builds the Debian
# package and checks it.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"
PACKAGES=(cmake g++ make pkg-config libgtest-dev libzip-dev zlib1g-dev libdeflate-dev faketime libfaketime unzip zip nomarch time
          python3 hyperfine dosbox)
# agmap: the layout library of its map, and the browser its page is checked in.
PACKAGES+=(libgraphviz-dev chromium)
# The Debian package and its checks, and the example systemd units.
PACKAGES+=(dpkg-dev file lintian mandoc systemd)
# The fuzz targets: clang and its fuzzer and sanitizer runtimes.
PACKAGES+=(clang libclang-rt-14-dev)

missing_packages() {
  local p
  for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
      echo "$p"
    fi
  done
}

install_packages() {
  local missing
  missing="$(missing_packages | tr '\n' ' ')"
  [[ -z "${missing// /}" ]] && return 0
  if [[ "$(id -u)" -eq 0 ]]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update </dev/null
    apt-get install -y "${PACKAGES[@]}" </dev/null
  else
    echo "test.sh: these packages are missing: $missing" >&2
    echo "test.sh: install them as root: apt-get install -y $missing" >&2
    exit 1
  fi
}

install_packages
JOBS="${SUITE_JOBS:-$(nproc)}"
cmake -S "$ROOT" -B "$BUILD" -DSUITE_SANITIZE=ON -DSUITE_TESTS=ON -DSUITE_WERROR=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build "$BUILD" -j"$JOBS"
(cd "$BUILD" && ctest --output-on-failure -j"$JOBS") | tee "$BUILD/ctest.log"
TESTS_RUN="$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$BUILD/ctest.log" | tail -1)"

# The Debian package, from a Release build without tests in its own folder.
PACKAGE_BUILD="$ROOT/build-package"
cmake -S "$ROOT" -B "$PACKAGE_BUILD" -DSUITE_TESTS=OFF -DSUITE_WERROR=ON -DCMAKE_BUILD_TYPE=Release
cmake --build "$PACKAGE_BUILD" -j"$JOBS"
rm -f "$PACKAGE_BUILD"/gtsuite_*.deb
(cd "$PACKAGE_BUILD" && cpack -G DEB)
bash "$ROOT/scripts/check-package.sh" "$PACKAGE_BUILD"/gtsuite_*.deb

# Every fuzz target for a short bounded time on its seed corpus, all at once.
FUZZ_JOBS=64 FUZZ_BUILD_JOBS="$JOBS" bash "$ROOT/scripts/fuzz.sh" "${SUITE_FUZZ_SECONDS:-20}"

# The benchmark once at a small size on the package's Release tree, so that it
# never rots; its figures are not checked.
bash "$ROOT/scripts/bench.sh" --small --build-dir "$PACKAGE_BUILD"

echo
echo "test.sh: all passed: ${TESTS_RUN:-every} unit and end-to-end tests, the Debian package and its checks, every fuzz target's short run, the benchmark's smoke run; the tests' log is $BUILD/Testing/Temporary/LastTest.log"
