#!/usr/bin/env bash
# The busy-hub benchmark: builds a Release tree, generates the hub of
# scripts/gen_hub.py in a temporary folder and prints, side by side in one
# run, each program's time against a plain tool doing the same reading
# (median of several runs, hyperfine), with peak memory, each ratio beside
# its goal. A full run writes its table into docs/speed.md.
#
#   bash scripts/bench.sh [--small] [--log-lines N] [--reports "N M ..."]
#                         [--runs N] [--build-dir DIR] [--keep]
#
# --small is the size CI runs once (the figures mean nothing there); with
# --build-dir an existing tree is used as configured. After the report files
# are made, scripts/bench_agmap.sh, when present, is run as
#   bench_agmap.sh BUILD_DIR REPORT_DIR
# with REPORT_DIR holding as many of agmap's report files as the first
# count, BENCH_RUNS set.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$ROOT/build-bench"
CONFIGURE=1
LOG_LINES=1000000
REPORTS="10000 100000"
RUNS=5
KEEP=0
SMALL=0
ARGS=("$@")

while [[ $# -gt 0 ]]; do
  case "$1" in
    --small) LOG_LINES=20000; REPORTS="200 2000"; RUNS=2; SMALL=1 ;;
    --log-lines) LOG_LINES="$2"; shift ;;
    --reports) REPORTS="$2"; shift ;;
    --runs) RUNS="$2"; shift ;;
    --build-dir) BUILD_DIR="$(cd "$2" && pwd)"; CONFIGURE=0; shift ;;
    --keep) KEEP=1 ;;
    *) echo "bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

for tool in hyperfine python3 zip /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench.sh: $tool is missing" >&2; exit 1; }
done
FAKETIME_LIB="$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketime.so.1$' | head -n 1 || true)"
[[ -f "$FAKETIME_LIB" ]] || { echo "bench.sh: libfaketime is missing" >&2; exit 1; }

if [[ "$CONFIGURE" == 1 ]]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DSUITE_TESTS=OFF >/dev/null
fi
PROGRAMS="agview bagtrim doscmd dskwarn gtcheck linkstat logsave msglist onekey opnote pkarc
  pkunzip pkzip tgate tintbul uswap zqpurge"
# shellcheck disable=SC2086
cmake --build "$BUILD_DIR" -j6 --target $PROGRAMS >/dev/null
# The hub page's row; a tree built without Graphviz has no agmap.
cmake --build "$BUILD_DIR" -j6 --target agmap >/dev/null 2>&1 || true
BIN="$BUILD_DIR/bin"
QUICK=$((RUNS * 4))

WORK_DIR="$(mktemp -d "${TMPDIR:-/tmp}/gt-bench-XXXXXX")"
cleanup() {
  if [[ "$KEEP" == 1 ]]; then echo "The benchmark's files stay in $WORK_DIR"; else rm -rf "$WORK_DIR"; fi
}
trap cleanup EXIT

# The yardstick for many small files: list the folder once, then open, read
# and close each file.
cat >"$WORK_DIR/reader.c" <<'READER'
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
int main(void) {
  DIR* d = opendir(".");
  if (d == NULL) return 1;
  size_t n = 0, cap = 1024;
  char** names = malloc(cap * sizeof *names);
  struct dirent* e;
  while ((e = readdir(d)) != NULL) {
    if (e->d_type != DT_REG) continue;
    if (n == cap) names = realloc(names, (cap *= 2) * sizeof *names);
    names[n++] = strdup(e->d_name);
  }
  closedir(d);
  /* On a page boundary: read() into a buffer a few bytes into its page is
     several times slower here, and the yardstick must not be. */
  static char buf[1 << 16] __attribute__((aligned(4096)));
  for (size_t i = 0; i < n; ++i) {
    int fd = open(names[i], O_RDONLY);
    if (fd < 0) return 1;
    while (read(fd, buf, sizeof buf) > 0) {}
    close(fd);
  }
  return 0;
}
READER
cc -O2 -o "$WORK_DIR/reader" "$WORK_DIR/reader.c"
READER="$WORK_DIR/reader"

