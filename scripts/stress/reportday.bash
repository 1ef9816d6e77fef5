# Helpers of the linkstat, logsave and bagtrim stress scenarios (sourced, not
# a scenario itself), over the common ones of board.bash. A scenario starts with
#   source "$(dirname "$0")/reportday.bash" "$@"
# which sets BIN, SCRATCH, ROUNDS, LIMIT, the counters tried, lost, damaged
# and round at 0.

source "$(dirname "${BASH_SOURCE[0]}")/board.bash" "$@"
FAKETIME_LIB="$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketime\.so\.1$' | head -1)"
[[ -n "$FAKETIME_LIB" ]] || { echo "$(basename "$0" .sh): libfaketime is not installed" >&2; exit 1; }

# Runs a program of the build on board $1 at the time $2 ("@2009-12-17
# 10:00:00" runs from then on, without "@" the clock stands still), from
# C:\GT, directly; the other arguments are the program and its words.
at_time() {
  local board="$1" when="$2"
  shift 2
  (cd "$board/GT" && exec env DOS_DRIVE_C="$board" GTPATH='C:\GT' TZ=UTC \
    PATH="$BIN:/usr/bin:/bin" COMSPEC="$BIN/doscmd" LD_PRELOAD="$FAKETIME_LIB" \
    FAKETIME="$when" FAKETIME_DONT_RESET=1 NO_FAKE_STAT=1 "$@")
}

# As at_time, in the background with its output dropped and in a process
# group of its own (so a kill takes its archiver along, as a power cut
# would); STARTED is its process id.
start_at_time() {
  local board="$1" when="$2"
  shift 2
  (cd "$board/GT" && exec setsid env DOS_DRIVE_C="$board" GTPATH='C:\GT' TZ=UTC \
    PATH="$BIN:/usr/bin:/bin" COMSPEC="$BIN/doscmd" LD_PRELOAD="$FAKETIME_LIB" \
    FAKETIME="$when" FAKETIME_DONT_RESET=1 NO_FAKE_STAT=1 "$@") >/dev/null 2>&1 &
  STARTED=$!
}

# A busy-ish board in directory $1, as Wednesday 16 December 2009 left it:
# the sample board with 150 echoes from 60 boards, 70 boards fed, a week of
# connects, installed and run Monday to Wednesday. On Thursday 12 more
# echoes join and the day's connects are in the log.
busy_board() {
  local b="$1"
  new_board "$b"
  rm -f "$b"/MAILIN/F*
  perl - "$b" <<'PERL'
use strict;
my $dir = shift;
srand(1217);
my @sources = map { sprintf("%03d/%03d", 1 + int(rand(40)), 1 + int(rand(200))) } 1 .. 60;
my %seen;
my @echoes;
while (@echoes < 162) {
  my ($g, $n) = (int(rand(40)), 1 + int(rand(300)));
  next if $seen{"$g/$n"}++;
  push @echoes, [$g, $n];
}
open(my $r, '>', "$dir/GT/routing.bbs") or die;
print $r "; busy board\r\nRouting Instructions\r\n";
for my $i (0 .. $#echoes) {
  my ($g, $n) = @{$echoes[$i]};
  next if $i % 9 == 4;  # no source listed
  my $to = $i % 23 == 0 ? '$' : '-> ' . $sources[$i % @sources];
  printf $r "ACCEPT E%02d/%03d %s\r\n", $g, $n, $to;
}
print $r "END\r\n";
close $r;
# Bags of the first 150 echoes now; the last 12 join on Thursday.
for my $i (0 .. $#echoes) {
  my ($g, $n) = @{$echoes[$i]};
  my @days = $i < 150 ? (8370 + $i % 12) : (8385);
  push @days, 8383 if $i % 5 == 0 && $i < 150;
  for my $d (@days) {
    my $name = sprintf("%s/MAILIN/F%04d%03d.E%02d", $dir, $d, $n, $g);
    open(my $f, '>', $name) or die; print $f "bag"; close $f;
  }
}
# gconsol.ctl: 70 boards fed, grouped by net/node ascending.
my @fed = sort { $a->[0] <=> $b->[0] || $a->[1] <=> $b->[1] }
          map { [1 + int(rand(40)), 1 + int(rand(200))] } 1 .. 70;
open(my $c, '>:raw', "$dir/MAILOUT/gconsol.ctl") or die;
for my $f (@fed) {
  for my $k (1 .. 1 + int(rand(8))) {
    my ($g, $n) = @{$echoes[int(rand(150))]};
    print $c pack('s<5', $f->[0], $f->[1], $g, $n, 8380 + int(rand(5)));
  }
}
close $c;
# The week's connects, one file per day, appended day by day.
my @days = ('12/14/09', '12/15/09', '12/16/09', '12/17/09');
for my $d (0 .. 3) {
  open(my $l, '>', "$dir/GT/log.$d") or die;
  for my $k (1 .. 80) {
    my $who = $sources[int(rand(@sources))];
    print $l "$days[$d] 10:00  HOST     $who mail session\r\n";
  }
  close $l;
}
PERL
  printf 'GT 1600 network log\r\nlog started 12/01/09 by GT\r\n' >"$b/GT/gtnet.log"
  at_time "$b" "@2009-12-14 03:00:00" "$BIN/linkstat" I >/dev/null
  # The local collector 001/001 (offsets 406 and 408 of linkstdb.bin).
  printf '\001\000\001\000' | dd of="$b/GT/linkstdb.bin" bs=1 seek=406 conv=notrunc status=none
  local day
  for day in 0 1 2; do
    cat "$b/GT/log.$day" >>"$b/GT/gtnet.log"
    at_time "$b" "@2009-12-1$((4 + day)) 03:00:00" "$BIN/linkstat" R >/dev/null
  done
  cat "$b/GT/log.3" >>"$b/GT/gtnet.log"
  rm -f "$b"/GT/log.?
}

