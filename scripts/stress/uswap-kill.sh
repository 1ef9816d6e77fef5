#!/usr/bin/env bash
# uswap killed at a random moment, then run again: the host's line must end
# in ngtuser.bbs and the converted one in gtuser.bbs, with no temporary left
# once the kill's temporaries are stale.
set -uo pipefail
source "$(dirname "$0")/board.bash" "$@"
source "$(dirname "$0")/uswap-check.bash"
new_board "$board"
while more_rounds "$round"; do
  host_writes "$board" "$round"
  start_on_board "$board" "$BIN/uswap"
  pid=$STARTED
  random_pause 6
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  age_temporaries "$board/GT"
  on_board "$board" "$BIN/uswap" >/dev/null 2>&1 || damaged=$((damaged + 1))
  check_swap "$board" "$round"
  damaged=$((damaged + $(count_temporaries "$board/GT")))
  tried=$((tried + 1))
  round=$((round + 1))
done
report uswap-kill "$tried" "$lost" "$damaged"
