#!/usr/bin/env bash
# The real program on the simulated mouse under a private X server and a private session bus,
# driven through its bus interface:
# - started with --tray where there is no notification area, it stays hidden and owns the name;
#   ShowWindow brings the window, and a second copy asks the first to show it and ends with 0;
# - every property reads back; ApplyProfile(3) writes exactly profile 3's reports and CurConfig=3,
#   with PropertiesChanged; a DPI press on the mouse announces the new DpiLevel; SetDpiLevel and
#   NextProfile send what the window's controls send; bad arguments get the interface's errors and
#   change nothing;
# - 200 ApplyProfile calls from four clients at once: every accepted send reaches reports.log
#   whole and in order, a refused call gets an error, and the profile sent last is the one
#   ActiveProfile and CurConfig name;
# - Quit ends the program through its close sequence (the exit report last) and frees the name.
# Usage: dbus.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need gdbus busctl dbus-send
e2e_start_x
e2e_start_bus

cfg=$T/bin/config.ini
sim=$T/sim
profile_reports "$cfg"
per_send=$(wc -l <"$T/profile1")

e2e_spawn rivelo "$T/bin/rivelo" --tray --simulated-mouse="$sim"
pid=$SPAWNED
wait_for "$E2E_WAIT" "the bus name" bus_owned
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" "$per_send"
check "start-up reports" "$(cat "$T/profile1")" "$(cat "$sim/reports.log")"

# ---- Hidden without a notification area, and shown through the bus.
grep -q 'no notification area' "$T/rivelo.err" || e2e_fail "no word of running hidden"
if xdotool search --onlyvisible --name "^$E2E_TITLE\$" >/dev/null 2>&1; then
  e2e_fail "the window is shown although started with --tray"
fi
check "ShowWindow" "()" "$(bus_call ShowWindow)"
win=$(main_window)
[ -n "$win" ] || e2e_abort "ShowWindow did not show the window"
timeout "$E2E_WAIT" "$T/bin/rivelo" --simulated-mouse="$T/other" >"$T/second.out" 2>&1
check "a second copy ends with 0" 0 "$?"
running "$pid" || e2e_abort "the first copy ended"
[ ! -e "$T/other/reports.log" ] || e2e_fail "the second copy sent to a mouse"

# ---- Properties.
check "Version" "s \"1.0\"" "$(bus_property Version)"
check "ProfileCount" "u 5" "$(bus_property ProfileCount)"
check "ActiveProfile" "u 1" "$(bus_property ActiveProfile)"
check "DpiLevel" "u 1" "$(bus_property DpiLevel)"
check "Connected" "b true" "$(bus_property Connected)"
check "MacroPlaying" "b false" "$(bus_property MacroPlaying)"
busctl --user introspect "$E2E_BUS_NAME" "$E2E_BUS_PATH" "$E2E_BUS_NAME" >"$T/introspect" 2>&1
for m in .ApplyProfile .NextProfile .SetDpiLevel .StopMacro .ShowWindow .Quit .Running; do
  grep -q "^\\$m " "$T/introspect" || e2e_fail "introspection lacks $m"
done
check "a property that is not there" "ERROR org.freedesktop.DBus.Error.UnknownProperty" \
  "$(gdbus call --session --dest "$E2E_BUS_NAME" --object-path "$E2E_BUS_PATH" \
    --method org.freedesktop.DBus.Properties.Get "$E2E_BUS_NAME" Colour 2>&1 |
    sed -n 's/.*GDBus\.Error:\([^:]*\):.*/ERROR \1/p')"

e2e_spawn monitor gdbus monitor --session --dest "$E2E_BUS_NAME"
wait_for "$E2E_WAIT" "the monitor" grep -q . "$T/monitor.out"
changed() { grep -q "PropertiesChanged ('$E2E_BUS_NAME', {.*'$1': <$2>" "$T/monitor.out"; }

# ---- ApplyProfile(3), as the window's profile choice and apply.
sent=$(log_lines "$sim/reports.log")
check "ApplyProfile(3)" "()" "$(bus_call ApplyProfile 3)"
check "profile 3's reports" "$(cat "$T/profile3")" "$(tail -n +"$((sent + 1))" "$sim/reports.log")"
check "CurConfig after ApplyProfile" 3 "$("$CTL" ini get "$cfg" Init CurConfig)"
check "ActiveProfile after ApplyProfile" "u 3" "$(bus_property ActiveProfile)"
wait_for "$E2E_WAIT" "ActiveProfile 3 announced" changed ActiveProfile "uint32 3"

# ---- Bad arguments: an error each, nothing sent, nothing changed.
sent=$(log_lines "$sim/reports.log")
cp "$cfg" "$T/before.ini"
check "ApplyProfile(0)" "ERROR $E2E_BUS_NAME.Error.InvalidProfile" "$(bus_call ApplyProfile 0)"
check "ApplyProfile(9)" "ERROR $E2E_BUS_NAME.Error.InvalidProfile" "$(bus_call ApplyProfile 9)"
# (gdbus checks types against the introspection itself: dbus-send sends what it is told.)
check "ApplyProfile(\"x\")" "Error org.freedesktop.DBus.Error.InvalidArgs" \
  "$(dbus-send --session --print-reply --dest="$E2E_BUS_NAME" "$E2E_BUS_PATH" \
    "$E2E_BUS_NAME.ApplyProfile" string:x 2>&1 | sed -n 's/^\(Error [^:]*\):.*/\1/p')"