# What a report day left on board $1, as text: the report files, the bags'
# names and contents (their entries' stamps are Linux times), the state, the
# sysop messages.
report_day_outcome() {
  local b="$1" f
  for f in AG012045.lll AG012045.rrr; do
    echo "== $f"
    od -An -tx1 "$b/MAILOUT/FILEOUT/$f" 2>/dev/null || echo "(none)"
  done
  for f in B0001001.001 B0001100.100; do
    echo "== $f"
    if [[ -f "$b/MAILOUT/$f" ]]; then
      unzip -Z1 "$b/MAILOUT/$f" 2>&1
      unzip -p "$b/MAILOUT/$f" 2>&1 | od -An -tx1
    else
      echo "(none)"
    fi
  done
  echo "== state"
  od -An -tx1 "$b/GT/linkstdb.bin"
  echo "== sysop messages"
  # Numbers aside: a header a stop left without its text takes one.
  (cd "$b/GT" && DOS_DRIVE_C="$b" "$BIN/msglist" 'C:\GT\MSGS\' 2>&1) |
    grep -v '^Message [0-9]' || true
}

# How many summaries board $1's sysop area shows.
summaries() {
  (cd "$1/GT" && DOS_DRIVE_C="$1" "$BIN/msglist" 'C:\GT\MSGS\' 2>/dev/null) |
    grep -c 'nodes connect with you for mail' || true
}

# Programs started by launch, by name: their process ids and, once collected,
# their exit codes; their input and output files lie in RUNS.
declare -A PID=() RC=()
RUNS="$SCRATCH/runs"
mkdir -p "$RUNS"

# Starts a program as at_time does ($3 the time, "" for the real clock), in
# the background, under the name $1 on board $2, its standard input from file
# $4 and its output kept in $RUNS/$1.out. PID[$1] is the program's own
# process id (for a signal); with LAUNCH_GROUP=1 it leads a process group of
# its own, which a signal to -PID takes along with its children.
launch() {
  local id="$1" board="$2" when="$3" input="$4"
  shift 4
  local fake=() group=()
  [[ -n "$when" ]] && fake=(LD_PRELOAD="$FAKETIME_LIB" FAKETIME="$when" FAKETIME_DONT_RESET=1 NO_FAKE_STAT=1)
  [[ "${LAUNCH_GROUP:-}" == 1 ]] && group=(setsid)
  (cd "$board/GT" && exec "${group[@]}" env DOS_DRIVE_C="$board" GTPATH='C:\GT' TZ=UTC \
    PATH="$BIN:/usr/bin:/bin" COMSPEC="$BIN/doscmd" "${fake[@]}" "$@") \
    <"$input" >"$RUNS/$id.out" 2>&1 &
  PID[$id]=$!
  unset 'RC[$id]'
}

# Waits for every launched program and keeps its exit code in RC.
collect() {
  local id
  for id in "${!PID[@]}"; do
    wait "${PID[$id]}"
    RC[$id]=$?
  done
  PID=()
}

# Adds to wrong unless the launched program $1 ended with one of the codes
# $2...; true when it did.
expect_exit() {
  local id="$1" code
  shift
  for code in "$@"; do [[ "${RC[$id]}" == "$code" ]] && return 0; done
  wrong=$((wrong + 1))
  note "$id ended with ${RC[$id]}: $(grep -v '^ *$' "$RUNS/$id.out" | tail -2 | tr '\n' ' ')"
  return 1
}

# The single entry named $2 of zip $1 is file $3.
zip_holds() { unzip -p "$1" "$2" 2>/dev/null | cmp -s - "$3"; }

# The archive root of board $1 as a path below it (logsave names it
# GT_E_DIRS.ALL; the layer cuts that to 8.3 as DOS does and finds the sample
# board's gt_e_dir.all whatever its case).
archive_root() {
  local root
  root="$(find "$1" -maxdepth 1 -iname GT_E_DIR.ALL)"
  echo "${root#"$1"}"
}

# Lines of hex text ended by CR LF, from $1 bytes of randomness.
log_text() { head -c "$1" /dev/urandom | od -An -tx1 | sed 's/$/\r/'; }

# Gives board $1 a user file and two generations of gt.log, archived by
# logsave S on 10 and 20 November, a live gt.log and gbag.log, both due on
# Sunday 20 December, and keeps in directory $2 their copies (gen2, gen1,
# gt.log, gbag.log, user.bbs), the answers of a restore that merges gt.log
# (restore1.in) and what that merge gives (gtlog.old: the same before and
# after a save rotates the generations).
log_generations() {
  local b="$1" keep="$2"
  printf 'user file of the busy night\r\n' >"$b/GT/user.bbs"
  log_text 9000 >"$b/GT/gt.log"
  cp "$b/GT/gt.log" "$keep/gen2"
  at_time "$b" "@2009-11-10 03:00:00" "$BIN/logsave" S >/dev/null 2>&1
  log_text 8000 >"$b/GT/gt.log"
  cp "$b/GT/gt.log" "$keep/gen1"
  at_time "$b" "@2009-11-20 03:00:00" "$BIN/logsave" S >/dev/null 2>&1
  log_text 10000 >"$b/GT/gt.log"
  log_text 12000 >"$b/GT/gbag.log"
  cp "$b/GT/gt.log" "$b/GT/gbag.log" "$b/GT/user.bbs" "$keep/"
  printf '1\ny\n' >"$keep/restore1.in"
  local scratch="$keep/merge-board"
  rm -rf "$scratch" && cp -a "$b" "$scratch"
  at_time "$scratch" "@2009-12-20 05:00:00" "$BIN/logsave" R <"$keep/restore1.in" >/dev/null 2>&1
  cp "$scratch/GT/gtlog.old" "$keep/"
  rm -rf "$scratch"
}

# Checks the merge of gt.log the launched logsave R $1 made on board $2 of
# log_generations (kept in $3): the whole merge when it ended with 0, and
# nothing it unpacked left in the archive folder.
check_merge() {
  local id="$1" b="$2" keep="$3" dir
  dir="$b$(archive_root "$b")/gtlogs"
  if expect_exit "$id" 0 && ! cmp -s "$b/GT/gtlog.old" "$keep/gtlog.old"; then
    damaged=$((damaged + 1))
    note "gtlog.old $(stat -c %s "$b/GT/gtlog.old" 2>/dev/null) bytes, not the merge of $(stat -c %s "$keep/gtlog.old")"
  fi
  if [[ -n "$(find "$dir" -maxdepth 1 -iname gt.log)" ]]; then
    damaged=$((damaged + 1))
    note "an unpacked gt.log left in gtlogs"
  fi
}

# Checks what the launched logsave S $1 (on Sunday 20 December) did on board
# $2 of log_generations (kept in $3): each due log archived whole, the older
# generations moved on, and emptied, or kept unchanged with its line and exit
# code 1; the user file in 1.zip unless a line says it was not made.
check_save() {
  local id="$1" b="$2" keep="$3" root
  root="$b$(archive_root "$b")"
  expect_exit "$id" 0 1 || return
  local out="$RUNS/$id.out" code="${RC[$id]}"
  if [[ -f "$b/GT/gt.log" ]]; then
    cmp -s "$b/GT/gt.log" "$keep/gt.log" || { damaged=$((damaged + 1)); note "gt.log changed"; }
    if ! grep -q 'gt.log kept, not emptied' "$out" || [[ "$code" != 1 ]]; then
      wrong=$((wrong + 1))
      note "gt.log kept, $id ended $code without saying so"
    fi
  elif ! zip_holds "$root/gtlogs/1l.zip" GT.LOG "$keep/gt.log"; then
    lost=$((lost + 1))
    note "gt.log emptied, 1l.zip does not hold it"
  elif ! zip_holds "$root/gtlogs/2l.zip" GT.LOG "$keep/gen1" ||
    ! zip_holds "$root/gtlogs/3l.zip" GT.LOG "$keep/gen2"; then
    lost=$((lost + 1))
    note "a generation of gt.log lost in the rotation"
  fi
  if [[ -f "$b/GT/gbag.log" ]]; then
    cmp -s "$b/GT/gbag.log" "$keep/gbag.log" || { damaged=$((damaged + 1)); note "gbag.log changed"; }
    if ! grep -q 'gbag.log kept, not emptied' "$out" || [[ "$code" != 1 ]]; then
      wrong=$((wrong + 1))
      note "gbag.log kept, $id ended $code without saying so"
    fi
  elif ! zip_holds "$root/gbags/1g.zip" GBAG.LOG "$keep/gbag.log"; then
    lost=$((lost + 1))
    note "gbag.log emptied, 1g.zip does not hold it"
  fi
  if ! zip_holds "$root/logsave/1.zip" USER.BBS "$keep/user.bbs" && ! grep -q '1.zip not made' "$out"; then
    lost=$((lost + 1))
    note "1.zip does not hold user.bbs"
  fi
  if [[ "$code" == 1 ]] && ! grep -qE 'kept, not emptied|not made|not rotated' "$out"; then
    wrong=$((wrong + 1))
    note "$id ended 1 without its line"
  fi
}

# Bagtrim sessions for board $1 and the files its gconsol.ctl may end as,
# kept in directory $2: two entries to delete (A and B; bagtrimA.in and
# bagtrimB.in answer a session that deletes one and saves) and one (F) that
# gconsol.bbk is made to lack, so that a restore shows; each the only entry
# of its net/node and echo. ctl-cS and ctl-bS are gconsol.ctl and gconsol.bbk
# as they were, less the entries of S (A, B, AB or none).
consolidation_cases() {
  local b="$1" keep="$2"
  perl - "$b/MAILOUT/gconsol.ctl" "$keep" <<'PERL' || return 1
use strict;
my ($ctl, $keep) = @ARGV;
open(my $in, '<:raw', $ctl) or die; local $/; my $d = <$in>; close $in;
my @recs = map { substr($d, 10 * $_, 10) } 0 .. length($d) / 10 - 1;
my %n;
$n{substr($_, 0, 8)}++ for @recs;
my @unique = grep { $n{substr($recs[$_], 0, 8)} == 1 } 0 .. $#recs;
die "too few entries\n" if @unique < 60;
my %pick = (A => $unique[5], B => $unique[30], F => $unique[55]);
for my $k ('A', 'B') {
  my ($net, $node, $g, $i) = unpack('s<4', $recs[$pick{$k}]);
  open(my $o, '>', "$keep/bagtrim$k.in") or die;
  print $o "10\n$net/$node\n$g/$i\ny\n1\n";
  close $o;
}
my %base = (c => [0 .. $#recs], b => [grep { $_ != $pick{F} } 0 .. $#recs]);
for my $x ('c', 'b') {
  for my $s ('', 'A', 'B', 'AB') {
    my %drop = map { $pick{$_} => 1 } split //, $s;
    open(my $o, '>:raw', "$keep/ctl-$x$s") or die;
    print $o join('', map { $recs[$_] } grep { !$drop{$_} } @{$base{$x}});
    close $o;
  }
}
PERL
  cp "$keep/ctl-b" "$b$(archive_root "$b")/lnkhold/gconsol.bbk"
}

# Checks how the launched bagtrim session $1, deleting entry $2 (A or B) of
# consolidation_cases (kept in $4) on board $3, ended: with 0 (its save
# done; $2 is added to saved), or with 5 and the line saying the file was
# changed or held by another program, the edited table kept beside
# gconsol.ctl: the table it loaded less its entry.
check_bagtrim() {
  local id="$1" entry="$2" b="$3" keep="$4" out="$RUNS/$1.out"
  expect_exit "$id" 0 5 || return
  if [[ "${RC[$id]}" == 0 ]]; then
    saved+=$entry
    return
  fi
  local name kept f
  name="$(grep -o 'kept in [^ ]*' "$out" | head -1)"
  name="${name##*\\}"
  if ! grep -qE 'changed by another program|held by another program' "$out" || [[ -z "$name" ]]; then
    wrong=$((wrong + 1))
    note "$id ended 5 without saying its edit was kept"
    return
  fi
  kept="$(find "$b/MAILOUT" -maxdepth 1 -iname "$name")"
  for f in "$keep"/ctl-?*"$entry"*; do
    [[ -n "$kept" ]] && cmp -s "$kept" "$f" && return
  done
  lost=$((lost + 1))
  note "$id kept no whole edit in $name"
}

# Adds to damaged each temporary, unpack folder or restart record that runs
# which all ended left on board $1.
check_leftovers() {
  local left
  left="$(find "$1" \( -name '.~*' ! -name '.~GTLOCK' \) -o -iname restore.tmp -o -iname linkstdb.day)"
  [[ -z "$left" ]] && return
  damaged=$((damaged + $(wc -l <<<"$left")))
  note "left: $(tr '\n' ' ' <<<"$left")"
}
