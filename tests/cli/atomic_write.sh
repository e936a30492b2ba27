#!/usr/bin/env bash
# Kills "riveloctl ini set" at random moments while it rewrites a large file: afterwards the
# file is always exactly the old content or exactly the new one, never a mix or a truncation.
# The file keeps its permissions through every write, and a write that ends normally leaves no
# temporary file.
set -u
ctl=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
f="$work/config.ini"
{
  printf '[Init]\r\nCurConfig=1\r\n'
  for i in $(seq 1 4000); do printf '[Filler%d]\r\nKey=%s\r\n' "$i" "$(printf 'x%.0s' $(seq 1 40))"; done
} >"$f"
chmod 640 "$f"
old=$(sha256sum <"$f")
"$ctl" ini set "$f" Init CurConfig 2 || { echo "FAIL setup: write"; exit 1; }
new=$(sha256sum <"$f")
"$ctl" ini set "$f" Init CurConfig 1
[ "$new" != "$old" ] && [ "$(sha256sum <"$f")" = "$old" ] || { echo "FAIL setup"; exit 1; }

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
"$ctl" ini set "$f" Init CurConfig 3 || { echo "FAIL last write"; exit 1; }
left=$(find "$work" -name '.config.ini.tmp*' | wc -l)
mode=$(stat -c %a "$f")
echo "atomic write: $runs runs, $killed killed, $olds old, $news new, $mixed mixed," \
  "mode $mode, $left temporary files after a finished write"
[ "$mixed" = 0 ] && [ "$mode" = 640 ] && [ "$left" = 0 ]
