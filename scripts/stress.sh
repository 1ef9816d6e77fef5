#!/usr/bin/env bash
# Repeats the busy-board scenarios (many writers at once, random kills) on
# a Release build and prints one line per scenario:
#   NAME: N tried, M lost, K damaged
# and, from the scenarios that check exit codes, ", W wrong exit codes" after
# it. STRESS_LOG, when set, names a file each scenario adds one line to for
# every loss, damage and wrong exit code it finds.
# Usage: scripts/stress.sh [ROUNDS] [SECONDS]   (per scenario; defaults 300
# rounds, at most 300 seconds). Not part of the test command.
#
# A scenario is any scripts/stress/*.sh; it is run as
#   bash SCENARIO BIN_DIR SCRATCH_DIR ROUNDS SECONDS
# and prints exactly its one line. It may use scripts/stress/board.bash.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ROUNDS="${1:-300}"
LIMIT="${2:-300}"
[[ "$ROUNDS" =~ ^[0-9]+$ && "$LIMIT" =~ ^[0-9]+$ ]] || {
  echo "usage: scripts/stress.sh [ROUNDS] [SECONDS]" >&2
  exit 2
}
BUILD="$ROOT/build-stress"
JOBS="${STRESS_JOBS:-6}"

# One stress run at a time shares the build.
mkdir -p "$BUILD"
exec 9>"$BUILD/.lock"
flock -w 3600 9 || { echo "stress.sh: another stress run holds $BUILD" >&2; exit 1; }

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DSUITE_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j"$JOBS" >/dev/null

SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/gtstress-XXXXXX")"
trap 'rm -rf "$SCRATCH"' EXIT

status=0
for scenario in "$ROOT"/scripts/stress/*.sh; do
  [[ -e "$scenario" ]] || continue
  dir="$SCRATCH/$(basename "$scenario" .sh)"
  mkdir -p "$dir"
  # A scenario gets its limit and a minute more to finish its last round.
  if ! timeout --kill-after=10 "$((LIMIT + 60))" \
      bash "$scenario" "$BUILD/bin" "$dir" "$ROUNDS" "$LIMIT"; then
    echo "$(basename "$scenario" .sh): did not finish" >&2
    status=1
  fi
  rm -rf "$dir"
done
exit "$status"