BOARD="$WORK_DIR/board"
python3 "$ROOT/scripts/gen_hub.py" "$BOARD" --log-lines "$LOG_LINES"
# The board is drive C:; the report files and archives are made on D:.
export DOS_DRIVE_C="$BOARD" DOS_DRIVE_D="$WORK_DIR" GTPATH='C:\GT' NO_FAKE_STAT=1 FAKETIME_DONT_RESET=1
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
export PATH="$BIN:$PATH" COMSPEC="$BIN/doscmd"
LOG="$BOARD/GT/gtnet.log"
STATE="$BOARD/GT/linkstdb.bin"

# A program of the suite on a day of the hub's week.
on_day() {
  local day="$1"
  shift
  LD_PRELOAD="$FAKETIME_LIB" FAKETIME="@2009-12-$day 02:30:00" "$@"
}

# The median seconds of hyperfine's runs of one command: the number of runs,
# extra hyperfine options, "--" and the command. Commands of a few
# milliseconds run more often, against the noise of a shared machine.
median() {
  local json="$WORK_DIR/run.json" runs="$1" opts=()
  shift
  while [[ "$1" != "--" ]]; do opts+=("$1"); shift; done
  shift
  hyperfine --style none --runs "$runs" --warmup 1 --export-json "$json" "${opts[@]}" "$*" \
    >/dev/null 2>&1 || { echo "bench.sh: failed: $*" >&2; exit 1; }
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$json"
}

peak_kib() { /usr/bin/time -f %M -o "$WORK_DIR/peak" "$@" >/dev/null; cat "$WORK_DIR/peak"; }

ROWS=()
# A smoke run's sizes are too small for the goals: its rows carry none.
row() {
  if ((SMALL)); then set -- "$1" "$2" "$3" "$4" ""; fi
  ROWS+=("$(printf '%-44s %11s %11s %8s   %s' "$@")")
}
ms() { python3 -c 'import sys; print("%.1f ms" % (float(sys.argv[1]) * 1000))' "$1"; }
ratio() { python3 -c 'import sys; print("%.2fx" % (float(sys.argv[1]) / float(sys.argv[2])))' "$1" "$2"; }
# Sizes close to their goal need the third place.
ratio3() { python3 -c 'import sys; print("%.3fx" % (float(sys.argv[1]) / float(sys.argv[2])))' "$1" "$2"; }

# The Sunday before: installed, and a first run seeds the echo table from a
# log of no lines. Monday's log is a new one, read whole by every run.
mv "$LOG" "$WORK_DIR/gtnet.monday"
printf 'GT 1600 network log\r\nlog started 12/13/09 by GT\r\n' >"$LOG"
on_day 13 "$BIN/linkstat" I >/dev/null
on_day 13 "$BIN/linkstat" R >/dev/null
mv "$WORK_DIR/gtnet.monday" "$LOG"
cp "$STATE" "$WORK_DIR/state.sunday"
# Files just written would be flushed by the first run's own flush to disk.
sync
RESTORE="cp $WORK_DIR/state.sunday $STATE"
# Monday's runs: FAKETIME stays in the environment, read only where the
# library is preloaded.
export FAKETIME="@2009-12-14 02:30:00"
LINKSTAT="env LD_PRELOAD=$FAKETIME_LIB $BIN/linkstat R"

# The floor of any scan of the log: its bytes copied by 64 KiB reads, the
# reader's, in a folder that holds the log alone.
LOG_ALONE="$WORK_DIR/log-alone"
mkdir -p "$LOG_ALONE"
measure_linkstat() {
  local lines="$1" t w r
  t="$(median "$QUICK" -N --prepare "$RESTORE" -- "$LINKSTAT")"
  w="$(median "$QUICK" -N -- wc -l "$LOG")"
  row "linkstat R, $lines log lines, vs wc -l" "$(ms "$t")" "$(ms "$w")" "$(ratio "$t" "$w")" "$2"
  ln -f "$LOG" "$LOG_ALONE/gtnet.log"
  r="$(cd "$LOG_ALONE" && median "$QUICK" -N -- "$READER")"
  row "  the log's reads alone, vs wc -l" "$(ms "$r")" "$(ms "$w")" "$(ratio "$r" "$w")" ""
  $RESTORE
  row "  peak memory" "$(peak_kib $LINKSTAT) KiB" "" "" "at most 4096 KiB"
  LAST_LINKSTAT="$t"
}
cd "$BOARD"
# What the day's run costs besides the log: F bags, routing file,
# gconsol.ctl and its backup, two rewrites flushed to disk.
mv "$LOG" "$WORK_DIR/gtnet.monday"
printf 'GT 1600 network log\r\nlog started 12/14/09 by GT\r\n' >"$LOG"
row "linkstat R, a log of no lines" "$(ms "$(median "$QUICK" -N --prepare "$RESTORE" -- "$LINKSTAT")")" \
  "" "" ""
