# Rounds of WRITERS opnote (and ALARMS dskwarn alarms) started together on
# one sysop area; sourced by the opnote scenarios after board.bash.
run_writers() {
  local name="$1" writers="$2" alarms="$3"
  local words="$SCRATCH/words"
  while more_rounds "$round"; do
    new_board "$board"
    : >"$words"
    local pids=() i
    for ((i = 0; i < writers; i++)); do
      echo "note-$round-$i" >>"$words"
      start_on_board "$board" "$BIN/opnote" "note-$round-$i"
      pids+=("$STARTED")
    done
    for ((i = 0; i < alarms; i++)); do
      start_on_board "$board" "$BIN/dskwarn" 2147483647
    done
    local failed=0 pid
    for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
    wait
    local result
    result=($(check_area "$board" "$words" 2))
    # Alarms are messages too: the count must include them.
    local shown
    shown=$(on_board "$board" "$BIN/msglist" 'C:\GT\MSGS\' | grep -cE '^Message [0-9-]+$' || true)
    [[ "$shown" -eq $((2 + writers + alarms)) ]] || damaged=$((damaged + 1))
    tried=$((tried + writers))
    lost=$((lost + result[0] + failed))
    damaged=$((damaged + result[1]))
    round=$((round + 1))
  done
  report "$name" "$tried" "$lost" "$damaged"
}
