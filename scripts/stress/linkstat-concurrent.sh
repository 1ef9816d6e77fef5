#!/usr/bin/env bash
# Two linkstat R at once on the report day of a busy-ish board, and two
# linkstat M at once after the G bags changed. Lost: no summary, or fewer
# change notices than one run sends; damaged: two summaries, a notice sent
# twice, or a report unlike an unstopped day's.
set -uo pipefail
source "$(dirname "$0")/reportday.bash" "$@"
wednesday="$SCRATCH/wednesday"
board="$SCRATCH/board"
busy_board "$wednesday"
thursday="2009-12-17 10:00:00"

# The G bags of some boards change: every fourth send goes.
perl -e 'local $/; my $d = <STDIN>; my $o = "";
         for (my $i = 0; $i < length($d); $i += 10) { $o .= substr($d, $i, 10) if ($i / 10) % 4 }
         print $o' <"$wednesday/MAILOUT/gconsol.ctl" >"$SCRATCH/gconsol.new"

netmail() {
  (cd "$1/GT" && DOS_DRIVE_C="$1" "$BIN/msglist" 'C:\GT\NETMAIL\' 2>/dev/null) |
    grep -c '^Message [0-9]' || true
}

rm -rf "$board" && cp -a "$wednesday" "$board"
at_time "$board" "$thursday" "$BIN/linkstat" R >/dev/null 2>&1
want="$(report_day_outcome "$board")"
rm -rf "$board" && cp -a "$wednesday" "$board"
cp "$SCRATCH/gconsol.new" "$board/MAILOUT/gconsol.ctl"
base=$(netmail "$board")
at_time "$board" "@2009-12-16 12:00:00" "$BIN/linkstat" M >/dev/null 2>&1
notices=$(( $(netmail "$board") - base ))

while more_rounds "$round"; do
  rm -rf "$board" && cp -a "$wednesday" "$board"
  if (( round % 2 == 0 )); then
    start_at_time "$board" "$thursday" "$BIN/linkstat" R
    first=$STARTED
    start_at_time "$board" "$thursday" "$BIN/linkstat" R
    wait "$first" "$STARTED"
    n=$(summaries "$board")
    if (( n == 0 )); then
      lost=$((lost + 1))
    elif (( n > 1 )) || [[ "$(report_day_outcome "$board")" != "$want" ]]; then
      damaged=$((damaged + 1))
    fi
  else
    cp "$SCRATCH/gconsol.new" "$board/MAILOUT/gconsol.ctl"
    start_at_time "$board" "@2009-12-16 12:00:00" "$BIN/linkstat" M
    first=$STARTED
    start_at_time "$board" "@2009-12-16 12:00:00" "$BIN/linkstat" M
    wait "$first" "$STARTED"
    sent=$(( $(netmail "$board") - base ))
    if (( sent < notices )); then
      lost=$((lost + 1))
    elif (( sent > notices )); then
      damaged=$((damaged + 1))
    fi
  fi
  tried=$((tried + 1))
  round=$((round + 1))
done
rm -rf "$board" "$wednesday" "$SCRATCH/gconsol.new"
report linkstat-concurrent "$tried" "$lost" "$damaged"
