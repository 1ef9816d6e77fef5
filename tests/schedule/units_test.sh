#!/usr/bin/env bash
# The example systemd units pass systemd-analyze verify, as installed: the
# units, the settings file and the mail-event script in a scratch root that
# also holds the system's own units.
#   units_test.sh SOURCE_ROOT
set -euo pipefail

ROOT="$1"
if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze is not installed: skipped"
  exit 77
fi
SYSTEM_UNITS=""
for d in /usr/lib/systemd/system /lib/systemd/system; do
  if [[ -f "$d/sysinit.target" ]]; then SYSTEM_UNITS="$d"; break; fi
done
if [[ -z "$SYSTEM_UNITS" ]]; then
  echo "no system units to verify against: skipped"
  exit 77
fi

SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/gt-units-test-XXXXXX")"
trap 'rm -rf "$SCRATCH"' EXIT
mkdir -p "$SCRATCH/usr/lib/systemd" "$SCRATCH/etc/systemd/system" "$SCRATCH/etc/gtsuite" \
         "$SCRATCH/usr/libexec/gtsuite"
cp -a "$SYSTEM_UNITS" "$SCRATCH/usr/lib/systemd/system"
cp "$ROOT/examples/schedule/gtsuite-mail.service" "$ROOT/examples/schedule/gtsuite-mail.timer" \
   "$SCRATCH/etc/systemd/system/"
cp "$ROOT/examples/schedule/board.env" "$SCRATCH/etc/gtsuite/board.env"
install -m 755 "$ROOT/examples/schedule/gt-mailevent" "$SCRATCH/usr/libexec/gtsuite/gt-mailevent"

systemd-analyze verify --man=no --root="$SCRATCH" gtsuite-mail.service gtsuite-mail.timer
grep -qx 'Persistent=true' "$SCRATCH/etc/systemd/system/gtsuite-mail.timer"
echo "units: verified"
