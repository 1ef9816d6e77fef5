#!/usr/bin/env bash
# linkstat R killed at a random moment of the report day on a busy-ish
# board, then run again: the report files, bags, state and sysop messages
# must be those of an unstopped day. Lost: a report file, a bag entry or the
# summary missing; damaged: anything else different (a second summary, a
# different report).
set -uo pipefail
source "$(dirname "$0")/reportday.bash" "$@"
wednesday="$SCRATCH/wednesday"
board="$SCRATCH/board"
busy_board "$wednesday"
thursday="2009-12-17 10:00:00"  # a stopped clock: repeats stamp alike

rm -rf "$board" && cp -a "$wednesday" "$board"
start=$(date +%s%N)
at_time "$board" "$thursday" "$BIN/linkstat" R >/dev/null 2>&1
span=$(( ($(date +%s%N) - start) / 1000000 + 1 ))
want="$(report_day_outcome "$board")"

while more_rounds "$round"; do
  rm -rf "$board" && cp -a "$wednesday" "$board"
  start_at_time "$board" "$thursday" "$BIN/linkstat" R
  pid=$STARTED
  random_pause "$span"
  kill -KILL -- "-$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  at_time "$board" "$thursday" "$BIN/linkstat" R >/dev/null 2>&1
  got="$(report_day_outcome "$board")"
  if [[ "$got" != "$want" ]]; then
    if [[ ! -f "$board/MAILOUT/FILEOUT/AG012045.rrr" ]] || (( $(summaries "$board") == 0 )) ||
       ! unzip -Z1 "$board/MAILOUT/B0001100.100" >/dev/null 2>&1; then
      lost=$((lost + 1))
    else
      damaged=$((damaged + 1))
    fi
  fi
  tried=$((tried + 1))
  round=$((round + 1))
done
rm -rf "$board" "$wednesday"
report linkstat-kill "$tried" "$lost" "$damaged"
