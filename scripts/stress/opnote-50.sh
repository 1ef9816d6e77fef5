#!/usr/bin/env bash
# 50 opnote at once on one sysop area, round after round.
set -uo pipefail
source "$(dirname "$0")/board.bash" "$@"
source "$(dirname "$0")/opnote-together.bash"
run_writers "opnote-50" 50 0
