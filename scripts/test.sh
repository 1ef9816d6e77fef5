#!/usr/bin/env bash
# Builds the whole suite with AddressSanitizer and UBSan (warnings are
# errors) and runs every unit and end-to-end test.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"
PACKAGES=(cmake g++ make pkg-config libgtest-dev libzip-dev libdeflate-dev faketime libfaketime unzip zip nomarch time
          python3 hyperfine)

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
JOBS="$(nproc)"
cmake -S "$ROOT" -B "$BUILD" -DSUITE_SANITIZE=ON -DSUITE_TESTS=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build "$BUILD" -j"$JOBS"
cd "$BUILD"
ctest --output-on-failure -j"$JOBS"

# The benchmark once at a small size on the tree just tested, so that it
# never rots; its figures are not checked.
bash "$ROOT/scripts/bench.sh" --small --build-dir "$BUILD"
