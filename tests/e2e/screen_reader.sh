#!/usr/bin/env bash
# The real program as a screen reader finds it, through the accessibility bus (at-spi2-core) and
# pyatspi, under a private X server and session bus, in both faces: the page tabs, the five
# profiles, the seven button fields, the four DPI levels and 保存/应用/取消 (Save/Apply/Cancel),
# found by role and name; the press action of 应用 (Apply) sends the profile to the mouse.
# Usage: screen_reader.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need /usr/libexec/at-spi-bus-launcher /usr/bin/python3
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || e2e_skip "no pyatspi (python3-pyatspi)"
e2e_start_x
e2e_start_bus
cp /usr/share/dbus-1/services/org.a11y.Bus.service "$T/services/" 2>/dev/null ||
  e2e_skip "no accessibility bus service (at-spi2-core)"

cfg=$T/bin/config.ini
sim=$T/sim
per_send=$("$CTL" reports --config "$cfg" | wc -l)
reader() { # FACE PRESS
  /usr/bin/python3 "$(dirname "$0")/screen_reader.py" "$@" >"$T/reader.out" 2>&1
}

for face in zh en; do
  if [ "$face" = en ]; then e2e_language C.UTF-8; fi
  n=$(($(log_lines "$sim/reports.log") + per_send))
  e2e_spawn "rivelo-$face" env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$T/bin/rivelo" \
    --simulated-mouse="$sim"
  pid=$SPAWNED
  wait_for "$E2E_WAIT" "the bus name ($face)" bus_owned
  wait_for "$E2E_WAIT" "the start-up reports ($face)" log_has "$sim/reports.log" "$n"
  apply=应用
  [ "$face" = en ] && apply=Apply
  reader "$face" "$apply" || e2e_fail "the screen reader ($face): $(cat "$T/reader.out")"
  wait_for "$E2E_WAIT" "the reports of $apply pressed by the screen reader" \
    log_has "$sim/reports.log" $((n + per_send))
  check "Quit ($face)" "()" "$(bus_call Quit)"
  wait_for "$E2E_WAIT" "the program's end ($face)" not_running "$pid"
  check "the exit report last ($face)" "07 20 00 00 00 00 00 00 00" "$(tail -n 1 "$sim/reports.log")"
done
e2e_end
