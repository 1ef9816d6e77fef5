#!/usr/bin/env bash
# Two logsave S at once on a day every log is due (Sunday the 1st). Lost: a
# log deleted with no archive holding it; damaged: a log whose archive is
# not its 1x.zip alone (the fresh log only in 2x.zip), an archive unlike the
# log, or a save that did not end with 0.
set -uo pipefail
source "$(dirname "$0")/reportday.bash" "$@"
board="$SCRATCH/board"
logs=("GT/gt.log:gtlogs:l:GT.LOG" "GT/gtnet.log:netlogs:n:GTNET.LOG" "GT/gbag.log:gbags:g:GBAG.LOG")

while more_rounds "$round"; do
  new_board "$board"
  for entry in "${logs[@]}"; do
    IFS=: read -r path _ _ _ <<<"$entry"
    head -c $((20000 + RANDOM)) /dev/urandom | od -An -tx1 >"$board/$path"
    cp "$board/$path" "$SCRATCH/$(basename "$path")"
  done
  printf 'user file of round %d' "$round" >"$board/GT/user.bbs"
  start_at_time "$board" "@2009-11-01 03:00:00" "$BIN/logsave" S
  first=$STARTED
  start_at_time "$board" "@2009-11-01 03:00:00" "$BIN/logsave" S
  second=$STARTED
  bad=0
  wait "$first" || bad=1
  wait "$second" || bad=1
  gone=0
  for entry in "${logs[@]}"; do
    IFS=: read -r path dir letter name <<<"$entry"
    # logsave names it GT_E_DIRS.ALL; the layer cuts that to 8.3 as DOS does
    # and finds the sample board's gt_e_dir.all whatever its case.
    archives="$(find "$board" -maxdepth 1 -iname GT_E_DIR.ALL)/$dir"
    saved="$SCRATCH/$(basename "$path")"
    [[ -f "$board/$path" ]] && continue
    if unzip -p "$archives/1$letter.zip" "$name" 2>/dev/null | cmp -s - "$saved"; then
      [[ -e "$archives/2$letter.zip" ]] && bad=1
    elif unzip -p "$archives/2$letter.zip" "$name" 2>/dev/null | cmp -s - "$saved"; then
      bad=1
    else
      gone=1
    fi
  done
  if (( gone )); then
    lost=$((lost + 1))
  elif (( bad )); then
    damaged=$((damaged + 1))
  fi
  tried=$((tried + 1))
  round=$((round + 1))
done
rm -rf "$board" "$SCRATCH"/*.log
report logsave-concurrent "$tried" "$lost" "$damaged"
