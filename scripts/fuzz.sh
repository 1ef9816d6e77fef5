#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, build-fuzz/) and runs them in
# parallel, each on a fresh copy of its seed corpus, so the repository's
# corpus stays as it is. Prints per target: executions, coverage, crashes,
# leaks, timeouts; exits non-zero on any finding.
#
#   scripts/fuzz.sh [SECONDS] [-runs=N] [TARGET...]
#
# SECONDS (default 60 when neither is given) bounds each target's run;
# -runs=N runs at most N inputs each.
# FUZZ_JOBS (default 6) targets run at once; FUZZ_BUILD_DIR (default build-fuzz)
# is the build tree. FUZZ_KEEP=1 keeps the working
# folder (grown corpora, findings, logs) and prints where it is.
#
# FUZZ_FORK=N puts N worker processes on each target (libFuzzer's fork
# mode): -runs=N then bounds a target's inputs over all its workers.
#
# FUZZ_FAST=1 runs for volume: the targets built with the fuzzer's coverage
# alone (FUZZ_FAST_BUILD_DIR, default build-fuzz-fast), several times as
# fast. After each run every input of its grown corpus and every finding is
# replayed once through the sanitized targets (AddressSanitizer, UBSan, the
# leak check): what reached new code is checked there, an input that added
# none was not kept and is not. A finding of either is a finding.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
JOBS="${FUZZ_JOBS:-6}"

# Both bounds may be given; a target stops at whichever it reaches first.
SECONDS_LIMIT=() RUNS_LIMIT=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    -runs=[0-9]*) RUNS_LIMIT=("$1"); shift ;;
    [0-9]*) SECONDS_LIMIT=(-max_total_time="$1"); shift ;;
    *) break ;;
  esac
