# Helpers of the stress scenarios (sourced, not a scenario itself).
# A scenario starts with:  source "$(dirname "$0")/board.bash" "$@"
# which sets BIN, SCRATCH, ROUNDS, LIMIT, the counters tried, lost, damaged,
# wrong (exit codes) and round at 0, and board, the scenario's board directory.

STRESS_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BIN="$1"
SCRATCH="$2"
ROUNDS="$3"
LIMIT="$4"
STRESS_END=$((SECONDS + LIMIT))
tried=0 lost=0 damaged=0 wrong=0 round=0
board="$SCRATCH/board"

# True while another round may start: rounds left and time left.
more_rounds() { (( $1 < ROUNDS && SECONDS < STRESS_END )); }

# A fresh copy of the sample board in directory $1.
new_board() {
  rm -rf "$1"
  mkdir -p "$1"
  cp -R "$STRESS_ROOT/examples/board/." "$1/"
}

# Runs a program of the build on board $1 from C:\GT, directly (no shell
# between the program and its arguments).
on_board() {
  local board="$1"
  shift
  (cd "$board/GT" && exec env DOS_DRIVE_C="$board" GTPATH='C:\GT' TZ=UTC \
    PATH="$BIN:/usr/bin:/bin" COMSPEC="$BIN/doscmd" "$@")
}

# Starts a program as on_board does, in the background with its output
# dropped; STARTED is its process id (the program itself, for kill).
start_on_board() {
  local board="$1"
  shift
  (cd "$board/GT" && exec env DOS_DRIVE_C="$board" GTPATH='C:\GT' TZ=UTC \
    PATH="$BIN:/usr/bin:/bin" COMSPEC="$BIN/doscmd" "$@") >/dev/null 2>&1 &
  STARTED=$!
}

# Checks the sysop area of board $1 after writers whose one text line is
# each word of the file $2 (one word a line), the first $3 messages being
# the board's own; prints "LOST DAMAGED": a word not shown is lost; a new
# header without its text, a number out of order and a word shown twice
# are damage.
check_area() {
  on_board "$1" "$BIN/msglist" 'C:\GT\MSGS\' |
    awk -v words="$2" -v base="$3" '
      BEGIN { while ((getline w < words) > 0) want[w] = 1 }
      /^Message [0-9-]+$/ { n++; if ($2 != n) damaged++ }
      /^    \((no text|text file)/ { if (n > base) damaged++ }
      /^    / { w = $1; if (w in want) seen[w]++ }
      END {
        for (w in want) { if (!(w in seen)) lost++; else if (seen[w] > 1) damaged++ }
        printf "%d %d\n", lost, damaged
      }'
}

# Every hidden temporary in directory $1 dated two minutes back, so that the
# next run takes it for the stale leftover of a kill long ago.
age_temporaries() {
  find "$1" -maxdepth 1 -name '.~*' ! -name '.~GTLOCK' -exec touch -d '2 minutes ago' {} +
}

# How many hidden temporaries are left in directory $1; they are removed,
# so that each round counts only its own.
count_temporaries() {
  find "$1" -maxdepth 1 -name '.~*' ! -name '.~GTLOCK' -print -delete | wc -l
}

# A random pause of 0 to $1 milliseconds.
random_pause() {
  local ms=$((RANDOM * 32768 + RANDOM))
  ms=$((ms % ($1 + 1)))
  sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"
}

# Says what a check found, as "NAME round N: WHAT", in the file that
# STRESS_LOG names (nothing when unset), so that a loss can be told exactly.
note() {
  [[ -n "${STRESS_LOG:-}" ]] && echo "${NAME:-$(basename "$0" .sh)} round $round: $*" >>"$STRESS_LOG"
  return 0
}

# The scenario's line; a fifth number, where the scenario checks exit codes,
# follows the old three as ", W wrong exit codes".
report() {
  if (( $# > 4 )); then
    echo "$1: $2 tried, $3 lost, $4 damaged, $5 wrong exit codes"
  else
    echo "$1: $2 tried, $3 lost, $4 damaged"
  fi
}
