#!/usr/bin/env bash
# Synced writes caused by a chattering DPI button: the real program on the simulated mouse under a
# private Xvfb and strace, 500 presses and releases of the DPI-cycle button in about 5 s through
# the simulated mouse's FIFO. Prints "figure value" lines: the presses, the fsync and fdatasync
# calls of the whole run (start-up send and close included), and the same for a run with no
# presses, the floor; and how many of the presses became a DPI step sent to the mouse (a press
# that comes while the previous one is still being handled is not queued).
# usage: bench/dpi_fsync.sh BIN_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
for t in Xvfb strace xdotool; do
  command -v "$t" >/dev/null || { echo "dpi_fsync: $t is not installed" >&2; exit 0; }
done
work=$(mktemp -d)
xpid=
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xpid=$!
until grep -q . "$work/display"; do sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER WAYLAND_DISPLAY

# One run: PRESSES presses of button 7 (the shipped profile 1 gives it the DPI cycle); prints the
# number of fsync and fdatasync calls.
run() { # NAME PRESSES
  local dir=$work/$1 sim=$work/$1-sim pid
  cp -r "$bin" "$dir"
  strace -f -qq -c -e trace=fsync,fdatasync -o "$work/$1.strace" \
    "$dir/rivelo" --simulated-mouse="$sim" >/dev/null 2>&1 &
  pid=$!
  until [ -f "$sim/reports.log" ] && [ "$(wc -l <"$sim/reports.log")" -ge 9 ]; do sleep 0.05; done
  exec 5>"$sim/control"
  # The first press is the mouse's confirmation of the send; the rest step the DPI level.
  local start=$EPOCHREALTIME
  for ((i = 0; i <= $2; ++i)); do
    printf 'press 7\nrelease 7\n' >&5
    if ((i % 10 == 9)); then sleep 0.1; fi # about 100 presses a second
  done
  exec 5>&-
  awk -v a="$EPOCHREALTIME" -v b="$start" 'BEGIN { printf "%.1f\n", a - b }' >"$work/$1.seconds"
  sleep 0.5
  # The program (strace's child) ends as at a logout; strace then writes its counts.
  pkill -TERM -P "$pid" || true
  wait "$pid" || true
  # The DPI steps the mouse was sent (after the nine reports of the start-up send).
  tail -n +10 "$sim/reports.log" | grep -c '^07 09 ' >"$work/$1.steps" || true
  awk '$NF == "fsync" || $NF == "fdatasync" { n += $4 } END { print n + 0 }' "$work/$1.strace"
}

echo "dpi_presses 500"
echo "dpi_fsyncs_500_presses $(run presses 500)"
echo "dpi_press_seconds $(cat "$work/presses.seconds")"
echo "dpi_steps_sent $(cat "$work/presses.steps")"
echo "dpi_fsyncs_no_presses $(run idle 0)"
