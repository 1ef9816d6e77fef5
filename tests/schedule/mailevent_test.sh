#!/usr/bin/env bash
# The nightly mail event script on copies of the sample board, with a stub
# for the host's bag maker: the order of the steps, the stop at the first
# failure, the lock, and the settings file read as systemd reads it.
#   mailevent_test.sh BIN_DIR FAKETIME_LIB SOURCE_ROOT
set -euo pipefail

BIN="$1" FAKETIME_LIB="$2" ROOT="$3"
SCRIPT="$ROOT/examples/schedule/gt-mailevent"
if [[ -z "$FAKETIME_LIB" || ! -f "$FAKETIME_LIB" ]]; then
  echo "libfaketime is not installed: skipped"
  exit 77
fi

WORK="$(mktemp -d "${TMPDIR:-/tmp}/gt-mailevent-test-XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
FAILED=0
fail() {
  echo "FAIL: $*" >&2
  FAILED=1
}
expect_eq() {  # what, expected, actual
  if [[ "$2" != "$3" ]]; then
    fail "$1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") >&2 || true
  fi
}
expect_has() {  # what, needle, haystack
  [[ "$3" == *"$2"* ]] || fail "$1: no \"$2\" in: $3"
}
expect_lacks() {
  [[ "$3" != *"$2"* ]] || fail "$1: \"$2\" in: $3"
}

# The stub bag maker: its directory, arguments and a few settings, one a line.
cat >"$WORK/bagmaker" <<'STUB'
#!/bin/sh
{
  echo "dir=$PWD"
  for a in "$@"; do echo "arg=$a"; done
  echo "GTPATH=$GTPATH"
  echo "SINGLE=$SINGLE"
  echo "DOUBLE=$DOUBLE"
  echo "PLAIN=$PLAIN"
} >"$BAG_RECORD"
exit "${BAG_EXIT:-0}"
STUB
chmod +x "$WORK/bagmaker"

# The settings file, with the quoting forms of a systemd environment file.
BOARD="$WORK/c"
{
  echo "# the sample board on drive C:"
  echo "DOS_DRIVE_C=$BOARD"
  echo 'GTPATH=C:\\GT'
  echo "SINGLE='C:\\GT\\MSGS\\'"
  echo 'DOUBLE="say \"hi\" \\ \q $HOME"'
  echo '; a comment of the other kind'
  echo ''
  echo 'PLAIN = two\ words   '
  echo "PATH=$BIN:/usr/bin:/bin"
  echo "COMSPEC=$BIN/doscmd"
  echo "GT_SUITE_DIR=$BIN"
  echo "GT_RUN_DIR=$BOARD/GT"
  echo "GT_LOCK=$WORK/mail.lock"
  echo "BAG_RECORD=$WORK/bag.txt"
  echo "LD_PRELOAD=$FAKETIME_LIB"
  echo "FAKETIME=@2009-12-15 02:30:00"
  echo "NO_FAKE_STAT=1"
  echo "FAKETIME_DONT_RESET=1"
  echo "ASAN_OPTIONS=verify_asan_link_order=0"
} >"$WORK/board.env"

# A fresh copy of the sample board, with linkstat installed unless told not to.
new_board() {
  rm -rf "$BOARD" "$WORK/bag.txt"
  mkdir -p "$BOARD"
  cp -R "$ROOT/examples/board/." "$BOARD/"
  if [[ "${1:-install}" == install ]]; then
    (cd "$BOARD/GT" && env DOS_DRIVE_C="$BOARD" GTPATH='C:\GT' LD_PRELOAD="$FAKETIME_LIB" \
      FAKETIME="@2009-12-13 02:30:00" NO_FAKE_STAT=1 ASAN_OPTIONS=verify_asan_link_order=0 \
      "$BIN/linkstat" I >/dev/null)
  fi
}

RC=0 OUT="" ERR=""
run_event() {
  RC=0
  OUT="$("$SCRIPT" "$@" 2>"$WORK/err")" || RC=$?
  ERR="$(cat "$WORK/err")"
}

# 1. Every step in order; the bag maker's words reach it as they are.
new_board
run_event -e "$WORK/board.env" "$WORK/bagmaker" 'two words' '$(touch pwned)' '*'
expect_eq "all steps: exit code" 0 "$RC"
expect_eq "all steps: the event's own lines" \
  "gt-mailevent: linkstat R
gt-mailevent: $WORK/bagmaker two words \$(touch pwned) *
gt-mailevent: logsave S
gt-mailevent: done" "$(grep '^gt-mailevent: ' <<<"$OUT")"
expect_eq "all steps: what the bag maker got" \
  "dir=$BOARD/GT
arg=two words
arg=\$(touch pwned)
arg=*
GTPATH=C:\\GT
SINGLE=C:\\GT\\MSGS\\
DOUBLE=say \"hi\" \\ \\q \$HOME
PLAIN=two words" "$(cat "$WORK/bag.txt" 2>/dev/null)"
expect_has "all steps: linkstat ran" " linkstat Linkstat.exe version x.03 beta  12/5/90" "$OUT"
expect_has "all steps: logsave ran" " today is not the 1st ,10th, or 20th no gt log backups done " "$OUT"
[[ -n "$(find "$BOARD" -iname 1n.zip)" ]] || fail "all steps: logsave archived no gtnet.log on the 15th"
[[ ! -e "$BOARD/GT/pwned" && ! -e "$WORK/pwned" ]] || fail "all steps: an argument was evaluated"
# The sample board has no user control files for logsave to archive.
expect_eq "all steps: standard error" 'pkzip: File not found - C:\GT\user.*' "$ERR"
# The day is recorded: a second event the same night runs, but linkstat
# does no second collection.
run_event -e "$WORK/board.env" "$WORK/bagmaker"
expect_eq "second event: exit code" 0 "$RC"
expect_has "second event: linkstat refuses the second day" "program has already run once today " "$OUT"

