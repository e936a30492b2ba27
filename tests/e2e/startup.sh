#!/usr/bin/env bash
# Start-up's failure paths on the real program under a private X server. The message box is
# found on the screen (a dialog of the program, captioned with the application's name), closed
# with Return, and every window mapped meanwhile is logged:
# - no skins folder: one box, then the program ends without mapping its window, having sent
#   nothing to the mouse and written nothing;
# - a skin that cannot make a window (a layout of random bytes, no background image): the same,
#   the box and stderr naming the file;
# - a layout record with too many commas: one box, then start-up goes on (the window is mapped
#   and the settings sent once);
# - no mouse (the real mouse backend, on a machine with no such mouse attached): one box, then
#   the program ends; config.ini and Macro.dat are unchanged byte for byte.
# Usage: startup.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need xprop
e2e_start_x

e2e_watch_screen

# ---- No skins folder.
dir=$(folder noskins)
rm -rf "$dir/skins"
from=$(screen_mark)
e2e_spawn noskins "$dir/rivelo" --simulated-mouse="$T/sim-noskins"
pid=$SPAWNED
close_box noskins
wait_exit "$pid" "the program without skins"
[ "$RC" -lt 128 ] || e2e_fail "noskins: ended by signal $((RC - 128))"
check "noskins: windows mapped" "$BOX" "$(mapped_since "$from")"
check "noskins: reports" "" "$(cat "$T/sim-noskins/reports.log" 2>/dev/null)"
cmp -s "$T/bin/config.ini" "$dir/config.ini" || e2e_fail "noskins: config.ini changed"

# ---- A skin that cannot make a window (a layout of random bytes, a missing background): one box
# that names the file, then the program ends without its window, having sent nothing.
for spoil in layout background; do
  dir=$(folder "broken-$spoil")
  case $spoil in
  layout) head -c 4096 /dev/urandom >"$dir/skins/skin_main.ini" ;;
  background) rm "$dir/skins/main_normal.jpg" ;;
  esac
  from=$(screen_mark)
  e2e_spawn "broken-$spoil" "$dir/rivelo" --simulated-mouse="$T/sim-broken-$spoil"
  pid=$SPAWNED
  close_box "broken-$spoil"
  wait_exit "$pid" "the program with a broken skin"
  check "broken-$spoil: exit status" 1 "$RC"
  check "broken-$spoil: windows mapped" "$BOX" "$(mapped_since "$from")"
  check "broken-$spoil: reports" "" "$(cat "$T/sim-broken-$spoil/reports.log" 2>/dev/null)"
  grep -q "$dir/skins/" "$T/broken-$spoil.err" || e2e_fail "broken-$spoil: stderr names no file"
done

# ---- A layout record with seven commas: the message, then the program runs.
dir=$(folder badrecord)
sed -i 's/^\(0=button,[^,]*,[^,]*,[^,]*,[^,]*,[^,]*,\)/\1extra,/' "$dir/skins/skin_main.ini"
grep -q '^0=button,.*,extra,' "$dir/skins/skin_main.ini" || e2e_abort "badrecord: no record edited"
startup=$("$CTL" reports --config "$dir/config.ini" | padded)
from=$(screen_mark)
e2e_spawn badrecord "$dir/rivelo" --simulated-mouse="$T/sim-badrecord"
pid=$SPAWNED
close_box badrecord
win=$(main_window)
[ -n "$win" ] || e2e_abort "badrecord: the main window was not mapped after the box"
wait_for "$E2E_WAIT" "badrecord: the start-up reports" log_has "$T/sim-badrecord/reports.log" 9
check "badrecord: start-up reports" "$startup" "$(cat "$T/sim-badrecord/reports.log")"
check "badrecord: windows mapped" "$(printf '%s\n' "$BOX" "$win" "$(mouse_window)" | sort)" \
  "$(mapped_since "$from" | sort -u)"
kill -TERM "$pid"
wait_exit "$pid" "the program after TERM"
check "badrecord: exit status after TERM" 0 "$RC"
check "badrecord: exit report last" "$(echo '07 20 00 00' | padded)" \
  "$(tail -n1 "$T/sim-badrecord/reports.log")"

# ---- No mouse: the real backend.
if "$CTL" devices >/dev/null 2>&1; then
  e2e_say "SKIP nomouse: a mouse is attached to this machine"
else
  dir=$(folder nomouse)
  from=$(screen_mark)
  e2e_spawn nomouse "$dir/rivelo"
  pid=$SPAWNED
  close_box nomouse
  wait_exit "$pid" "the program without a mouse"
  [ "$RC" -lt 128 ] || e2e_fail "nomouse: ended by signal $((RC - 128))"
  check "nomouse: windows mapped" "$BOX" "$(mapped_since "$from")"
  cmp -s "$T/bin/config.ini" "$dir/config.ini" || e2e_fail "nomouse: config.ini changed"
  cmp -s "$T/bin/Macro.dat" "$dir/Macro.dat" || e2e_fail "nomouse: Macro.dat changed"
fi

e2e_end
