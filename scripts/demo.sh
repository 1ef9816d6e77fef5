#!/usr/bin/env bash
# The suite's main job on the sample board: a copy of examples/board/ in a
# temporary folder is the host's drive C:. examples/ itself is never touched.
#
# Each step is a function; add a step by writing one and listing it in STEPS.
# DEMO_KEEP=1 keeps the board copy for a look afterwards.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# DEMO_BUILD names a finished build to take the programs from (the tests').
BUILD="${DEMO_BUILD:-$ROOT/build}"
BIN="$BUILD/bin"
# The demo runs the first eight; the others are built for trying them by hand.
PROGRAMS=(opnote msglist linkstat agview pkzip pkarc pkunzip doscmd
          bagtrim logsave dskwarn onekey tintbul uswap tgate zqpurge)
STEPS=(step_clock step_note step_list step_linkstat_install step_linkstat_week step_linkstat_files
       step_linkstat_force step_linkstat_bags step_linkstat_mail)
STEPS+=(step_hub)

step_build() {
  [[ -z "${DEMO_BUILD:-}" ]] || return 0
  if [[ -f "$BUILD/CMakeCache.txt" ]]; then
    cmake -S "$ROOT" -B "$BUILD" >/dev/null
  else
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DSUITE_TESTS=OFF >/dev/null
  fi
  echo "demo: building the programs in $BUILD (about a minute the first time)"
  local log="$BUILD/demo-build.log"
  if ! cmake --build "$BUILD" -j"$(nproc)" --target "${PROGRAMS[@]}" 2>&1 | tee "$log" | progress; then
    tail -n 30 "$log" >&2
    echo "demo: the build failed; its whole output is in $log" >&2
    exit 1
  fi
  # agmap needs Graphviz; without it the hub step is left out.
  cmake --build "$BUILD" -j"$(nproc)" --target agmap >/dev/null 2>&1 || true
}

# One line for each tenth of the build that is done, from its [ NN%] lines.
progress() {
  awk 'match($0, /^\[ *[0-9]+%\]/) {
         p = substr($0, 2, RLENGTH - 3) + 0
         if (p >= shown + 10) { shown = p - p % 10; printf "demo: built %d%%\n", shown; fflush() }
       }'
}

step_board() {
  BOARD="$(mktemp -d "${TMPDIR:-/tmp}/gt-demo-XXXXXX")"
  cp -R "$ROOT/examples/board/." "$BOARD/"
  export DOS_DRIVE_C="$BOARD"
  export GTPATH='C:\GT'
  # Child programs (archivers, the command interpreter) come from the build.
  export PATH="$BIN:$PATH"
  export COMSPEC="$BIN/doscmd"
  cd "$BOARD"
}

# Runs one program of the suite, showing the command as a sysop types it.
run() {
  local rc=0
  echo "C:\\> $*"
  "$BIN/$1" "${@:2}" || rc=$?
  echo "(errorlevel $rc)"
  echo
}

step_note() {
  echo "== opnote leaves a note in the sysop message area"
  run_on "2009-12-13 02:00:00" opnote nightly tape backup done
}

step_list() {
  echo "== msglist shows the sysop message area"
  run msglist 'C:\GT\MSGS\'
}

# --- the sample board's week ---------------------------------------------
# Every step runs in the week of 14 December 2009 (Thursday the 17th is the
# report day), dated with libfaketime; the host's day numbers in the F-bag
# names and the sample messages belong to that week.
FAKETIME_LIB=""
find_faketime() {
  local f
  for f in /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 \
           /usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1 \
           /usr/lib/faketime/libfaketime.so.1 \
           $(dpkg -L libfaketime 2>/dev/null | grep '/libfaketime.so.1$' || true); do
    if [[ -f "$f" ]]; then FAKETIME_LIB="$f"; return 0; fi
  done
  return 1
}

step_clock() {
  if ! find_faketime; then
    echo "libfaketime is not installed: the note is dated today and the linkstat week is left out"
    echo
  fi
}

