#!/usr/bin/env bash
# 8 uswap at once on a freshly rewritten gtuser.bbs, round after round: the
# host's line must end in ngtuser.bbs, the converted line in gtuser.bbs,
# both with the host's stamp.
set -uo pipefail
source "$(dirname "$0")/board.bash" "$@"
source "$(dirname "$0")/uswap-check.bash"
new_board "$board"
while more_rounds "$round"; do
  host_writes "$board" "$round"
  for ((i = 0; i < 8; i++)); do start_on_board "$board" "$BIN/uswap"; done
  wait
  check_swap "$board" "$round"
  tried=$((tried + 1))
  round=$((round + 1))
done
report uswap-together "$tried" "$lost" "$damaged"
