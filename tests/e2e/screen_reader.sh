#!/usr/bin/env bash
# The real program as a screen reader finds it, through the accessibility bus (at-spi2-core) and
# pyatspi, under a private X server with openbox and a session bus, in both faces: the window
# where the window system placed it, with its areas inside it; the page tabs, the five
# profiles, the seven button fields, the four DPI levels and 保存/应用/取消 (Save/Apply/Cancel),
# found by role and name; profile 2 applied by another program on the bus is heard as checked;
# button 5 is given copy through the function menu and its shortcut sub-menu, each a popup menu of
# rows that the reader presses, and the change is heard; the press action of 应用 (Apply) then
# sends the profile to the mouse and config.ini keeps it.
# Usage: screen_reader.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need /usr/libexec/at-spi-bus-launcher /usr/bin/python3 openbox xprop
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || e2e_skip "no pyatspi (python3-pyatspi)"
e2e_start_x
e2e_start_bus
# A window manager that places the window (and frames it) after it is mapped.
openbox_up() {
  local id
  id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ { print $NF }')
  [ -n "$id" ] && xprop -id "$id" _NET_WM_NAME 2>/dev/null | grep -q '"Openbox"'
}
e2e_spawn openbox openbox --sm-disable
wait_for "$E2E_WAIT" "openbox to manage the screen" openbox_up
cp /usr/share/dbus-1/services/org.a11y.Bus.service "$T/services/" 2>/dev/null ||
  e2e_skip "no accessibility bus service (at-spi2-core)"

cfg=$T/bin/config.ini
sim=$T/sim
per_send=$("$CTL" reports --config "$cfg" | wc -l)
cp "$cfg" "$T/config.first"
reader() { # FACE PRESS ORIGIN
  /usr/bin/python3 "$(dirname "$0")/screen_reader.py" "$@" >"$T/reader.out" 2>&1
}

for face in zh en; do
  if [ "$face" = en ]; then e2e_language C.UTF-8; fi
  cp "$T/config.first" "$cfg"
  n=$(($(log_lines "$sim/reports.log") + per_send))
  e2e_spawn "rivelo-$face" env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$T/bin/rivelo" \
    --simulated-mouse="$sim"
  pid=$SPAWNED
  wait_for "$E2E_WAIT" "the bus name ($face)" bus_owned
  wait_for "$E2E_WAIT" "the start-up reports ($face)" log_has "$sim/reports.log" "$n"
  apply=应用
  [ "$face" = en ] && apply=Apply
  reader "$face" "$apply" "$(window_origin "$(main_window)")" || e2e_fail "the screen reader ($face): $(cat "$T/reader.out")"
  # Profile 2 from the bus, then 应用 (Apply).
  wait_for "$E2E_WAIT" "the reports of $apply pressed by the screen reader" \
    log_has "$sim/reports.log" $((n + 2 * per_send))
  wait_for "$E2E_WAIT" "profile 2 in config.ini ($face)" cur_config "$cfg" 2
  check "button 5 of profile 2 ($face)" 31 "$("$CTL" ini get "$cfg" Config2 K5)"
  check "Quit ($face)" "()" "$(bus_call Quit)"
  wait_for "$E2E_WAIT" "the program's end ($face)" not_running "$pid"
  check "the exit report last ($face)" "07 20 00 00 00 00 00 00 00" "$(tail -n 1 "$sim/reports.log")"
done
e2e_end
