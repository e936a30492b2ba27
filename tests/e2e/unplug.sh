#!/usr/bin/env bash
# The mouse unplugged and plugged in again, on the simulated mouse under a private X server with
# a notification area (trayer), a private session bus and a notification service of the test's
# own (rivelo_notify_server):
# - hidden in the tray, a DPI level set over the bus is told at once;
# - unplugged while the window is shown, and while it is hidden in the tray: the program runs on,
#   Connected becomes false, ApplyProfile answers NoMouse, stderr says so, and (hidden) one
#   desktop notice says "鼠标已断开";
# - plugged in again: the mouse gets the nine reports of the profile in use, Connected is true
#   again, and the notice says "鼠标已连接";
# - ten cycles leave the program with the descriptors and threads it had after the first;
# - unplugged while a macro plays (loop mode, its button held): every key it pressed is released;
# - started with --tray and no mouse: it waits and says so once; the mouse plugged in later gets
#   the profile in use;
# - started by the user with no mouse: the message box, the reason on stderr, and the bus
#   answers while the box is up.
# Usage: unplug.sh BIN_DIR (RIVELO_NOTIFY_SERVER: the notification service's program)
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need gdbus busctl xdotool xprop trayer
e2e_start_x
e2e_start_bus
e2e_start_notifications
e2e_spawn trayer trayer --edge bottom --align left --widthtype request --height 32 \
  --SetDockType false --SetPartialStrut false --transparent false
[ -n "$(find_window --onlyvisible --classname '^panel$')" ] || e2e_abort "timed out waiting for: trayer's panel"

cfg=$T/bin/config.ini
sim=$T/sim
e2e_spawn rivelo "$T/bin/rivelo" --simulated-mouse="$sim"
pid=$SPAWNED
win=$(main_window)
[ -n "$win" ] || e2e_abort "the main window was not mapped"
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" 9
wait_for "$E2E_WAIT" "the bus name" bus_owned
check "Connected at the start" "b true" "$(bus_property Connected)"

connected() { [ "$(bus_property Connected)" = "b $1" ]; }
summaries() { sed -n 's/^Notify .* summary=\(.*\) body=.*/\1/p' "$log"; }
# The reports a send of the profile in use writes, as reports.log shows them.
in_use_reports() {
  "$CTL" reports --config "$cfg" --profile "$(bus_property ActiveProfile | cut -d' ' -f2)" | padded
}

# cycle WHAT: the mouse unplugged and plugged in again.
cycle() {
  local before
  before=$(log_lines "$sim/reports.log")
  mouse_do unplug "$sim"
  wait_for "$E2E_WAIT" "$1: Connected false" connected false
  running "$pid" || e2e_abort "$1: the program ended when the mouse was unplugged"
  check "$1: ApplyProfile without the mouse" "ERROR $E2E_BUS_NAME.Error.NoMouse" \
    "$(bus_call ApplyProfile 2)"
  mouse_do plug "$sim"
  wait_for "$E2E_WAIT" "$1: Connected true" connected true
  wait_for "$E2E_WAIT" "$1: the reports of the profile in use" \
    log_has "$sim/reports.log" $((before + 9))
  check "$1: the profile in use sent again" "$(in_use_reports)" \
    "$(tail -n +$((before + 1)) "$sim/reports.log")"
}

# ---- Shown: the program stays, and the status line says so (a screenshot for a look).
cycle "shown"
said "the mouse is gone" || e2e_fail "nothing on stderr about the unplug"

# ---- Hidden in the tray: the desktop is told.
click_area "$win" 13
wait_for "$E2E_WAIT" "the window in the tray" unmapped "$win"
told=$(summaries | wc -l)
check "ApplyProfile(3)" "()" "$(bus_call ApplyProfile 3)"
wait_for "$E2E_WAIT" "the notice of profile 3" log_has "$log" $((told + 1))
# A level set over the bus is told at once (not by the next press on the mouse).
told=$(summaries | wc -l)
check "SetDpiLevel(2)" "()" "$(bus_call SetDpiLevel 2)"
wait_for "$E2E_WAIT" "the notice of SetDpiLevel" log_has "$log" $((told + 1))
case "$(summaries | tail -n1)" in "DPI 2 · "*) ;; *) e2e_fail "SetDpiLevel notice: $(summaries | tail -n1)" ;; esac
notices_before=$(summaries | wc -l)
mouse_do unplug "$sim"
wait_for "$E2E_WAIT" "hidden: Connected false" connected false
wait_for "$E2E_WAIT" "the unplug notice" log_has "$log" $((notices_before + 1))
check "the unplug notice" "鼠标已断开" "$(summaries | tail -n1)"
before=$(log_lines "$sim/reports.log")
mouse_do plug "$sim"
wait_for "$E2E_WAIT" "hidden: Connected true" connected true
wait_for "$E2E_WAIT" "the notice of the mouse back" log_has "$log" $((notices_before + 2))
check "the notice of the mouse back" "鼠标已连接" "$(summaries | tail -n1)"
wait_for "$E2E_WAIT" "hidden: the reports of profile 3" log_has "$sim/reports.log" $((before + 9))
"$CTL" reports --config "$cfg" --profile 3 | padded >"$T/profile3"
check "hidden: profile 3 sent again" "$(cat "$T/profile3")" \
  "$(tail -n +$((before + 1)) "$sim/reports.log")"