# Runs a program of the suite at a time of the sample week (02:30 when only
# a day is given), or now when libfaketime is missing.
run_on() {
  local when="$1" rc=0
  shift
  [[ "$when" == *:* ]] || when="$when 02:30:00"
  if [[ -n "$FAKETIME_LIB" ]]; then
    echo "C:\\> $*        ($(date -u -d "$when" '+%A %d %B %Y %H:%M'))"
  else
    echo "C:\\> $*"
  fi
  local out="$BOARD/.demo-out"
  LD_PRELOAD="$FAKETIME_LIB" FAKETIME="@$when" NO_FAKE_STAT=1 FAKETIME_DONT_RESET=1 \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    "$BIN/$1" "${@:2}" >"$out" || rc=$?
  cat "$out"
  # A dialog ends on its last prompt: the answers came from a pipe, not a keyboard.
  if [[ -s "$out" && "$(tail -c 1 "$out")" != "" ]]; then echo; fi
  rm -f "$out"
  echo "(errorlevel $rc)"
  echo
}

# gconsol.ctl records (five little-endian int16) from the text lists.
write_consol() {
  local net node group echo day v out=""
  while read -r net node group echo day; do
    [[ -z "$net" || "$net" == \#* ]] && continue
    for v in "$net" "$node" "$group" "$echo" "$day"; do
      out+=$(printf '\\x%02x\\x%02x' $((v & 255)) $(((v >> 8) & 255)))
    done
  done <"$1"
  printf "$out" >"$2"
}

# The host's log grows day by day: the lines of the week up to that day.
log_until() {
  local last="$1" line
  { printf 'GT 1600 network log\r\nlog started 12/01/09 by GT\r\n'
    while IFS= read -r line; do
      [[ "${line:0:8}" > "$last" ]] && break
      printf '%s\r\n' "$line"
    done <"$ROOT/examples/linkstat/gtnet.week"
  } >"$BOARD/GT/gtnet.log"
}

LINKSTAT_READY=0
step_linkstat_install() {
  [[ -n "$FAKETIME_LIB" ]] || return 0
  echo "== linkstat: install, and a local report for the net host 012/001"
  LINKSTAT_READY=1
  write_consol "$ROOT/examples/linkstat/gconsol.txt" "$BOARD/MAILOUT/gconsol.ctl"
  mkdir -p "$BOARD/gt_e_dir.all/lnkhold"
  write_consol "$ROOT/examples/linkstat/gconsol-backup.txt" "$BOARD/gt_e_dir.all/lnkhold/gconsol.bbk"
  # The net host's outbound bag already holds mail made by the ARC archiver.
  printf 'mail of 13 December\r\n' >"$BOARD/MAILOUT/00000001.pkt"
  touch -d '2009-12-13 01:00:00' "$BOARD/MAILOUT/00000001.pkt"
  "$BIN/pkarc" 'C:\MAILOUT\B0001001.012' 'C:\MAILOUT\00000001.pkt'
  rm "$BOARD/MAILOUT/00000001.pkt"
  run_on 2009-12-13 linkstat I
  # The custom install asks: initialize?, national and local collector,
  # mail drive, routing file, messages (Enter keeps the default).
  echo "(the answers typed: y, 000/000, 012/001, Enter, Enter, Enter)"
  printf 'y\n000/000\n012/001\n\n\n\n' | run_on 2009-12-13 linkstat C
  run_on 2009-12-13 linkstat D
  echo "== linkstat M after the distribution program changed gconsol.ctl"
  run_on 2009-12-13 linkstat M
}

step_linkstat_week() {
  [[ "$LINKSTAT_READY" == 1 ]] || return 0
  echo "== linkstat R from the mail batch file, Monday to Thursday"
  local day
  for day in 14 15 16 17; do
    log_until "12/$day/09"
    run_on "2009-12-$day" linkstat R
  done
  log_until "12/17/09"
  run_on 2009-12-17 linkstat R
}

step_linkstat_force() {
  [[ "$LINKSTAT_READY" == 1 ]] || return 0
  echo "== linkstat F forces a report on Friday"
  log_until "12/18/09"
  run_on 2009-12-18 linkstat F
}

step_linkstat_files() {
  [[ "$LINKSTAT_READY" == 1 ]] || return 0
  echo "== Thursday's report data files, national and local"
  run agview 'C:\MAILOUT\FILEOUT\AG012045.rrr'
  run agview 'C:\MAILOUT\FILEOUT\AG012045.lll'
}

step_linkstat_bags() {
  [[ "$LINKSTAT_READY" == 1 ]] || return 0
  echo "== the collectors' outbound bags in \\mailout"
  local national="$BOARD/MAILOUT/B0001100.100" local_bag="$BOARD/MAILOUT/B0001001.012"
  echo "B0001100.100 (national collector 100/100, zip):"
  if command -v unzip >/dev/null; then
    unzip -l "$national"
  else
    local out="$BOARD/unpacked"
    mkdir -p "$out"
    "$BIN/pkunzip" 'C:\MAILOUT\B0001100.100' 'C:\unpacked'
    (cd "$out" && "$BIN/doscmd" /C dir '*.*')
  fi
  echo
  echo "B0001001.012 (local collector 012/001, arc):"
  if command -v nomarch >/dev/null; then
    nomarch -l -v "$local_bag"
  else
    echo "(nomarch is not installed: $(wc -c <"$local_bag") bytes)"
  fi
  echo "(the AG012045 entries carry their files' true Linux stamps: libfaketime"
  echo " sets the programs' clock, not the stamps the disk gives new files)"
  echo
}

step_linkstat_mail() {
  [[ "$LINKSTAT_READY" == 1 ]] || return 0
  echo "== G-bag change notices left in the net mail area"
  run msglist 'C:\GT\NETMAIL\'
  echo "== the weekly summaries in the sysop message area"
  run msglist 'C:\GT\MSGS\'
}

# --- a collecting hub's view of the week ---------------------------------
# A report data file from its record list (examples/agmap/*.txt).
le32() {
  local v=$(($1 & 0xFFFFFFFF))
  printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $(((v >> 8) & 255)) $(((v >> 16) & 255)) $(((v >> 24) & 255))
}
write_report() {
  local kind a b c d e head="" nodes="" echoes="" sends="" n=0 m=0
  while read -r kind a b c d e; do
    case "$kind" in
      stamp) head+="$(le32 $(( ((a - 1980) << 25) | (b << 21) | (c << 16) | (d << 11) | (e << 5) )))\\x03" ;;
      board) head+="$(le32 "$a")\\x04" ;;
      node) nodes+="$(le32 "$a")$(printf '\\x%02x' "$b")$(le32 "$c" | cut -c1-8)$(le32 "$d" | cut -c1-8)"; n=$((n + 1)) ;;
      echo) echoes+="$(le32 "$a")$(printf '\\x%02x' "$b")"; m=$((m + 1)) ;;
      send) sends+="$(le32 "$a" | cut -c1-8)" ;;
    esac
  done <"$1"
  printf "$head$(le32 $n)\\xff$nodes$(le32 $m)\\xff$echoes$sends" >"$2"
}

