#!/usr/bin/env bash
# agmap against zqpurge over the same 10,000 report data files, agmap's
# layout of a 300-board net, and that net's page in its third week with the
# history of the two before: times, peak memory and the page's size.
#
#   scripts/bench_agmap.sh BUILD_DIR WORK_DIR
#
# BUILD_DIR: a Release build holding bin/agmap and bin/zqpurge.
# WORK_DIR: report data files to read (ag*.rrr, zq*.lll and so on). When it
# holds none, 10,000 are generated there (the files of 20 boards, repeated
# under further names); the files are copied to WORK_DIR/hub10k so that
# zqpurge, which deletes damaged files, never touches the originals. The
# 300-board net is generated into WORK_DIR/net300, its three weeks into
# WORK_DIR/weeks300 (week1..week3, the page and its history in www).
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 BUILD_DIR WORK_DIR" >&2
  exit 2
fi
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="$(cd "$1" && pwd)/bin"
WORK="$2"
for p in agmap zqpurge; do
  [[ -x "$BIN/$p" ]] || { echo "$0: $BIN/$p is missing" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "$0: /usr/bin/time is missing (Debian package time)" >&2; exit 2; }
mkdir -p "$WORK"
WORK="$(cd "$WORK" && pwd)"
RUNS=3

report_files() {
  find "$1" -maxdepth 1 -type f \( -iname 'ag??????.rrr' -o -iname 'ag??????.lll' \
    -o -iname 'zq??????.rrr' -o -iname 'zq??????.lll' \) | wc -l
}

HUB="$WORK/hub10k"
if [[ ! -d "$HUB" ]]; then
  mkdir -p "$HUB"
  if [[ "$(report_files "$WORK")" -gt 0 ]]; then
    find "$WORK" -maxdepth 1 -type f \( -iname 'ag??????.rrr' -o -iname 'ag??????.lll' \
      -o -iname 'zq??????.rrr' -o -iname 'zq??????.lll' \) -exec cp -p {} "$HUB/" \;
  else
    python3 "$ROOT/scripts/gen_reports.py" "$HUB" 20 10000
  fi
fi
NET="$WORK/net300"
if [[ ! -d "$NET" ]]; then
  mkdir -p "$NET"
  python3 "$ROOT/scripts/gen_reports.py" "$NET" 300
fi

WEEKS="$WORK/weeks300"
if [[ ! -d "$WEEKS" ]]; then
  for w in 1 2 3; do
    mkdir -p "$WEEKS/week$w"
    skip=()
    [[ $w -eq 3 ]] && skip=(--skip 001/007,003/011)
    python3 "$ROOT/scripts/gen_reports.py" "$WEEKS/week$w" 300 --week $((w - 1)) "${skip[@]}"
  done
fi
rm -rf "$WEEKS/www"
mkdir -p "$WEEKS/www"
# The two weeks before, once each: the history the measured runs read.
for w in 1 2; do
  (cd "$WEEKS/week$w" && DOS_DRIVE_C="$WEEKS" "$BIN/agmap" -o 'C:\WWW\AGMAP.HTM' >/dev/null)
done

# Best of RUNS: "seconds peak-KiB" of one program run in a folder (its drive
# C:, or the folder DRIVE names).
measure() {
  local dir="$1" drive="${DRIVE:-$1}" best="" line
  shift
  for _ in $(seq "$RUNS"); do
    line="$(cd "$dir" && DOS_DRIVE_C="$drive" /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -n 1)"
    if [[ -z "$best" ]] || awk -v a="${line% *}" -v b="${best% *}" 'BEGIN { exit !(a < b) }'; then
      best="$line"
    fi
  done
  echo "$best"
}

# zqpurge deletes what it finds damaged: a first run leaves both programs the same files.
(cd "$HUB" && DOS_DRIVE_C="$HUB" "$BIN/zqpurge" >/dev/null)
FILES="$(report_files "$HUB")"
read -r zq_s zq_kb <<<"$(measure "$HUB" "$BIN/zqpurge")"
read -r ag_s ag_kb <<<"$(measure "$HUB" "$BIN/agmap" -o BENCH.HTM)"
read -r net_s net_kb <<<"$(measure "$NET" "$BIN/agmap" -o BENCH.HTM)"
BOARDS="$(grep -o 'id="boards-reported">[0-9]*' "$NET/BENCH.HTM" | grep -o '[0-9]*$')"
NET_KB=$(( $(stat -c %s "$NET/BENCH.HTM") / 1024 ))
# The third week's runs replace that week's lines: each reads the same history.
read -r wk_s wk_kb <<<"$(DRIVE="$WEEKS" measure "$WEEKS/week3" "$BIN/agmap" -o 'C:\WWW\AGMAP.HTM')"
WK_KB=$(( $(stat -c %s "$WEEKS/www/AGMAP.HTM") / 1024 ))
WK_LINES=$(( $(wc -l <"$WEEKS/www/agmap.csv") - 1 ))

echo "agmap bench: $FILES report files in $HUB"
printf '  zqpurge checks them     %6.2f s  %7d KiB peak\n' "$zq_s" "$zq_kb"
printf '  agmap reads them        %6.2f s  %7d KiB peak\n' "$ag_s" "$ag_kb"
awk -v a="$ag_s" -v z="$zq_s" 'BEGIN {
  if (z <= 0) z = 0.01;
  printf "  ratio agmap/zqpurge     %6.2f (at most 2)\n", a / z }'
printf '  agmap, %d-board net   %6.2f s  %7d KiB peak (layout and page; page %d KiB)\n' \
  "$BOARDS" "$net_s" "$net_kb" "$NET_KB"
printf '  agmap, week 3 of 300    %6.2f s  %7d KiB peak (with history, %d lines; page %d KiB)\n' \
  "$wk_s" "$wk_kb" "$WK_LINES" "$WK_KB"
