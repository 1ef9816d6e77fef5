#!/usr/bin/env bash
# Every writing program at once on one board, the report day of a busy-ish
# board: 10 opnote and 3 dskwarn alarms, linkstat R and M, two bagtrim
# sessions from answer files (each deletes one entry and saves), logsave S
# (gt.log, gbag.log and the user files due), logsave R (every other round
# restoring gconsol.ctl from gconsol.bbk, else merging the archived gt.log
# generations while S rotates them), two uswap after the host rewrote
# gtuser.bbs, two tintbul of one bulletin, three pkzip adding to one archive.
# Lost: a message, deletion, restore, log, user file or archive entry
# reported done that is not there; damaged: anything else not as an
# unstopped run leaves it (a header without its text, a number out of order,
# a second summary, an archive not whole, a wrong converted line, a merge
# unlike the logs, a temporary left); wrong exit codes: an exit code the
# program's rules do not give for what it did. A lock not had within its
# wait (exit code 5) cannot come in a round much shorter than the wait, so
# it counts as wrong; bagtrim's 5 for a save it refused is right.
set -uo pipefail
source "$(dirname "$0")/reportday.bash" "$@"
source "$(dirname "$0")/uswap-check.bash"
NAME=busy-night
wednesday="$SCRATCH/wednesday"
keep="$SCRATCH/keep"
board="$SCRATCH/board"
thursday="2009-12-17 10:00:00"
writers=10 alarms=3
mkdir -p "$keep"

# The board as Wednesday night leaves it, with the logs of log_generations,
# a bulletin, an archive and three files to add to it.
busy_board "$wednesday"
w="$wednesday"
log_generations "$w" "$keep"
mkdir -p "$w/BAK/IN"
printf 'base entry\r\n' >"$w/BAK/IN/BASE.TXT"
on_board "$w" "$BIN/pkzip" 'C:\BAK\NIGHT.ZIP' 'C:\BAK\IN\BASE.TXT' >/dev/null 2>&1
adds=(A B C)
for f in "${adds[@]}"; do head -c 300000 /dev/urandom >"$w/BAK/IN/$f.TXT"; done

consolidation_cases "$w" "$keep" || exit 1
printf '5\ny\nC\n' >"$keep/restore5.in"

# What an unstopped run leaves: the bulletin's colour copy.
rm -rf "$board" && cp -a "$w" "$board"
on_board "$board" "$BIN/tintbul" bullet2 4 >/dev/null 2>&1
cp "$board/GT/FILES/bullet2.cbs" "$keep/"

