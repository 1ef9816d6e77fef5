#!/usr/bin/env bash
# The suite's main job on the sample board: a copy of examples/board/ in a
# temporary folder is the host's drive C:. examples/ itself is never touched.
#
# Each step is a function; add a step by writing one and listing it in STEPS.
# DEMO_KEEP=1 keeps the board copy for a look afterwards.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"
BIN="$BUILD/bin"
PROGRAMS=(opnote msglist)
STEPS=(step_note step_list)

step_build() {
  if [[ -f "$BUILD/CMakeCache.txt" ]]; then
    cmake -S "$ROOT" -B "$BUILD" >/dev/null
  else
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DSUITE_TESTS=OFF >/dev/null
  fi
  cmake --build "$BUILD" -j"$(nproc)" --target "${PROGRAMS[@]}" >/dev/null
}

step_board() {
  BOARD="$(mktemp -d "${TMPDIR:-/tmp}/gt-demo-XXXXXX")"
  cp -R "$ROOT/examples/board/." "$BOARD/"
  export DOS_DRIVE_C="$BOARD"
  export GTPATH='C:\GT'
  # Child programs (archivers, the command interpreter) come from the build.
  export PATH="$BIN:$PATH"
  export COMSPEC="$BIN/doscmd"
  cd "$BOARD"
}

# Runs one program of the suite, showing the command as a sysop types it.
run() {
  local rc=0
  echo "C:\\> $*"
  "$BIN/$1" "${@:2}" || rc=$?
  echo "(errorlevel $rc)"
  echo
}

step_note() {
  echo "== opnote leaves a note in the sysop message area"
  run opnote nightly tape backup done
}

step_list() {
  echo "== msglist shows the sysop message area"
  run msglist 'C:\GT\MSGS\'
}

cleanup() {
  if [[ -n "${BOARD:-}" && -d "$BOARD" ]]; then
    if [[ "${DEMO_KEEP:-0}" == 1 ]]; then
      echo "The board copy stays in $BOARD"
    else
      rm -rf "$BOARD"
    fi
  fi
}
trap cleanup EXIT

step_build
step_board
for step in "${STEPS[@]}"; do "$step"; done
