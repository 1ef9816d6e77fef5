#!/usr/bin/env bash
# Checks a built gtsuite .deb: it holds the programs in usr/bin, the
# stand-ins in the private directory and nowhere on the PATH, a manual page
# for every page of man/, the docs and the examples; lintian finds no error
# (its other findings are shown); every page of man/ passes mandoc's lint.
#   check-package.sh PACKAGE.deb
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DEB="$1"
PROGRAMS=(linkstat bagtrim logsave dskwarn onekey opnote tintbul uswap tgate zqpurge msglist agview gtcheck agmap)
TOOLS=(pkzip pkunzip pkarc doscmd gt-mailevent)
DOCS=(README.md docs/reliability.md docs/layer.md copyright changelog.gz examples/board/GT/gt.cnf examples/board/MAILOUT/gconsol.ctl
      examples/board/GT/gtnet.log examples/board/GT/gtuser.bbs examples/schedule/crontab
      examples/schedule/gtsuite-mail.service examples/schedule/gtsuite-mail.timer
      examples/schedule/board.env)

CONTENTS="$(dpkg-deb -c "$DEB" | awk '{print $6}' | sed 's|^\./|/|')"
missing=0
expect() {
  if ! grep -qx "$1" <<<"$CONTENTS"; then
    echo "check-package: $DEB lacks $1" >&2
    missing=1
  fi
}
for p in "${PROGRAMS[@]}"; do expect "/usr/bin/$p"; done
for t in "${TOOLS[@]}"; do expect "/usr/libexec/gtsuite/$t"; done
# Every program is linked into the private directory too, which the board's
# runs put first on PATH, so no other package's program of a suite name
# (e2fsprogs' logsave) is found there in its place.
for p in "${PROGRAMS[@]}"; do expect "/usr/libexec/gtsuite/$p"; done
for page in "$ROOT"/man/*.[1-9]; do
  name="$(basename "$page")"
  expect "/usr/share/man/man${name##*.}/$name.gz"
done
for d in "${DOCS[@]}"; do expect "/usr/share/doc/gtsuite/$d"; done
# Bash completion, loaded by each program's name.
for p in "${PROGRAMS[@]}"; do expect "/usr/share/bash-completion/completions/$p"; done
for t in pkzip pkunzip pkarc doscmd; do
  if grep -Eq "^/usr/(local/)?s?bin/$t$" <<<"$CONTENTS"; then
    echo "check-package: $DEB puts the stand-in $t on the PATH" >&2
    missing=1
  fi
done
[[ "$missing" == 0 ]] || exit 1
echo "check-package: contents as expected"

for page in "$ROOT"/man/*.[1-9]; do
  # Cross references to pages not installed here are only style notes.
  mandoc -T lint -W warning "$page"
done
echo "check-package: manual pages pass mandoc -T lint"

if command -v lintian >/dev/null; then
  findings="$(lintian --tag-display-limit 0 "$DEB" 2>&1 | grep -v 'running with root privileges' || true)"
  [[ -z "$findings" ]] || printf '%s\n' "$findings"
  if grep -q '^E: ' <<<"$findings"; then
    echo "check-package: lintian reports errors" >&2
    exit 1
  fi
  echo "check-package: lintian reports no errors"
else
  echo "check-package: lintian is not installed, not run"
fi
