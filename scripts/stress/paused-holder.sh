#!/usr/bin/env bash
# A program stopped (SIGSTOP, as a suspended terminal stops it) in the midst
# of its work while another wants its file, and continued after a while;
# round by round: a bagtrim session stopped after its deletion, before its
# save, while logsave R puts gconsol.bbk back or a second session deletes
# and saves; linkstat R stopped on the report day while a second R waits;
# logsave S stopped in its jobs while a second S and a merge of gt.log wait.
# Lost: a deletion, restore, edit, report or log reported done (or kept)
# that is not there; damaged: a second summary, a report unlike an unstopped
# day's, a log or merge not whole, a temporary left; wrong exit codes: as in
# busy-night. A round whose linkstat or logsave ended before the stop counts
# as not tried.
set -uo pipefail
source "$(dirname "$0")/reportday.bash" "$@"
NAME=paused-holder
base="$SCRATCH/base"
keep="$SCRATCH/keep"
board="$SCRATCH/board"
thursday="2009-12-17 10:00:00"
mkdir -p "$keep"

busy_board "$base"
log_generations "$base" "$keep"
consolidation_cases "$base" "$keep" || exit 1
printf '5\ny\nC\n' >"$keep/restore5.in"
head -n -1 "$keep/bagtrimA.in" >"$keep/bagtrimA.edit"
# The report day unstopped, and the state a custom install makes.
printf 'y\n012/045\n000/000\nC\n\ny\n' >"$keep/install.in"
without_state() { sed '/^== state$/,/^== sysop messages$/{//!d}'; }
rm -rf "$board" && cp -a "$base" "$board"
at_time "$board" "$thursday" "$BIN/linkstat" R >/dev/null 2>&1
want="$(report_day_outcome "$board")"
at_time "$board" "$thursday" "$BIN/linkstat" C <"$keep/install.in" >/dev/null 2>&1
cp "$board/GT/linkstdb.bin" "$keep/installed.bin"

# How long a holder stays stopped: 0.3 to 1.5 seconds, well inside the
# lock's wait, so that a waiter waits and then goes on.
pause() { sleep "$(printf '0.%03d' $((300 + RANDOM % 700)))"; random_pause 500; }

# Stops the process group of the launched program $1 (the program and its
# archiver); true when it was stopped while still running.
stop_group() {
  local pid="${PID[$1]}" state i
  kill -STOP -- "-$pid" 2>/dev/null || return 1
  for ((i = 0; i < 200; i++)); do
    state="$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)"
    [[ "$state" == T ]] && return 0
    [[ -z "$state" || "$state" == Z ]] && return 1
    sleep 0.005
  done
  return 1
}

continue_group() { kill -CONT -- "-${PID[$1]}" 2>/dev/null; }

# gconsol.ctl on the board is one of the files $1... of consolidation_cases;
# otherwise an edit or restore is lost (another of those files) or the file
# damaged.
expect_control_file() {
  local f
  for f in "$@"; do cmp -s "$board/MAILOUT/gconsol.ctl" "$keep/$f" && return; done
  for f in "$keep"/ctl-*; do
    if cmp -s "$board/MAILOUT/gconsol.ctl" "$f"; then
      lost=$((lost + 1))
      note "gconsol.ctl is ${f##*/}, not one of $*"
      return
    fi
  done
  damaged=$((damaged + 1))
  note "gconsol.ctl damaged"
}

# bagtrim deletes entry A and waits at its menu; it is stopped there while
# $1 (restore: logsave R putting gconsol.bbk back; bagtrim: a session
# deleting B) runs, then continued and told to save. The restore must hold:
# bagtrim saved before it or refused to undo it; two sessions both saved or
# the later refused.
paused_session() {
  local other="$1" answers="$RUNS/answers" i
  rm -f "$answers"
  mkfifo "$answers"
  LAUNCH_GROUP=1 launch holder "$board" "" "$answers" "$BIN/bagtrim"
  exec 7>"$answers"
  cat "$keep/bagtrimA.edit" >&7
  for ((i = 0; i < 500; i++)); do
    grep -q 'deleting :' "$RUNS/holder.out" 2>/dev/null && break
    sleep 0.01
  done
  local stopped=0
  stop_group holder && stopped=1
  if [[ "$other" == restore ]]; then
    launch waiter "$board" "@2009-12-20 05:00:00" "$keep/restore5.in" "$BIN/logsave" R
  else
    launch waiter "$board" "" "$keep/bagtrimB.in" "$BIN/bagtrim"
  fi
  pause
  continue_group holder
  # A session that ended early must not end the scenario with SIGPIPE.
  (trap '' PIPE; echo 1 >&7) 2>/dev/null
  exec 7>&-
  collect
  rm -f "$answers"
  if (( !stopped )); then
    wrong=$((wrong + 1))
    note "bagtrim ended before its save: $(grep -v '^ *$' "$RUNS/holder.out" | tail -1)"
    return
  fi
  saved=""
  check_bagtrim holder A "$board" "$keep"
  if [[ "$other" == restore ]]; then
    # Whether bagtrim saved first or refused, the restore is what stays.
    expect_exit waiter 0 && expect_control_file ctl-b
  else
    check_bagtrim waiter B "$board" "$keep"
    expect_control_file "ctl-c$saved"
  fi
  tried=$((tried + 1))
}