done
if [[ ${#SECONDS_LIMIT[@]} -eq 0 && ${#RUNS_LIMIT[@]} -eq 0 ]]; then SECONDS_LIMIT=(-max_total_time=60); fi
LIMIT=("${SECONDS_LIMIT[@]}" "${RUNS_LIMIT[@]}")

FAST="${FUZZ_FAST:-0}"
FAST_BUILD="${FUZZ_FAST_BUILD_DIR:-$ROOT/build-fuzz-fast}"

CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DSUITE_FUZZ=ON -DSUITE_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"${FUZZ_BUILD_JOBS:-6}" >/dev/null
# The run's own targets: the sanitized ones, or the fast ones beside them.
RUN_BUILD="$BUILD"
if [[ "$FAST" == 1 ]]; then
  CXX=clang++ cmake -S "$ROOT" -B "$FAST_BUILD" -DSUITE_FUZZ=ON -DSUITE_FUZZ_SANITIZE=OFF \
    -DSUITE_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$FAST_BUILD" -j"${FUZZ_BUILD_JOBS:-6}" >/dev/null
  RUN_BUILD="$FAST_BUILD"
fi

TARGETS=("$@")
if [[ ${#TARGETS[@]} -eq 0 ]]; then
  for f in "$RUN_BUILD"/fuzz/*_fuzz; do
    TARGETS+=("$(basename "$f" _fuzz)")
  done
fi
for t in "${TARGETS[@]}"; do
  if [[ ! -x "$RUN_BUILD/fuzz/${t}_fuzz" || ! -x "$BUILD/fuzz/${t}_fuzz" ]]; then
    echo "fuzz.sh: no target named $t" >&2
    exit 2
  fi
done

WORK="$(mktemp -d "$BUILD/run.XXXXXX")"
# The targets' scratch boards go to memory when it can hold them.
SCRATCH="$WORK/scratch"
if [[ -d /dev/shm && -w /dev/shm ]]; then SCRATCH="$(mktemp -d /dev/shm/suitefuzz-run.XXXXXX)"; fi
mkdir -p "$SCRATCH"
cleanup() {
  rm -rf "$SCRATCH"
  if [[ "${FUZZ_KEEP:-0}" == 1 ]]; then
    echo "fuzz.sh: working folder kept in $WORK"
  else
    rm -rf "$WORK"
  fi
}
trap cleanup EXIT

SANITIZER_ENV=(ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=32:malloc_context_size=8
               UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
FUZZ_FLAGS=(-timeout=10 -rss_limit_mb=2560 -close_fd_mask=3)
FORK=()
if [[ "${FUZZ_FORK:-0}" -gt 1 ]]; then FORK=(-fork="$FUZZ_FORK"); fi

run_target() {
  local t="$1" dir="$WORK/$1"
  mkdir -p "$dir/corpus" "$dir/findings" "$SCRATCH/$t"
  if [[ -d "$ROOT/fuzz/corpus/$t" ]]; then cp -R "$ROOT/fuzz/corpus/$t/." "$dir/corpus/"; fi
  local dict=()
  if [[ -f "$ROOT/fuzz/$t.dict" ]]; then dict=(-dict="$ROOT/fuzz/$t.dict"); fi
  local rc=0
  (cd "$dir" && env TMPDIR="$SCRATCH/$t" "${SANITIZER_ENV[@]}" \
     "$RUN_BUILD/fuzz/${t}_fuzz" "${LIMIT[@]}" "${dict[@]}" "${FUZZ_FLAGS[@]}" "${FORK[@]}" \
       -print_final_stats=1 -artifact_prefix="$dir/findings/" \
       "$dir/corpus" >"$dir/log" 2>&1) || rc=$?
  echo "$rc" >"$dir/rc"
  if [[ "$FAST" == 1 ]]; then replay_target "$t"; fi
}

# The fast run's corpus in one sanitized run, then each finding on its own,
# as a crash ends the run it is in. The replay's own findings go to
# replay-findings/; its exit code is the first one that is not 0.
replay_target() {
  local t="$1" dir="$WORK/$1" rc=0 one
  mkdir -p "$dir/replay-findings"
  (cd "$dir" && env TMPDIR="$SCRATCH/$t" "${SANITIZER_ENV[@]}" \
     "$BUILD/fuzz/${t}_fuzz" -runs=0 "${FUZZ_FLAGS[@]}" -artifact_prefix="$dir/replay-findings/" \
       "$dir/corpus" >"$dir/replay.log" 2>&1) || rc=$?
  local replayed
  replayed="$(find "$dir/corpus" -maxdepth 1 -type f | wc -l)"
  for f in "$dir/findings"/*; do
    [[ -f "$f" ]] || continue
    one=0
    (cd "$dir" && env TMPDIR="$SCRATCH/$t" "${SANITIZER_ENV[@]}" \
       "$BUILD/fuzz/${t}_fuzz" "${FUZZ_FLAGS[@]}" "$f" >>"$dir/replay.log" 2>&1) || one=$?
    if [[ $rc -eq 0 ]]; then rc=$one; fi
    replayed=$((replayed + 1))
  done
  echo "$rc" >"$dir/replay.rc"
  echo "$replayed" >"$dir/replayed"
}

running=0
for t in "${TARGETS[@]}"; do
  run_target "$t" &
  running=$((running + 1))
  if [[ $running -ge $JOBS ]]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

count_files() { find "$1" -maxdepth 1 -name "$2" | wc -l; }

status=0
printf '%-16s %12s %7s %7s %8s %6s %9s' target executions cov ft crashes leaks timeouts
if [[ "$FAST" == 1 ]]; then printf ' %9s' replayed; fi
printf '  %s\n' result
for t in "${TARGETS[@]}"; do
  dir="$WORK/$t"
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -n 1)"
  last="$(grep -E '^#[0-9]+.*cov: ' "$dir/log" | tail -n 1 || true)"
  # Fork mode prints no final stats: its last status line counts all workers.
  if [[ -z "$execs" ]]; then execs="$(sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$last")"; fi
  cov="$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last")"
  ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")"
  crashes=$(( $(count_files "$dir/findings" 'crash-*') + $(count_files "$dir/findings" 'oom-*') ))
  leaks="$(count_files "$dir/findings" 'leak-*')"
  timeouts="$(count_files "$dir/findings" 'timeout-*')"
  rc="$(cat "$dir/rc")"
  result=ok
  if [[ "$rc" != 0 || $crashes -gt 0 || $leaks -gt 0 || $timeouts -gt 0 ]]; then
    result="FOUND (exit $rc)"
    status=1
  fi
  printf '%-16s %12s %7s %7s %8s %6s %9s' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" \
    "$crashes" "$leaks" "$timeouts"
  if [[ "$FAST" == 1 ]]; then
    replay_rc="$(cat "$dir/replay.rc")"
    if [[ "$replay_rc" != 0 || -n "$(ls -A "$dir/replay-findings")" ]]; then
      if [[ "$result" == ok ]]; then result="FOUND in replay (exit $replay_rc)"; else result+=", replay exit $replay_rc"; fi
      status=1
    fi
    printf ' %9s' "$(cat "$dir/replayed")"
  fi
  printf '  %s\n' "$result"
done

if [[ $status -ne 0 ]]; then
  FUZZ_KEEP=1
  for t in "${TARGETS[@]}"; do
    dir="$WORK/$t"
    if [[ "$(cat "$dir/rc")" != 0 ]] || [[ -n "$(ls -A "$dir/findings")" ]]; then
      echo
      echo "== $t: $(ls "$dir/findings" | tr '\n' ' ')"
      grep -E -A25 '^==[0-9]+==ERROR|runtime error|^SUMMARY|ALARM|deadly signal' "$dir/log" | head -n 60 || true
    fi
    if [[ "$FAST" == 1 ]] && { [[ "$(cat "$dir/replay.rc")" != 0 ]] || [[ -n "$(ls -A "$dir/replay-findings")" ]]; }; then
      echo
      echo "== $t, replayed sanitized: $(ls "$dir/replay-findings" | tr '\n' ' ')"
      grep -E -A25 '^==[0-9]+==ERROR|runtime error|^SUMMARY|ALARM|deadly signal' "$dir/replay.log" | head -n 60 || true
    fi
  done
fi
exit $status
