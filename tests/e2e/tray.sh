#!/usr/bin/env bash
# The tray and the one running copy:
# - with no notification area yet, the close area asks for the window to be minimised and leaves
#   it on the screen (never hidden with no way back);
# - with trayer as the desktop's XEmbed notification area (started after the program), the close
#   area hides the window and puts an icon in the tray; a click on the icon brings the window back
#   and takes the icon away, and so do a double-click and the menu's first item "显示界面";
# - a second copy, while the first is in the tray, brings the first window back and exits 0 with
#   no output, writing nothing and mapping no window of its own; 20 more in a row leave the one
#   first copy running;
# - the menu's second item "退出驱动" ends the program through the close sequence: the exit report
#   is the last report the mouse gets, and the exit status is 0.
# Usage: tray.sh BIN_DIR   (with RIVELO_E2E_SHOTS=DIR, the open tray menu is also saved there)
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need trayer import convert
e2e_start_x
e2e_watch_screen

cfg=$T/bin/config.ini
sim=$T/sim
startup=$("$CTL" reports --config "$cfg" | padded)
exit_report=$(echo "07 20 00 00" | padded)

e2e_spawn rivelo "$T/bin/rivelo" --simulated-mouse="$sim"
pid=$SPAWNED
win=$(main_window)
[ -n "$win" ] || e2e_abort "the main window was not mapped"
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" 9

# ---- No notification area: minimised instead (with no window manager here, it stays mapped).
mark=$(screen_mark)
minimise_asked() { messages_since "$mark" | grep -qx "$win WM_CHANGE_STATE"; }
click_area "$win" 13
wait_for "$E2E_WAIT" "the window to ask to be minimised" minimise_asked
viewable "$win" || e2e_fail "with no tray, the close area took the window off the screen"

# ---- The notification area starts.
mark=$(screen_mark)
tray_announced() { messages_since "$mark" | grep -q ' MANAGER$'; }
e2e_spawn trayer trayer --edge bottom --align left --widthtype request --height 32 \
  --SetDockType false --SetPartialStrut false --transparent false
wait_for "$E2E_WAIT" "trayer to announce the notification area" tray_announced
panel=$(find_window --onlyvisible --classname '^panel$')
[ -n "$panel" ] || e2e_abort "trayer did not show its panel"

# The program's icon: a window of the program embedded in the panel ("" when none).
tray_icon() {
  xwininfo -tree -id "$panel" | awk '/\("rivelo" "org\.rivelo\.Rivelo"\)/ { print $1; exit }' |
    decimal_ids
}
icon_shown() { [ -n "$(tray_icon)" ]; }
icon_gone() { [ -z "$(tray_icon)" ]; }
# pointer_on WINDOW: "x y", the centre of the window on the screen.
pointer_on() {
  xdotool getwindowgeometry --shell "$1" | awk -F= '{ v[$1] = $2 }
    END { print v["X"] + int(v["WIDTH"] / 2), v["Y"] + int(v["HEIGHT"] / 2) }'
}
hide_to_tray() {
  click_area "$win" 13
  wait_for "$E2E_WAIT" "the window to hide" unmapped "$win"
  wait_for "$E2E_WAIT" "the tray icon" icon_shown
}
back_from_tray() { # HOW
  wait_for "$E2E_WAIT" "the window back ($1)" viewable "$win"
  wait_for "$E2E_WAIT" "the tray icon to go ($1)" icon_gone
}
open_tray_menu() {
  xdotool mousemove $(pointer_on "$(tray_icon)") click 3
  wait_for "$E2E_WAIT" "the tray menu" menu_open
}

# ---- Close to the tray; back with a click, a double-click, then with the menu's first item.
hide_to_tray
xdotool mousemove $(pointer_on "$(tray_icon)") click 1
back_from_tray "click"
hide_to_tray
xdotool mousemove $(pointer_on "$(tray_icon)") click --repeat 2 --delay 100 1
back_from_tray "double-click"
hide_to_tray
open_tray_menu
xdotool key Down Return
back_from_tray "显示界面"

# ---- Second copies; every window mapped meanwhile is logged.
hide_to_tray
mark=$(screen_mark)
second_copy() { # N
  local rc=0
  timeout "$E2E_WAIT" "$T/bin/rivelo" --simulated-mouse="$T/sim2" >"$T/copy.out" 2>&1 || rc=$?
  check "second copy $1: exit status" 0 "$rc"
  check "second copy $1: output" "" "$(cat "$T/copy.out")"
}
second_copy 1
back_from_tray "a second copy"
for i in $(seq 2 21); do second_copy "$i"; done
running "$pid" || e2e_abort "the first copy ended"
program=$(realpath "$T/bin/rivelo")
copies=0
for p in /proc/[0-9]*; do
  [ "$(readlink "$p/exe" 2>/dev/null)" = "$program" ] && copies=$((copies + 1))
done
check "copies running" 1 "$copies"
[ ! -e "$T/sim2" ] || e2e_fail "a second copy set up its simulated mouse"
# Only the main window was mapped (when the first second copy brought it back).
check "windows mapped while second copies ran" "$win" "$(mapped_since "$mark" | sort -u)"

# ---- The menu's exit item.
hide_to_tray
open_tray_menu
if [ -n "${RIVELO_E2E_SHOTS:-}" ]; then
  mkdir -p "$RIVELO_E2E_SHOTS"
  # The menu and the panel under it, with a margin.
  read -r _ my mw mh <<<"$(xdotool getwindowgeometry --shell "$(menu_window)" |
    awk -F= '{ v[$1] = $2 } END { print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"] }')"
  import -window root "$T/screen.png"
  convert "$T/screen.png" -crop "$((mw + 120))x$((mh + 80))+0+$((my - 40))" +repage \
    "$RIVELO_E2E_SHOTS/tray_menu.png"
fi
check "nothing sent but the start-up reports" "$startup" "$(cat "$sim/reports.log")"
xdotool key Down Down Return
wait_exit "$pid" "the program after 退出驱动"
check "exit status after 退出驱动" 0 "$RC"
check "reports at the end" "$startup
$exit_report" "$(cat "$sim/reports.log")"
icon_gone || e2e_fail "the tray icon stayed after the end"

e2e_end
