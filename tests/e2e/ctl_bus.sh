#!/usr/bin/env bash
# riveloctl as a client of the running program, on a private session bus whose service file
# starts the built program on the simulated mouse:
# - with no program running: status, stop and quit say so (exit 1), send works directly;
# - riveloctl profile 2 starts the program through activation (hidden: no notification area)
#   and it sends profile 2;
# - status, dpi, stop, show and quit act on the running program; bad numbers are refused with
#   the program's reason (exit 1), a wrong call is a usage error (exit 2);
# - send and listen refuse while the program holds the mouse.
# Usage: ctl_bus.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need gdbus
e2e_start_x
e2e_start_bus

cfg=$T/bin/config.ini
sim=$T/sim
cat >"$T/services/$E2E_BUS_NAME.service" <<SERVICE
[D-BUS Service]
Name=$E2E_BUS_NAME
Exec=$T/bin/rivelo --tray --simulated-mouse=$sim
SERVICE
"$CTL" reports --config "$cfg" --profile 1 | padded >"$T/profile1"
"$CTL" reports --config "$cfg" --profile 2 | padded >"$T/profile2"

# ctl NAME ARGS...: riveloctl with its output in $T/NAME.out and .err; $RC is its exit status.
ctl() {
  local name=$1
  shift
  RC=0
  timeout 60 "$CTL" "$@" >"$T/$name.out" 2>"$T/$name.err" || RC=$?
}

# ---- Nothing runs.
for cmd in status stop quit; do
  ctl "none-$cmd" "$cmd"
  check "riveloctl $cmd, nothing running" 1 "$RC"
  grep -q 'not running' "$T/none-$cmd.err" || e2e_fail "riveloctl $cmd: no reason given"
done
bus_unowned || e2e_abort "riveloctl started the program for status, stop or quit"
cp "$cfg" "$T/direct.ini"
ctl direct send --config "$T/direct.ini" --profile 2 --simulated-mouse="$T/direct"
check "riveloctl send with nothing running" 0 "$RC"
check "the direct send" "$(cat "$T/profile2")" "$(padded <"$T/direct/reports.log")"

# ---- Started through activation.
ctl activate profile 2
check "riveloctl profile 2 (starting the program)" 0 "$RC"
pid=$(bus_owner_pid)
[ -n "$pid" ] || e2e_abort "no program owns the name"
E2E_PIDS+=("$pid")
check "start-up, then profile 2" "$(cat "$T/profile1" "$T/profile2")" "$(cat "$sim/reports.log")"
check "CurConfig" 2 "$("$CTL" ini get "$cfg" Init CurConfig)"
if xdotool search --onlyvisible --name "^$E2E_TITLE\$" >/dev/null 2>&1; then
  e2e_fail "the started program shows its window"
fi

# ---- The commands.
ctl status status
check "riveloctl status" 0 "$RC"
# (Running depends on whether profile 2 hands a button to the host.)
check "status lines" "ActiveProfile: 2
Connected: yes
DpiLevel: $(($("$CTL" ini get "$cfg" Config2 DPI_LEVEL) + 1))
InputPath: xtest
InputState: ready
MacroPlaying: no
ProfileCount: 5
Version: 1.0" "$(grep -v '^Running: \(yes\|no\)$' "$T/status.out" | sort)"
grep -q '^Running: \(yes\|no\)$' "$T/status.out" || e2e_fail "status: no Running line"
ctl input input
check "riveloctl input" 0 "$RC"
check "riveloctl input: the path on this X server" "path: xtest
state: ready" "$(cat "$T/input.out")"
ctl dpi dpi 1
check "riveloctl dpi 1" 0 "$RC"
ctl status2 status
grep -qx "DpiLevel: 1" "$T/status2.out" || e2e_fail "DpiLevel after riveloctl dpi 1"
sent=$(log_lines "$sim/reports.log")
ctl dpi9 dpi 9
check "riveloctl dpi 9" 1 "$RC"
grep -q 'no DPI level 9' "$T/dpi9.err" || e2e_fail "riveloctl dpi 9: no reason given"
ctl profile0 profile 0
check "riveloctl profile 0" 1 "$RC"
grep -q 'no profile 0' "$T/profile0.err" || e2e_fail "riveloctl profile 0: no reason given"
for bad in "profile" "profile x" "profile 1 2" "dpi -1" "status now" "input x" "quit 1"; do
  ctl usage $bad
  check "riveloctl $bad" 2 "$RC"
done
check "nothing sent for refused calls" "$sent" "$(log_lines "$sim/reports.log")"
ctl stop stop
check "riveloctl stop" 0 "$RC"

# ---- send and listen refuse while the program holds the mouse.
ctl send send --config "$cfg" --simulated-mouse="$T/second"
check "riveloctl send while the program runs" 1 "$RC"
grep -q 'holds the mouse' "$T/send.err" || e2e_fail "riveloctl send: no reason given"
[ ! -e "$T/second/reports.log" ] || e2e_fail "riveloctl send opened a mouse"
ctl listen listen --config "$cfg"
check "riveloctl listen while the program runs" 1 "$RC"
grep -q 'holds the mouse' "$T/listen.err" || e2e_fail "riveloctl listen: no reason given"

# ---- show, then quit.
ctl show show
check "riveloctl show" 0 "$RC"
[ -n "$(main_window)" ] || e2e_fail "riveloctl show did not show the window"
ctl quit quit
check "riveloctl quit" 0 "$RC"
wait_for "$E2E_WAIT" "the program to end" not_running "$pid"
wait_for "$E2E_WAIT" "the name to be free" bus_unowned
check "the exit report last" "$(echo "07 20 00 00" | padded)" "$(tail -n1 "$sim/reports.log")"
e2e_end