mv "$WORK_DIR/gtnet.monday" "$LOG"
measure_linkstat "$LOG_LINES" ""
ONE="$LAST_LINKSTAT"
python3 "$ROOT/scripts/gen_hub.py" "$BOARD" --log "$LOG" --log-lines "$((LOG_LINES * 10))"
sync
measure_linkstat "$((LOG_LINES * 10))" "at most 1.2x"
row "  10x the log costs" "" "" "$(ratio "$LAST_LINKSTAT" "$ONE")" "at most 11x"

# zqpurge over report files that all pass, so that every run reads them all.
for count in $REPORTS; do
  # A folder name DOS can hold: the layer sees no drive below one it cannot.
  dir="$WORK_DIR/in$count"
  python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import gen_hub; gen_hub.reports(sys.argv[2], int(sys.argv[3]))' \
    "$ROOT/scripts" "$dir" "$count"
  sync
  cd "$dir"
  t="$(median "$RUNS" -N -- "$BIN/zqpurge")"
  r="$(median "$RUNS" -N -- "$READER")"
  row "zqpurge, $count report files, vs reader" "$(ms "$t")" "$(ms "$r")" "$(ratio "$t" "$r")" \
    "at most 1.5x"
done
# agmap over whole report files of 20 boards, as many as each count
# (gen_hub.py's files are for zqpurge: agmap finds them damaged); the page
# goes to another folder. The page's layout and its forced writes are a
# fixed cost, so the cost of a file is also shown apart: the difference of
# the two counts' times over the difference of their counts.
per_file() { python3 -c 'import sys; print("%.2f us" % ((float(sys.argv[1]) - float(sys.argv[2])) * 1e6 / (int(sys.argv[3]) - int(sys.argv[4]))))' "$@"; }
if [[ -x "$BIN/agmap" ]]; then
  mkdir -p "$WORK_DIR/page"
  first=1 prev_n="" prev_t="" prev_r=""
  for n in $REPORTS; do
    AG="$WORK_DIR/ag$n"
    mkdir -p "$AG"
    python3 "$ROOT/scripts/gen_reports.py" "$AG" 20 "$n" >/dev/null
    sync
    if [[ "$first" == 1 && -f "$ROOT/scripts/bench_agmap.sh" ]]; then
      BENCH_RUNS="$RUNS" bash "$ROOT/scripts/bench_agmap.sh" "$BUILD_DIR" "$AG"
    fi
    cd "$AG"
    t="$(median "$RUNS" -N -- env DOS_DRIVE_C="$AG" DOS_DRIVE_E="$WORK_DIR/page" "$BIN/agmap" -o E:/BENCH.HTM)"
    r="$(median "$RUNS" -N -- "$READER")"
    # The goal is the hub's: its largest folder, and a file's cost.
    goal=""
    [[ "$n" == "${REPORTS##* }" ]] && goal="at most 1.5x"
    row "agmap, $n report files, vs reader" "$(ms "$t")" "$(ms "$r")" "$(ratio "$t" "$r")" "$goal"
    if [[ -n "$prev_n" ]]; then
      pt="$(python3 -c 'import sys; print(float(sys.argv[1]) - float(sys.argv[2]))' "$t" "$prev_t")"
      pr="$(python3 -c 'import sys; print(float(sys.argv[1]) - float(sys.argv[2]))' "$r" "$prev_r")"
      row "  a file's cost ($prev_n to $n files)" "$(per_file "$t" "$prev_t" "$n" "$prev_n")" \
        "$(per_file "$r" "$prev_r" "$n" "$prev_n")" "$(ratio "$pt" "$pr")" "at most 1.5x"
    fi
    cd "$WORK_DIR" && rm -rf "$AG"
    first=0 prev_n="$n" prev_t="$t" prev_r="$r"
  done
fi