step_hub() {
  [[ "$LINKSTAT_READY" == 1 ]] || return 0
  if [[ ! -x "$BIN/agmap" ]]; then
    echo "agmap is not built (libgraphviz-dev is missing): the hub step is left out"
    echo
    return 0
  fi
  echo "== agmap on the collecting hub: the sample board's report files and two more"
  local inbound="$BOARD/MAILIN/FILEIN"
  mkdir -p "$inbound"
  cp -p "$BOARD/MAILOUT/FILEOUT/AG012045.rrr" "$BOARD/MAILOUT/FILEOUT/AG012045.lll" "$inbound/"
  write_report "$ROOT/examples/agmap/ag012001.txt" "$inbound/AG012001.rrr"
  write_report "$ROOT/examples/agmap/ag012077.txt" "$inbound/AG012077.rrr"
  (cd "$inbound" && run_on "2009-12-18 08:00:00" agmap)
  # The board copy goes at the end; the page stays beside the build.
  # Two demos at once (the tests run them side by side) must not meet half
  # way in one copy: each puts its page in place whole.
  mkdir -p "$BUILD/demo"
  cp "$inbound/agmap.htm" "$BUILD/demo/.agmap.htm.$$"
  mv -f "$BUILD/demo/.agmap.htm.$$" "$BUILD/demo/agmap.htm"
  echo "The hub's page: $BUILD/demo/agmap.htm (open it in a browser)"
  echo
}

cleanup() {
  if [[ -n "${BOARD:-}" && -d "$BOARD" ]]; then
    if [[ "${DEMO_KEEP:-0}" == 1 ]]; then
      echo "The board copy stays in $BOARD"
    else
      rm -rf "$BOARD"
    fi
  fi
}
trap cleanup EXIT

step_build
step_board
for step in "${STEPS[@]}"; do "$step"; done
