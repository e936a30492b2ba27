#!/usr/bin/env bash
# A Macro.dat that is not what it should be never holds the start up, on the simulated mouse under a
# private X server and session bus:
# - started with the desktop (--tray) with a named pipe for Macro.dat: no message box; the mouse
#   gets the start-up profile, the bus answers, and stderr says what is wrong with the file;
# - started by the user with a Macro.dat cut off in the middle of a macro: the start-up profile
#   first, stderr names the macro cut short.
# Usage: macro_file_start.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need busctl xprop
e2e_start_x
e2e_start_bus

cfg=$T/bin/config.ini
dat=$T/bin/Macro.dat
startup=$("$CTL" reports --config "$cfg" | padded)

# ---- A named pipe, started with the desktop.
rm -f "$dat"
mkfifo "$dat"
sim=$T/sim
e2e_spawn rivelo "$T/bin/rivelo" --tray --simulated-mouse="$sim"
pid=$SPAWNED
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" 9
check "the start-up profile" "$startup" "$(cat "$sim/reports.log")"
wait_for "$E2E_WAIT" "the bus name" bus_owned
check "the bus answers" "b true" "$(bus_property Connected)"
wait_for "$E2E_WAIT" "the pipe said on stderr" said 'Macro.dat'
box_shown && e2e_fail "a message box on a start with the desktop"
check "Quit" "()" "$(bus_call Quit)"
wait_exit "$pid" "the program"
[ -p "$dat" ] || e2e_fail "the named pipe was replaced"

# ---- A macro cut short, started by the user.
rm -f "$dat"
cp "$E2E_SOURCE/resources/defMacro.dat" "$dat"
# The second macro's value cut off after its first step.
awk -F= 'BEGIN { OFS = "=" } $1 == "1" { $2 = substr($2, 1, 3 * 44 + 12 + 5) } { print }' \
  "$dat" >"$T/cut.dat"
cp "$T/cut.dat" "$dat"
sim=$T/sim2
e2e_spawn rivelo "$T/bin/rivelo" --simulated-mouse="$sim"
pid=$SPAWNED
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" 9
wait_for "$E2E_WAIT" "the cut macro said" said 'Macro.dat 中第 2 个宏不完整'
cmp -s "$T/cut.dat" "$dat" || e2e_fail "Macro.dat changed at the start"
check "Quit" "()" "$(bus_call Quit)"
wait_exit "$pid" "the program"
e2e_end