check "SetDpiLevel(5)" "ERROR $E2E_BUS_NAME.Error.InvalidLevel" "$(bus_call SetDpiLevel 5)"
check "SetDpiLevel(0)" "ERROR $E2E_BUS_NAME.Error.InvalidLevel" "$(bus_call SetDpiLevel 0)"
check "no such method" "ERROR org.freedesktop.DBus.Error.UnknownMethod" "$(bus_call Reboot)"
check "nothing sent for bad arguments" "$sent" "$(log_lines "$sim/reports.log")"
cmp -s "$cfg" "$T/before.ini" || e2e_fail "config.ini changed after bad arguments"
check "ActiveProfile after bad arguments" "u 3" "$(bus_property ActiveProfile)"

# ---- A DPI press on the mouse (profile 3: DPI+ on button 6; the first press after the send is
# the mouse's confirmation) is announced.
mouse_do "press 6" "$sim"
mouse_do "release 6" "$sim"
wait_for "$E2E_WAIT" "Running announced" changed Running true
check "Running after the confirmation" "b true" "$(bus_property Running)"
mouse_do "press 6" "$sim"
mouse_do "release 6" "$sim"
wait_for "$E2E_WAIT" "DpiLevel 2 announced" changed DpiLevel "uint32 2"
check "DpiLevel after the press" "u 2" "$(bus_property DpiLevel)"

# ---- SetDpiLevel: one SetDpi report, as a DPI press sends it; the level is kept.
cp "$cfg" "$T/level.ini"
"$CTL" ini set "$T/level.ini" Config3 DPI_LEVEL 2
expected=$("$CTL" reports --config "$T/level.ini" --profile 3 | tail -n1 | padded)
wait_for "$E2E_WAIT" "the DPI+ report" log_has "$sim/reports.log" $((sent + 1))
sent=$(log_lines "$sim/reports.log")
check "SetDpiLevel(3)" "()" "$(bus_call SetDpiLevel 3)"
check "SetDpiLevel's report" "$expected" "$(tail -n +"$((sent + 1))" "$sim/reports.log")"
# Saved as a DPI press is, at most once a second: the level reaches config.ini within a second.
level_saved() { [ "$("$CTL" ini get "$cfg" Config3 DPI_LEVEL)" = 2 ]; }
wait_for "$E2E_WAIT" "DPI_LEVEL 2 saved" level_saved
wait_for "$E2E_WAIT" "DpiLevel 3 announced" changed DpiLevel "uint32 3"

# ---- NextProfile, then a disabled level of profile 4.
sent=$(log_lines "$sim/reports.log")
check "NextProfile" "()" "$(bus_call NextProfile)"
check "profile 4's reports" "$(cat "$T/profile4")" "$(tail -n +"$((sent + 1))" "$sim/reports.log")"
check "ActiveProfile after NextProfile" "u 4" "$(bus_property ActiveProfile)"
disabled=$(for l in 1 2 3 4; do
  [ "$("$CTL" ini get "$cfg" Config4 "DPI_SET_EN$l")" = 0 ] && echo "$l"
done | head -n1)
if [ -n "$disabled" ]; then
  sent=$(log_lines "$sim/reports.log")
  check "SetDpiLevel($disabled), switched off" "ERROR $E2E_BUS_NAME.Error.LevelDisabled" \
    "$(bus_call SetDpiLevel "$disabled")"
  check "nothing sent for a disabled level" "$sent" "$(log_lines "$sim/reports.log")"
fi
check "StopMacro with none playing" "()" "$(bus_call StopMacro)"

# ---- 200 ApplyProfile calls from four clients at once.
profile_reports "$cfg" # the profiles as they are now (the DPI levels above were kept)
sent=$(log_lines "$sim/reports.log")
client() { # N: 50 calls, the profiles in an order of its own; one line per call
  local i p
  for ((i = 0; i < 50; ++i)); do
    p=$(((i * ($1 + 1) + $1) % 5 + 1))
    printf '%s %s\n' "$p" "$(bus_call ApplyProfile "$p")"
  done >"$T/client$1"
}
clients=()
for c in 1 2 3 4; do
  client "$c" &
  clients+=("$!")
done
for c in "${clients[@]}"; do wait "$c"; done
accepted=$(cat "$T"/client[1-4] | grep -c ' ()$')
refused=$(cat "$T"/client[1-4] | grep -c " ERROR $E2E_BUS_NAME.Error.Busy$")
check "every call accepted or refused as busy" 200 $((accepted + refused))
e2e_say "accepted $accepted, refused $refused"
# The log after the calls, cut into sends: each must be one profile's reports, whole.
tail -n +"$((sent + 1))" "$sim/reports.log" >"$T/burst"
check "reports of the accepted sends" $((accepted * per_send)) "$(wc -l <"$T/burst")"
last=""
for ((s = 0; s < accepted; ++s)); do
  sed -n "$((s * per_send + 1)),$(((s + 1) * per_send))p" "$T/burst" >"$T/one"
  match=""
  for n in 1 2 3 4 5; do cmp -s "$T/one" "$T/profile$n" && match=$n; done
  if [ -z "$match" ]; then
    e2e_fail "send $((s + 1)) of the burst is not one profile's reports, whole"
    break
  fi
  last=$match
done
check "ActiveProfile names the last send" "u $last" "$(bus_property ActiveProfile)"
check "CurConfig names the last send" "$last" "$("$CTL" ini get "$cfg" Init CurConfig)"

# ---- Quit: the close sequence, the exit report last, the name given up.
check "Quit" "()" "$(bus_call Quit)"
wait_exit "$pid" "the program"
check "exit status after Quit" 0 "$RC"
check "the exit report last" "$(echo "07 20 00 00" | padded)" "$(tail -n1 "$sim/reports.log")"
wait_for "$E2E_WAIT" "the name to be free" bus_unowned
e2e_end
