#!/usr/bin/env bash
# pkzip killed at a random moment while it adds a big log to an archive:
# the archive must stay the old one or be the whole new one, and the next
# pkzip must leave no temporary once the kill's are stale.
set -uo pipefail
source "$(dirname "$0")/board.bash" "$@"
new_board "$board"
mkdir -p "$board/BAK"
head -c $((8 << 20)) /dev/urandom >"$board/GT/big.log"
printf 'one line\r\n' >"$board/GT/small.log"
while more_rounds "$round"; do
  rm -f "$board/BAK/1L.ZIP"
  on_board "$board" "$BIN/pkzip" 'C:\BAK\1L.ZIP' 'C:\GT\SMALL.LOG' >/dev/null 2>&1
  start_on_board "$board" "$BIN/pkzip" 'C:\BAK\1L.ZIP' 'C:\GT\BIG.LOG'
  pid=$STARTED
  random_pause 400
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  zip="$board/BAK/1L.ZIP"
  if ! unzip -tqq "$zip" >/dev/null 2>&1 ||
    [[ "$(unzip -p "$zip" SMALL.LOG 2>/dev/null)" != "$(printf 'one line\r')" ]]; then
    lost=$((lost + 1))
  elif unzip -l "$zip" BIG.LOG >/dev/null 2>&1 &&
    ! cmp -s <(unzip -p "$zip" BIG.LOG) "$board/GT/big.log"; then
    damaged=$((damaged + 1))
  fi
  age_temporaries "$board/BAK"
  on_board "$board" "$BIN/pkzip" 'C:\BAK\1L.ZIP' 'C:\GT\SMALL.LOG' >/dev/null 2>&1 ||
    damaged=$((damaged + 1))
  damaged=$((damaged + $(count_temporaries "$board/BAK")))
  tried=$((tried + 1))
  round=$((round + 1))
done
report pkzip-kill "$tried" "$lost" "$damaged"
