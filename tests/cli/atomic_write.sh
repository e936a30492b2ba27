#!/usr/bin/env bash
# Kills "riveloctl ini set" at random moments while it rewrites a large file: afterwards the
# file is always exactly the old content or exactly the new one, never a mix or a truncation.
set -u
ctl=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
f="$work/config.ini"
{
  printf '[Init]\r\nCurConfig=1\r\n'
  for i in $(seq 1 4000); do printf '[Filler%d]\r\nKey=%s\r\n' "$i" "$(printf 'x%.0s' $(seq 1 40))"; done
} >"$f"
old=$(sha256sum <"$f")
"$ctl" ini set "$f" Init CurConfig 2
new=$(sha256sum <"$f")
"$ctl" ini set "$f" Init CurConfig 1
[ "$(sha256sum <"$f")" = "$old" ] || { echo "FAIL setup"; exit 1; }

runs=${ATOMIC_RUNS:-100}
mixed=0; killed=0; olds=0; news=0
for i in $(seq 1 "$runs"); do
  # Delays from 0 to ~20 ms land before, during and after the rewrite.
  delay=$(awk -v r="$RANDOM" 'BEGIN { printf "%.4f", (r % 200) / 10000 }')
  "$ctl" ini set "$f" Init CurConfig 2 & pid=$!
  sleep "$delay"; kill -KILL "$pid" 2>/dev/null && killed=$((killed + 1)); wait "$pid" 2>/dev/null
  h=$(sha256sum <"$f")
  if [ "$h" = "$old" ]; then olds=$((olds + 1));
  elif [ "$h" = "$new" ]; then news=$((news + 1)); "$ctl" ini set "$f" Init CurConfig 1;
  else mixed=$((mixed + 1)); fi
done
rm -f "$work"/.config.ini.tmp*
echo "atomic write: $runs runs, $killed killed, $olds old, $news new, $mixed mixed"
[ "$mixed" = 0 ]