# ---- Ten cycles: no descriptor and no thread left behind.
fds() { find "/proc/$pid/fd" -mindepth 1 | wc -l; }
threads() { find "/proc/$pid/task" -mindepth 1 -maxdepth 1 | wc -l; }
cycle "cycle 1"
first="$(fds) descriptors, $(threads) threads"
for n in 2 3 4 5 6 7 8 9 10; do cycle "cycle $n"; done
check "descriptors and threads after ten cycles" "$first" "$(fds) descriptors, $(threads) threads"
check "one program" 1 "$(pgrep -c -f "^$T/bin/rivelo ")"

# ---- Unplugged while a macro plays: profile 4 in loop mode, button 7 (macro 1, Ctrl+C Ctrl+V)
# held down.
"$CTL" ini set "$cfg" Config4 MACRO_MODE2 1
check "ApplyProfile(4)" "()" "$(bus_call ApplyProfile 4)"
mouse_do "press 6" "$sim" # the first press after the send: the mouse's confirmation
mouse_do "release 6" "$sim"
property_is() { [ "$(bus_property "$1")" = "$2" ]; }
wait_for "$E2E_WAIT" "the confirmation" property_is Running "b true"
keys=$(x11_client keys)
xdotool windowfocus --sync "$keys" || e2e_abort "the key window has no focus"
mouse_do "press 7" "$sim"
played() { grep -q 'Control_L' "$T/keys.out"; }
wait_for "$E2E_WAIT" "the macro's keys" played
mouse_do unplug "$sim"
wait_for "$E2E_WAIT" "macro: Connected false" connected false
wait_for "$E2E_WAIT" "the macro to stop" property_is MacroPlaying "b false"
# Each key pressed and not released, from xev's lines ("KeyPress event" and then the keysym).
held_keys() {
  awk '/^KeyPress/ { k = 1; next } /^KeyRelease/ { k = -1; next }
    k && /keysym/ { sub(/.*keysym 0x[0-9a-f]+, /, ""); sub(/\).*/, ""); n[$0] += k; k = 0 }
    END { for (key in n) if (n[key] != 0) print key, n[key] }' "$T/keys.out"
}
check "no key held after the unplug" "" "$(held_keys)"
mouse_do plug "$sim"
wait_for "$E2E_WAIT" "macro: Connected true" connected true

check "Quit" "()" "$(bus_call Quit)"
wait_exit "$pid" "the program"
check "exit status after Quit" 0 "$RC"
wait_for "$E2E_WAIT" "the name to be free" bus_unowned

# ---- Started with the desktop before the mouse: it waits in the tray.
sim2=$T/sim2
e2e_spawn rivelo "$T/bin/rivelo" --tray --simulated-mouse="$sim2" --unplugged
pid=$SPAWNED
wait_for "$E2E_WAIT" "the bus name (no mouse)" bus_owned
check "no mouse: Connected" "b false" "$(bus_property Connected)"
wait_for "$E2E_WAIT" "the wait said on stderr" said "waiting for the mouse"
said "no mouse found" || e2e_fail "no reason on stderr"
check "no mouse: nothing sent" 0 "$(log_lines "$sim2/reports.log")"
box_shown && e2e_fail "a message box on a tray start"
mouse_do plug "$sim2"
wait_for "$E2E_WAIT" "the late mouse: Connected true" connected true
wait_for "$E2E_WAIT" "the late mouse: its reports" log_has "$sim2/reports.log" 9
check "the late mouse gets the profile in use" "$(in_use_reports)" "$(cat "$sim2/reports.log")"
check "Quit" "()" "$(bus_call Quit)"
wait_exit "$pid" "the program"
wait_for "$E2E_WAIT" "the name to be free" bus_unowned

# ---- Started by the user without the mouse: the message, the reason, and the bus answers.
e2e_spawn rivelo "$T/bin/rivelo" --simulated-mouse="$T/sim3" --unplugged
pid=$SPAWNED
wait_for "$E2E_WAIT" "the message box" box_shown
check "the bus while the box is up" "b false" "$(bus_property Connected)"
check "ApplyProfile while the box is up" "ERROR $E2E_BUS_NAME.Error.NoMouse" \
  "$(bus_call ApplyProfile 1)"
said "no mouse found" || e2e_fail "no reason on stderr"
close_box "no mouse"
wait_exit "$pid" "the program after the box"
check "no mouse: nothing sent" 0 "$(log_lines "$T/sim3/reports.log")"

e2e_end
