#!/usr/bin/env bash
# The bash completion of the suite's programs: sourced as bash-completion
# would, it completes each program's command words and files.
#   completion_test.sh COMPLETION_FILE
set -uo pipefail

FILE="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# shellcheck source=/dev/null
source "$FILE" || { echo "completion_test: $FILE does not source" >&2; exit 1; }

failed=0
# complete WORD... (the last one being completed): the sorted candidates.
complete_line() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _gtsuite
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}
expect() {
  local want=$1
  shift
  local got
  got="$(complete_line "$@")"
  if [[ "$got" != "$want" ]]; then
    echo "completion_test: '$*' gives '$got', not '$want'" >&2
    failed=1
  fi
}

for program in linkstat bagtrim logsave dskwarn onekey opnote tintbul uswap tgate zqpurge \
               msglist agview gtcheck agmap; do
  if [[ "$(complete -p "$program" 2>/dev/null)" != "complete -F _gtsuite $program" ]]; then
    echo "completion_test: $program has no completion" >&2
    failed=1
  fi
done

cd "$WORK" || exit 1
mkdir MSGS
touch AG012045.rrr AG012045.lll ask.txt
expect "C D F I M R T U" linkstat ""
expect "R" linkstat R
expect "" linkstat R ""
expect "R S" logsave ""
expect "d h m n s w y" tgate ""
expect "e g l" tgate h ""
expect "" tgate h g ""
expect "" tintbul ""
expect "1 2 3 4 5 6 7" tintbul bullet2 ""
expect "@AG012045.lll @AG012045.rrr @MSGS @ask.txt" onekey @
expect "!ask.txt" onekey '!as'
expect "" onekey Continue
expect "AG012045.lll AG012045.rrr" agview AG
expect "AG012045.rrr" agmap -o AG012045.r
expect "-n -o" agmap AG012045.rrr -
expect "MSGS" msglist M
expect "--help --version" zqpurge --
expect "--help" opnote --h
expect "" opnote ""
exit "$failed"
