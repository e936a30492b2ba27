#!/usr/bin/env bash
# The same program on Wayland, under weston's headless backend (no X server at all). What the
# program asks of the compositor is read from its own protocol log (WAYLAND_DEBUG=client):
# - it starts on the simulated mouse, sends the start-up reports once, opens its toplevel titled
#   as on X11, keeps painting it and stays up while a second copy asks for the window and ends;
# - SIGTERM ends it through the close sequence: the exit report is the last report, status 0;
# - started hidden (--tray) where no tray exists, the window is minimised instead, and the
#   program still ends through the close sequence.
# Skips when weston cannot start on this machine.
# Usage: wayland.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need weston

socket=rivelo-e2e
e2e_spawn weston weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
  --no-config
weston_pid=$SPAWNED
weston_ready() {
  running "$weston_pid" || e2e_skip "weston cannot start here: $(tail -n3 "$T/weston.err")"
  [ -S "$XDG_RUNTIME_DIR/$socket" ]
}
wait_for "$E2E_WAIT" "weston's socket" weston_ready

export QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=$socket
cfg=$T/bin/config.ini
startup=$("$CTL" reports --config "$cfg" | padded)
exit_report=$(echo '07 20 00 00' | padded)

frames() { grep -c 'wl_surface@[0-9]*\.attach(wl_buffer' "$T/$1.err"; }
frames_at_least() { [ "$(frames "$1")" -ge "$2" ]; }
titled() { grep -q "xdg_toplevel@[0-9]*\.set_title(\"$E2E_TITLE\")" "$T/$1.err"; }

# ---- Start, paint, a second copy, SIGTERM.
sim=$T/sim
WAYLAND_DEBUG=client e2e_spawn rivelo "$T/bin/rivelo" --simulated-mouse="$sim"
pid=$SPAWNED
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" 9
check "start-up reports" "$startup" "$(cat "$sim/reports.log")"
wait_for "$E2E_WAIT" "the titled toplevel" titled rivelo
wait_for "$E2E_WAIT" "a painted frame" frames_at_least rivelo 1

rc=0
timeout "$E2E_WAIT" "$T/bin/rivelo" --simulated-mouse="$T/sim2" >"$T/copy.out" 2>&1 || rc=$?
check "second copy: exit status" 0 "$rc"
check "second copy: output" "" "$(cat "$T/copy.out")"
[ ! -e "$T/sim2" ] || e2e_fail "the second copy set up its simulated mouse"

# Still up, and still painting: a few more frames (the waiting blinker repaints).
painted=$(frames rivelo)
wait_for "$E2E_WAIT" "more frames" frames_at_least rivelo $((painted + 3))
running "$pid" || e2e_abort "the program ended by itself"
check "nothing sent but the start-up reports" "$startup" "$(cat "$sim/reports.log")"

kill -TERM "$pid"
wait_exit "$pid" "the program after TERM"
check "exit status after TERM" 0 "$RC"
check "reports at the end" "$startup
$exit_report" "$(cat "$sim/reports.log")"

# ---- Hidden at start: no tray on this compositor, so the window is minimised.
sim=$T/sim-tray
WAYLAND_DEBUG=client e2e_spawn tray "$T/bin/rivelo" --tray --simulated-mouse="$sim"
pid=$SPAWNED
wait_for "$E2E_WAIT" "the start-up reports (--tray)" log_has "$sim/reports.log" 9
minimised() { grep -q 'xdg_toplevel@[0-9]*\.set_minimized()' "$T/tray.err"; }
wait_for "$E2E_WAIT" "the window minimised" minimised
running "$pid" || e2e_abort "the program started with --tray ended by itself"
kill -TERM "$pid"
wait_exit "$pid" "the program started with --tray after TERM"
check "exit status after TERM (--tray)" 0 "$RC"
check "exit report last (--tray)" "$exit_report" "$(tail -n1 "$sim/reports.log")"

e2e_end