while more_rounds "$round"; do
  rm -rf "$board" && cp -a "$w" "$board"
  host_writes "$board" "$round"
  restore=$((round % 2 == 0 ? 5 : 1))
  : >"$RUNS/words"
  for ((i = 0; i < writers; i++)); do
    launch "opnote$i" "$board" "" /dev/null "$BIN/opnote" "note-$round-$i"
  done
  launch bagtrimA "$board" "" "$keep/bagtrimA.in" "$BIN/bagtrim"
  launch bagtrimB "$board" "" "$keep/bagtrimB.in" "$BIN/bagtrim"
  launch report "$board" "$thursday" /dev/null "$BIN/linkstat" R
  launch save "$board" "@2009-12-20 03:00:00" /dev/null "$BIN/logsave" S
  for f in "${adds[@]}"; do
    launch "pkzip$f" "$board" "" /dev/null "$BIN/pkzip" 'C:\BAK\NIGHT.ZIP' "C:\\BAK\\IN\\$f.TXT"
  done
  launch uswap1 "$board" "" /dev/null "$BIN/uswap"
  launch restore "$board" "@2009-12-20 05:00:00" "$keep/restore$restore.in" "$BIN/logsave" R
  for ((i = 0; i < alarms; i++)); do
    launch "dskwarn$i" "$board" "" /dev/null "$BIN/dskwarn" 2147483647
  done
  launch tintbul1 "$board" "" /dev/null "$BIN/tintbul" bullet2 4
  launch changes "$board" "$thursday" /dev/null "$BIN/linkstat" M
  launch uswap2 "$board" "" /dev/null "$BIN/uswap"
  launch tintbul2 "$board" "" /dev/null "$BIN/tintbul" bullet2 4
  collect
  gt="$board/GT"

  # Messages: each opnote that ended with 0 shown once, the alarms and the
  # one summary beside them, headers with texts, numbers in order.
  written=0
  for ((i = 0; i < writers; i++)); do
    expect_exit "opnote$i" 0 &&
      echo "note-$round-$i" >>"$RUNS/words" && written=$((written + 1))
  done
  for ((i = 0; i < alarms; i++)); do expect_exit "dskwarn$i" 0; done
  read -r -a result < <(check_area "$board" "$RUNS/words" 2)
  lost=$((lost + result[0]))
  damaged=$((damaged + result[1]))
  (( result[0] + result[1] )) && note "messages: ${result[0]} lost, ${result[1]} damaged"
  shown=$(on_board "$board" "$BIN/msglist" 'C:\GT\MSGS\' | grep -cE '^Message [0-9-]+$' || true)
  n=$(summaries "$board")
  if (( shown != 2 + written + alarms + n )); then
    damaged=$((damaged + 1))
    note "$shown messages shown for $written notes, $alarms alarms, $n summaries"
  fi

  # The report day: one summary, each bag whole and holding its report file.
  expect_exit changes 0
  if expect_exit report 0; then
    if (( n != 1 )); then
      if (( n == 0 )); then lost=$((lost + 1)); else damaged=$((damaged + 1)); fi
      note "$n summaries"
    fi
    for bag in B0001001.001:AG012045.lll B0001100.100:AG012045.rrr; do
      IFS=: read -r zip report <<<"$bag"
      if [[ ! -f "$board/MAILOUT/$zip" || ! -f "$board/MAILOUT/FILEOUT/$report" ]]; then
        lost=$((lost + 1))
        note "$zip or $report missing"
      elif ! unzip -tqq "$board/MAILOUT/$zip" >/dev/null 2>&1 ||
        [[ "$(unzip -Z1 "$board/MAILOUT/$zip" 2>/dev/null)" != "${report^^}" ]] ||
        ! zip_holds "$board/MAILOUT/$zip" "${report^^}" "$board/MAILOUT/FILEOUT/$report"; then
        damaged=$((damaged + 1))
        note "$zip does not hold $report whole"
      fi
    done
  fi

  # gconsol.ctl: gconsol.ctl or, after a restore, gconsol.bbk as they were,
  # less the deletion of each save that ended with 0 (after a restore any of
  # them, which the restore may have undone) and none of those refused.
  saved=""
  for s in A B; do check_bagtrim "bagtrim$s" "$s" "$board" "$keep"; done
  expect_exit restore 0
  allowed=("ctl-c$saved")
  if (( restore == 5 )) && [[ "${RC[restore]}" == 0 ]]; then
    allowed=()
    for x in c b; do
      for s in "" A B AB; do [[ "$s" == "" || "$s" == "$saved" || "$saved" == AB ]] && allowed+=("ctl-$x$s"); done
    done
  fi
  ok=0
  for f in "${allowed[@]}"; do cmp -s "$board/MAILOUT/gconsol.ctl" "$keep/$f" && ok=1 && break; done
  if (( !ok )); then
    is_candidate=0
    for f in "$keep"/ctl-*; do cmp -s "$board/MAILOUT/gconsol.ctl" "$f" && is_candidate=1; done
    if (( is_candidate )); then lost=$((lost + 1)); else damaged=$((damaged + 1)); fi
    note "gconsol.ctl not one of ${allowed[*]} (saved: '$saved', restore $restore ended ${RC[restore]})"
  fi

  if (( restore == 1 )); then check_merge restore "$board" "$keep"; fi
  check_save save "$board" "$keep"

  # The user file converted once, the bulletin copied whole.
  expect_exit uswap1 0
  expect_exit uswap2 0
  check_swap "$board" "$round"
  for t in tintbul1 tintbul2; do expect_exit "$t" 0; done
  if ! cmp -s "$gt/FILES/bullet2.cbs" "$keep/bullet2.cbs"; then
    damaged=$((damaged + 1))
    note "bullet2.cbs not the colour copy"
  fi

  # The archive: whole, its old entry and every file added with 0 in it.
  zip="$board/BAK/NIGHT.ZIP"
  if ! unzip -tqq "$zip" >/dev/null 2>&1; then
    damaged=$((damaged + 1))
    note "NIGHT.ZIP not whole"
  else
    zip_holds "$zip" BASE.TXT "$board/BAK/IN/BASE.TXT" || { lost=$((lost + 1)); note "NIGHT.ZIP lost BASE.TXT"; }
    for f in "${adds[@]}"; do
      if expect_exit "pkzip$f" 0 && ! zip_holds "$zip" "$f.TXT" "$board/BAK/IN/$f.TXT"; then
        lost=$((lost + 1))
        note "NIGHT.ZIP lacks $f.TXT"
      fi
    done
  fi

  check_leftovers "$board"
  tried=$((tried + 1))
  round=$((round + 1))
done
rm -rf "$board" "$wednesday" "$keep" "$RUNS"
report "$NAME" "$tried" "$lost" "$damaged" "$wrong"
