#!/usr/bin/env bash
# The end of the program and the macros not yet saved, on the real program under a private X
# server:
# - SIGTERM in the middle of a recording (a logout, say) leaves the macro being recorded over as
#   it was before the recording, and Macro.dat byte for byte as it was;
# - a recording that was finished but not saved is saved when the program ends.
# Usage: macro_end.sh BIN_DIR   (RIVELO_GRAB_PROBE: the keyboard-grab probe)
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need_grab_probe
e2e_start_x

dat=$T/bin/Macro.dat
adv=$T/bin/skins/skin_advance.ini
count=$("$CTL" macros "$dat" | sed -n 's/^macroNum //p')
[ -n "$count" ] && [ "$count" -gt 0 ] || e2e_abort "no macros in the shipped Macro.dat"
slot=$((count - 1)) # the macro the page selects first
cp "$dat" "$T/Macro.dat.before"

# Starts the program, opens the macro page and starts recording; types a few keys.
record_some_keys() { # SIM
  e2e_spawn rivelo "$T/bin/rivelo" --simulated-mouse="$1"
  pid=$SPAWNED
  win=$(main_window)
  [ -n "$win" ] || e2e_abort "the main window was not mapped"
  wait_for "$E2E_WAIT" "the start-up reports" log_has "$1/reports.log" 9
  click_area "$win" 10
  click_area "$win" 4 1 "$adv"
  wait_for "$E2E_WAIT" "the keyboard grab" grabbed
  xdotool key --delay 80 q w e
}

# ---- Ended while recording.
record_some_keys "$T/sim1"
kill -TERM "$pid"
wait_exit "$pid" "the program after TERM"
check "exit status after TERM" 0 "$RC"
not_grabbed || e2e_fail "the keyboard is still grabbed"
cmp -s "$T/Macro.dat.before" "$dat" || e2e_fail "Macro.dat changed by a recording cut short"

# ---- A finished recording, not saved, then the end.
record_some_keys "$T/sim2"
click_area "$win" 4 1 "$adv"
wait_for "$E2E_WAIT" "the keyboard given back" not_grabbed
kill -TERM "$pid"
wait_exit "$pid" "the program after TERM"
check "exit status after TERM" 0 "$RC"
check "recorded steps saved at the end" "$(printf '%s\n' '[↓]Q' '[↑]Q' '[↓]W' '[↑]W' '[↓]E' '[↑]E')" \
  "$("$CTL" macros "$dat" | awk -v slot="$slot" '$1 == "macro" { on = ($2 == slot); next }
    on && /^\[/ { print }')"

e2e_end