# pkzip against Info-ZIP zip on the Monday log and on one of 4.4 times as
# many lines (200 MB in a full run).
cd "$BOARD/GT"
OUT="$WORK_DIR/out"
mkdir -p "$OUT"
size() { stat -c %s "$1"; }
measure_pkzip() {
  local lines="$1" t z6 z9 m
  python3 "$ROOT/scripts/gen_hub.py" "$BOARD" --log "$LOG" --log-lines "$lines"
  m="$(python3 -c 'import sys; print("%.0f MB" % (int(sys.argv[1]) / 1e6))' "$(size "$LOG")")"
  t="$(median "$RUNS" -N --prepare "rm -f $OUT/p.zip" -- "$BIN/pkzip" D:/out/p.zip C:/GT/gtnet.log)"
  z6="$(median "$RUNS" -N --prepare "rm -f $OUT/z6.zip" -- zip -q -6 "$OUT/z6.zip" gtnet.log)"
  z9="$(median "$RUNS" -N --prepare "rm -f $OUT/z9.zip" -- zip -q -9 "$OUT/z9.zip" gtnet.log)"
  rm -f "$OUT/p.zip"
  row "pkzip of a $m gtnet.log vs zip -6" "$(ms "$t")" "$(ms "$z6")" "$(ratio "$t" "$z6")" "at most 1x"
  row "  vs zip -9" "$(ms "$t")" "$(ms "$z9")" "$(ratio "$t" "$z9")" ""
  row "  peak memory" "$(peak_kib "$BIN/pkzip" D:/out/p.zip C:/GT/gtnet.log) KiB" "" "" ""
  row "  archive size vs zip -9" "$(size "$OUT/p.zip")" "$(size "$OUT/z9.zip")" \
    "$(ratio3 "$(size "$OUT/p.zip")" "$(size "$OUT/z9.zip")")" "at most 1x"
  row "  archive size vs zip -6" "$(size "$OUT/p.zip")" "$(size "$OUT/z6.zip")" \
    "$(ratio3 "$(size "$OUT/p.zip")" "$(size "$OUT/z6.zip")")" ""
}
measure_pkzip "$LOG_LINES"
measure_pkzip "$((LOG_LINES * 44 / 10))"

# Start-up: each program with no arguments in an empty folder, where it says
# how it is used (or what it misses) and stops. agmap draws a page and has
# no such goal.
EMPTY="$WORK_DIR/empty"
mkdir -p "$EMPTY"
cd "$EMPTY"
export DOS_DRIVE_C="$EMPTY"
STARTS=$((QUICK * 10))
b="$(median "$STARTS" -N -- /bin/true)"
for p in $PROGRAMS; do
  t="$(median "$STARTS" -N -i -- "$BIN/$p")"
  row "$p start-up vs /bin/true" "$(ms "$t")" "$(ms "$b")" "$(ratio "$t" "$b")" "at most 1.5x"
done

table() {
  echo "Busy hub, median of $RUNS runs ($QUICK for linkstat and wc, $STARTS for the start-ups); $(nproc) cores, $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
  if ((SMALL)); then
    echo "A smoke run at a small size: the figures only show that every step runs; no goal is judged."
    printf '%-44s %11s %11s %8s\n' "" "ours" "reference" "ratio"
  else
    printf '%-44s %11s %11s %8s   %s\n' "" "ours" "reference" "ratio" "goal"
  fi
  printf '%s\n' "${ROWS[@]}" | sed 's/ *$//'
}
echo
table
# The speed page keeps the last full run between its two marker lines.
SPEED="$ROOT/docs/speed.md"
if ((!SMALL)) && grep -q '^<!-- bench: begin -->$' "$SPEED" && grep -q '^<!-- bench: end -->$' "$SPEED"; then
  {
    sed '/^<!-- bench: begin -->$/q' "$SPEED"
    echo
    echo "The last full run, $(date -u '+%d %B %Y'), \`bash scripts/bench.sh${ARGS[*]:+ ${ARGS[*]}}\`:"
    echo
    table | sed 's/^/    /; s/ *$//'
    echo
    sed -n '/^<!-- bench: end -->$/,$p' "$SPEED"
  } >"$WORK_DIR/speed.md"
  cp "$WORK_DIR/speed.md" "$SPEED"
  echo "The figures are in $SPEED."
fi