# 2. The bag maker fails: logsave does not run, its exit code is the event's.
new_board
BAG_EXIT=3 run_event -e "$WORK/board.env" "$WORK/bagmaker"
expect_eq "bag maker fails: exit code" 3 "$RC"
expect_lacks "bag maker fails: logsave" "gt-mailevent: logsave S" "$OUT"
expect_eq "bag maker fails: the message" \
  "gt-mailevent: $WORK/bagmaker ended with exit code 3; the mail event stops here" "$ERR"
[[ -z "$(find "$BOARD" -iname 1n.zip)" ]] || fail "bag maker fails: logsave ran"

# 3. linkstat fails (not installed): neither the bag maker nor logsave runs.
new_board no-install
run_event -e "$WORK/board.env" "$WORK/bagmaker"
expect_eq "linkstat fails: exit code" 1 "$RC"
expect_eq "linkstat fails: the message" \
  "gt-mailevent: linkstat ended with exit code 1; the mail event stops here" "$ERR"
[[ ! -e "$WORK/bag.txt" ]] || fail "linkstat fails: the bag maker ran"
expect_lacks "linkstat fails: logsave" "gt-mailevent: logsave S" "$OUT"

# 4. Another event holds the lock: nothing runs.
new_board
exec 8>>"$WORK/mail.lock"
flock 8
run_event -e "$WORK/board.env" "$WORK/bagmaker"
exec 8>&-
expect_eq "lock held: exit code" 75 "$RC"
expect_eq "lock held: the message" "gt-mailevent: another mail event holds $WORK/mail.lock" "$ERR"
expect_eq "lock held: nothing ran" "" "$OUT"
[[ ! -e "$WORK/bag.txt" ]] || fail "lock held: the bag maker ran"

# 5. The bag maker named by GT_BAGMAKER, started without arguments, and the
# settings from the environment alone, as the systemd service gives them.
new_board
RC=0
OUT="$(env -i PATH="$BIN:/usr/bin:/bin" COMSPEC="$BIN/doscmd" DOS_DRIVE_C="$BOARD" GTPATH='C:\GT' \
  GT_SUITE_DIR="$BIN" GT_RUN_DIR="$BOARD/GT" GT_LOCK="$WORK/mail.lock" GT_BAGMAKER="$WORK/bagmaker" \
  BAG_RECORD="$WORK/bag.txt" LD_PRELOAD="$FAKETIME_LIB" FAKETIME="@2009-12-15 02:30:00" \
  NO_FAKE_STAT=1 FAKETIME_DONT_RESET=1 ASAN_OPTIONS=verify_asan_link_order=0 "$SCRIPT" 2>&1)" || RC=$?
expect_eq "GT_BAGMAKER: exit code" 0 "$RC"
expect_has "GT_BAGMAKER: started alone" "gt-mailevent: $WORK/bagmaker
" "$OUT"
expect_eq "GT_BAGMAKER: what the bag maker got" "dir=$BOARD/GT
GTPATH=C:\\GT" "$(head -2 "$WORK/bag.txt" 2>/dev/null)"

# 6. No bag maker, or a settings line that is none: stop before anything runs.
new_board
run_event -e "$WORK/board.env"
expect_eq "no bag maker: exit code" 2 "$RC"
expect_eq "no bag maker: the message" \
  "gt-mailevent: no bag maker: name it on the command line or in GT_BAGMAKER" "$ERR"
printf 'GTPATH=C:\\\\GT\nthis is no setting\n' >"$WORK/bad.env"
run_event -e "$WORK/bad.env" "$WORK/bagmaker"
expect_eq "bad settings: exit code" 1 "$RC"
expect_eq "bad settings: the message" \
  "gt-mailevent: $WORK/bad.env: not a NAME=VALUE line: this is no setting" "$ERR"
expect_eq "bad settings: nothing ran" "" "$OUT"

# 7. Another package's program of a suite name earlier on PATH is never run.
new_board
mkdir -p "$WORK/other"
printf '#!/bin/sh\necho other >"%s"\nexit 0\n' "$WORK/other-ran" >"$WORK/other/logsave"
cp "$WORK/other/logsave" "$WORK/other/linkstat"
chmod +x "$WORK/other/logsave" "$WORK/other/linkstat"
RC=0
OUT="$(PATH="$WORK/other:$BIN:/usr/bin:/bin" "$SCRIPT" -e <(grep -v '^PATH=' "$WORK/board.env"; echo "PATH=$WORK/other:$BIN:/usr/bin:/bin") "$WORK/bagmaker" 2>"$WORK/err")" || RC=$?
expect_eq "shadowed names: exit code" 0 "$RC"
[[ ! -e "$WORK/other-ran" ]] || fail "shadowed names: the other package's program ran"
expect_has "shadowed names: the suite's logsave ran" "gt-mailevent: done" "$OUT"

# 8. No suite program where GT_SUITE_DIR points: stop before anything runs.
new_board
RC=0
OUT="$(GT_SUITE_DIR="$WORK/other-none" "$SCRIPT" -e <(grep -v '^GT_SUITE_DIR=' "$WORK/board.env") "$WORK/bagmaker" 2>"$WORK/err")" || RC=$?
ERR="$(cat "$WORK/err")"
expect_eq "no suite folder: exit code" 2 "$RC"
expect_eq "no suite folder: the message" \
  "gt-mailevent: no linkstat in $WORK/other-none: set GT_SUITE_DIR to the folder of the suite's programs" "$ERR"

if [[ "$FAILED" != 0 ]]; then exit 1; fi
echo "mail event: all cases passed"