# True when file $1 carries a lock of the suite (an OFD record lock); with
# every other program of the round stopped or not yet started, the lock is
# the stopped one's.
locked() {
  local inode locks
  inode="$(stat -c %i "$1" 2>/dev/null)" || return 1
  read -r -d '' locks </proc/locks
  [[ "$locks" == *"OFDLCK"*":$inode "* ]]
}

# linkstat R is stopped at a random moment of the report day (a round
# counts when it then holds linkstdb.bin), while $1 waits for the file (report: a second R, which must
# find the day run; install: linkstat C, a custom install, which must take
# effect after the day). The day as an unstopped one leaves it, one
# summary, every run ending with 0.
paused_report() {
  local other="$1" stopped=0
  LAUNCH_GROUP=1 launch holder "$board" "$thursday" /dev/null "$BIN/linkstat" R
  random_pause 40
  stop_group holder && locked "$board/GT/linkstdb.bin" && stopped=1
  if [[ "$other" == report ]]; then
    launch waiter "$board" "$thursday" /dev/null "$BIN/linkstat" R
  else
    launch waiter "$board" "$thursday" "$keep/install.in" "$BIN/linkstat" C
  fi
  (( stopped )) && pause
  continue_group holder
  collect
  (( stopped )) || return
  expect_exit holder 0
  expect_exit waiter 0
  local n got expected="$want"
  n=$(summaries "$board")
  got="$(report_day_outcome "$board")"
  if [[ "$other" == install ]]; then
    # The state is the install's; the rest is the day's.
    if ! cmp -s "$board/GT/linkstdb.bin" "$keep/installed.bin"; then
      lost=$((lost + 1))
      note "the custom install undone"
    fi
    got="$(without_state <<<"$got")"
    expected="$(without_state <<<"$want")"
  fi
  if (( n == 0 )); then
    lost=$((lost + 1))
    note "no summary"
  elif (( n > 1 )) || [[ "$got" != "$expected" ]]; then
    damaged=$((damaged + 1))
    note "$n summaries, or a report unlike an unstopped day's"
  fi
  tried=$((tried + 1))
}

# logsave S is stopped at a random moment of its jobs while a second S and a
# merge of gt.log wait for the archive folders.
paused_save() {
  LAUNCH_GROUP=1 launch holder "$board" "@2009-12-20 03:00:00" /dev/null "$BIN/logsave" S
  random_pause 50
  local stopped=0
  stop_group holder && stopped=1
  launch waiter "$board" "@2009-12-20 03:00:00" /dev/null "$BIN/logsave" S
  launch merge "$board" "@2009-12-20 05:00:00" "$keep/restore1.in" "$BIN/logsave" R
  (( stopped )) && pause
  continue_group holder
  collect
  (( stopped )) || return
  check_save holder "$board" "$keep"
  expect_exit waiter 0 1
  check_merge merge "$board" "$keep"
  tried=$((tried + 1))
}

while more_rounds "$round"; do
  rm -rf "$board" && cp -a "$base" "$board"
  case $((round % 6)) in
    0) paused_session restore ;;
    1) paused_session bagtrim ;;
    2) paused_report report ;;
    3) paused_save ;;
    4) paused_report install ;;
    5) paused_save ;;
  esac
  check_leftovers "$board"
  round=$((round + 1))
done
rm -rf "$board" "$base" "$keep" "$RUNS"
report "$NAME" "$tried" "$lost" "$damaged" "$wrong"
