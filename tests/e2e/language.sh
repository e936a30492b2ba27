#!/usr/bin/env bash
# The window in the user's language, on the simulated mouse under a private X server:
# - LANG=en_US.UTF-8 gives the English face: the English title, the English skin set's painted
#   labels on the screen (read back against skins/en's image) and an English status line;
#   LANG=zh_CN.UTF-8 the Chinese face, as always;
# - choosing profile 3 and applying it writes the same reports.log bytes and the same config.ini
#   in both languages;
# - the window menu's "中文" switches the English window to Chinese at once, remembers it in
#   settings.ini (config.ini untouched), and the next start under the English locale is Chinese.
# Usage: language.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need import compare convert
e2e_start_x

# The differing pixels between two crops of images: crop_diff A B GEOMETRY.
crop_diff() {
  convert "$1" -crop "$3" +repage "$T/crop-a.png" && convert "$2" -crop "$3" +repage "$T/crop-b.png" &&
    compare -metric AE -fuzz 3% "$T/crop-a.png" "$T/crop-b.png" null: 2>&1 | sed 's/ .*//'
}
# The logo's caption and the profiles card's title: painted into the skin's image only.
readonly LABELS=176x16+60+40
readonly STATUS=370x24+166+498 # the status line's text, right of its lamp

title() { xprop -id "$1" _NET_WM_NAME | sed 's/^[^"]*"\(.*\)"$/\1/'; }

# run LOCALE NAME SKIN: starts the program in a fresh copy of bin/ under LOCALE, checks its
# title and painted labels, applies profile 3 and ends it; $T/NAME holds its files.
run() {
  local dir win
  e2e_language "$1"
  dir=$(folder "$2")
  e2e_spawn "$2" "$dir/rivelo" --simulated-mouse="$dir/sim"
  PID=$SPAWNED
  win=$(main_window)
  [ -n "$win" ] || e2e_abort "$2: the main window was not mapped"
  WIN=$win
  wait_for "$E2E_WAIT" "$2: the start-up reports" log_has "$dir/sim/reports.log" 9
  check "$2: title" "$E2E_TITLE" "$(title "$win")"
  xdotool windowfocus --sync "$win"
  import -window "$win" "$T/$2.png"
  check "$2: painted labels from $3" 0 \
    "$(crop_diff "$T/$2.png" "$dir/skins/$3/main_normal.jpg" "$LABELS")"
  click_area "$win" 6
  click_area "$win" 3
  wait_for "$E2E_WAIT" "$2: the reports of profile 3" log_has "$dir/sim/reports.log" 18
}
stop() { # NAME
  kill -TERM "$PID"
  wait_exit "$PID" "$1"
  check "$1: exit status" 0 "$RC"
}

run en_US.UTF-8 en en
stop en
run zh_CN.UTF-8 zh .
stop zh

check "the same reports in both languages" "$(cat "$T/zh/sim/reports.log")" \
  "$(cat "$T/en/sim/reports.log")"
cmp -s "$T/zh/config.ini" "$T/en/config.ini" || e2e_fail "config.ini differs between languages"
cmp -s "$T/zh/Macro.dat" "$T/en/Macro.dat" || e2e_fail "Macro.dat differs between languages"
[ "$(crop_diff "$T/en.png" "$T/zh.png" "$STATUS")" -gt 100 ] ||
  e2e_fail "the status line reads the same in both languages"
[ -e "$T/en/settings.ini" ] && e2e_fail "the locale's choice was written to settings.ini"

# ---- The window menu's "中文" under the English locale: at once, remembered, config.ini as it was.
run en_US.UTF-8 menu en
cp "$T/menu/config.ini" "$T/menu-config.ini"
read -r wx wy <<<"$(window_origin "$WIN")"
xdotool mousemove $((wx + 60)) $((wy + 70)) click 3 # the background left of the tabs
wait_for "$E2E_WAIT" "the window menu" menu_open
# "Start with the desktop", "Desktop notices", then "中文".
xdotool key Down Down Down Return
chinese() { [ "$(title "$WIN")" = 'Brenic宏编程游戏鼠' ]; }
wait_for "$E2E_WAIT" "the Chinese title after the menu's choice" chinese
check "settings.ini keeps the choice" zh "$("$CTL" ini get "$T/menu/settings.ini" Language Face)"
cmp -s "$T/menu/config.ini" "$T/menu-config.ini" || e2e_fail "the switch wrote config.ini"
xdotool mousemove 0 0
painted() {
  import -window "$WIN" "$T/menu-zh.png" &&
    [ "$(crop_diff "$T/menu-zh.png" "$T/menu/skins/main_normal.jpg" "$LABELS")" = 0 ]
}
wait_for "$E2E_WAIT" "the Chinese skin after the switch" painted
stop menu
# Started again under the English locale: the choice holds.
e2e_language en_US.UTF-8
e2e_spawn menu2 "$T/menu/rivelo" --simulated-mouse="$T/menu/sim"
PID=$SPAWNED
E2E_TITLE='Brenic宏编程游戏鼠' E2E_MOUSE_TITLE='模拟鼠标'
[ -n "$(main_window)" ] || e2e_fail "the remembered choice: no Chinese window under en_US"
stop menu2
e2e_end
