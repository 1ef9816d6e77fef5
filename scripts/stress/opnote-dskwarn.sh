#!/usr/bin/env bash
# 40 opnote and 10 dskwarn alarms at once on one sysop area, round after round.
set -uo pipefail
source "$(dirname "$0")/board.bash" "$@"
source "$(dirname "$0")/opnote-together.bash"
run_writers "opnote-dskwarn" 40 10
