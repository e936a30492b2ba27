#!/usr/bin/env bash
# Desktop notices on a private session bus with a notification service of the test's own
# (rivelo_notify_server, which logs every Notify call):
# - a profile switched through the bus and DPI presses on the simulated mouse, with the window
#   hidden, give one Notify each: "配置 3", then "DPI <level> · <dpi>" with the value hint as the
#   level bar, every later one replacing the first (same id), with the desktop entry, the icon
#   and an expiry; once the server closed it, the next one is new;
# - a press while the window is shown and has focus gives none;
# - after the window menu's "Desktop notices" is unchecked, settings.ini (beside config.ini) says
#   so, config.ini does not, and the program started again (hidden) tells nothing of a profile
#   or DPI level switched through the bus.
# Usage: notices.sh BIN_DIR (RIVELO_NOTIFY_SERVER: the service's program)
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need gdbus busctl xdotool xprop
e2e_start_x
e2e_start_bus
e2e_start_notifications

cfg=$T/bin/config.ini
sim=$T/sim
e2e_spawn rivelo "$T/bin/rivelo" --tray --simulated-mouse="$sim"
pid=$SPAWNED
wait_for "$E2E_WAIT" "the bus name" bus_owned
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" 1

notices() { grep -c '^Notify ' "$log"; }
# Whatever the program sent has reached the service: a round through the program's event loop,
# then one through the service's.
settled() {
  bus_property DpiLevel >/dev/null
  notification_call GetServerInformation >/dev/null
}
nth() { grep '^Notify ' "$log" | sed -n "$1p"; }

settled
check "no notice at the start" 0 "$(notices)"

# ---- A profile switched through the bus, the window hidden.
check "ApplyProfile(3)" "()" "$(bus_call ApplyProfile 3)"
wait_for "$E2E_WAIT" "the profile's notice" log_has "$log" 1
first=$(nth 1)
case "$first" in *" summary=配置 3 body=DPI "*) ;; *) e2e_fail "profile notice: $first" ;; esac
check "desktop entry" "org.rivelo.Rivelo" "$(printf '%s\n' "$first" | sed -n 's/.* desktop-entry=\([^ ]*\) .*/\1/p')"
check "icon" "rivelo" "$(printf '%s\n' "$first" | sed -n 's/.* icon=\([^ ]*\) .*/\1/p')"
expire=$(printf '%s\n' "$first" | sed -n 's/.* expire=\([0-9]*\)$/\1/p')
[ "${expire:-0}" -gt 0 ] || e2e_fail "no expiry: $first"
id=$(printf '%s\n' "$first" | sed -n 's/.* id=\([0-9]*\) .*/\1/p')

# ---- DPI presses on the mouse (profile 3: DPI+ on button 6; the first press after the send is
# the mouse's confirmation).
press() {
  mouse_do "press 6" "$sim"
  mouse_do "release 6" "$sim"
}
press
running_now() { [ "$(bus_property Running)" = "b true" ]; }
wait_for "$E2E_WAIT" "the confirmation" running_now
settled
check "no notice for the confirmation" 1 "$(notices)"
for n in 2 3; do
  level=$(bus_property DpiLevel)
  press
  wait_for "$E2E_WAIT" "DPI press notice $n" log_has "$log" "$n"
  line=$(nth "$n")
  now=$(bus_property DpiLevel)
  [ "$now" != "$level" ] || e2e_fail "the press did not change the level"
  lv=${now#u }
  case "$line" in *" summary=DPI $lv · "[0-9]*" body= "*) ;; *) e2e_fail "DPI notice: $line" ;; esac
  check "value hint of level $lv" "$((lv * 25))" \
    "$(printf '%s\n' "$line" | sed -n 's/.* value=\([0-9-]*\) .*/\1/p')"
  check "notice $n replaces the first" "replaces=$id id=$id" \
    "$(printf '%s\n' "$line" | grep -o 'replaces=[0-9]* id=[0-9]*')"
done

# ---- The server closed the notification (it expired): the next notice is a new one, which pops
# up, where a replacement would only update the server's history.
notification_call CloseNotification "uint32 $id" >/dev/null ||
  e2e_abort "CloseNotification"
settled
check "SetDpiLevel(2)" "()" "$(bus_call SetDpiLevel 2)"
wait_for "$E2E_WAIT" "the notice after the close" log_has "$log" 4
replaces=$(nth 4 | grep -o 'replaces=[0-9]* id=[0-9]*')
case "$replaces" in "replaces=0 id=$id") e2e_fail "the new notice took the closed one's id" ;;
  "replaces=0 id="[0-9]*) ;; *) e2e_fail "a closed notification was replaced: $replaces" ;; esac

# ---- The window shown with focus: the window shows it, the desktop is told nothing.
check "ShowWindow" "()" "$(bus_call ShowWindow)"
win=$(main_window)
[ -n "$win" ] || e2e_abort "ShowWindow did not show the window"
xdotool windowfocus --sync "$win" || e2e_abort "the window has no focus"
settled
count=$(notices)
level=$(bus_property DpiLevel)
press
level_changed() { [ "$(bus_property DpiLevel)" != "$level" ]; }
wait_for "$E2E_WAIT" "the level changed in front" level_changed
settled
check "no notice while the window has focus" "$count" "$(notices)"

# ---- The window menu's "Desktop notices" unchecked: remembered in settings.ini, then quiet
read -r wx wy <<<"$(window_origin "$win")"
xdotool windowfocus --sync "$win"
xdotool mousemove $((wx + 60)) $((wy + 70)) click 3 # the background left of the tabs
wait_for "$E2E_WAIT" "the window menu" menu_open
# "Start with the desktop", then "Desktop notices".
xdotool key Down Down Return
settings=$T/bin/settings.ini
off() { [ "$("$CTL" ini get "$settings" Notices Enabled 2>/dev/null)" = 0 ]; }
wait_for "$E2E_WAIT" "Enabled=0 in settings.ini" off
grep -qi notices "$cfg" && e2e_fail "config.ini holds the notices' setting"

# ---- Started again, hidden: the setting holds, and a switch through the bus tells nothing.
check "Quit" "()" "$(bus_call Quit)"
wait_exit "$pid" "the program"
check "exit status after Quit" 0 "$RC"
wait_for "$E2E_WAIT" "the name to be free" bus_unowned
e2e_spawn rivelo2 "$T/bin/rivelo" --tray --simulated-mouse="$sim"
pid=$SPAWNED
wait_for "$E2E_WAIT" "the bus name again" bus_owned
check "ActiveProfile after the restart" "u 3" "$(bus_property ActiveProfile)"
settled
count=$(notices)
check "ApplyProfile(2), notices off" "()" "$(bus_call ApplyProfile 2)"
check "SetDpiLevel(1), notices off" "()" "$(bus_call SetDpiLevel 1)"
settled
check "no notice once turned off" "$count" "$(notices)"
check "Quit" "()" "$(bus_call Quit)"
wait_exit "$pid" "the program"
e2e_end
