# The uswap scenarios' host rewrite and check; sourced after board.bash.

# The host writes gtuser.bbs anew for round $2, two seconds after the last.
host_writes() {
  printf 'r%s;00,x y\r\nsecond line\r\n' "$2" >"$1/GT/gtuser.bbs"
  touch -d "@$((1260955800 + 2 * $2))" "$1/GT/gtuser.bbs"
}

# Adds to lost when ngtuser.bbs lacks the host's line of round $2, to
# damaged when gtuser.bbs is not its converted form or a stamp is off.
check_swap() {
  local gt="$1/GT" stamp=$((1260955800 + 2 * $2))
  [[ "$(cat "$gt/ngtuser.bbs" 2>/dev/null)" == "$(printf 'r%s;00,x y\r' "$2")" ]] ||
    lost=$((lost + 1))
  [[ "$(cat "$gt/gtuser.bbs" 2>/dev/null)" == "$(printf 'r%s00 y\r' "$2")" &&
    "$(stat -c %Y "$gt/gtuser.bbs")" == "$stamp" &&
    "$(stat -c %Y "$gt/ngtuser.bbs" 2>/dev/null)" == "$stamp" ]] || damaged=$((damaged + 1))
}
