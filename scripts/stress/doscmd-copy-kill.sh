#!/usr/bin/env bash
# doscmd /C copy of a large file killed at a random moment: the target must
# be the old file or the whole new one, never a part, and the next copy must
# leave no temporary once the kill's are stale.
set -uo pipefail
source "$(dirname "$0")/board.bash" "$@"
new_board "$board"
mkdir -p "$board/BAK"
head -c $((64 << 20)) /dev/urandom >"$board/GT/big.dat"
printf 'old\r\n' >"$SCRATCH/old"
while more_rounds "$round"; do
  cp "$SCRATCH/old" "$board/BAK/BIG.DAT"
  start_on_board "$board" "$BIN/doscmd" /C copy 'C:\GT\BIG.DAT' 'C:\BAK\BIG.DAT'
  pid=$STARTED
  random_pause 150
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  target="$board/BAK/BIG.DAT"
  if ! cmp -s "$target" "$SCRATCH/old" && ! cmp -s "$target" "$board/GT/big.dat"; then
    damaged=$((damaged + 1))
  fi
  age_temporaries "$board/BAK"
  on_board "$board" "$BIN/doscmd" /C copy 'C:\GT\BIG.DAT' 'C:\BAK\BIG.DAT' >/dev/null 2>&1
  cmp -s "$target" "$board/GT/big.dat" || lost=$((lost + 1))
  damaged=$((damaged + $(count_temporaries "$board/BAK")))
  tried=$((tried + 1))
  round=$((round + 1))
done
report doscmd-copy-kill "$tried" "$lost" "$damaged"
