#!/usr/bin/env bash
# A tour of the real program by keyboard only, under a private X server (the shipped skin, the
# Chinese face): Tab to profile 3 and Space chooses it; Tab to button 5's function field, Enter
# opens its panel, the arrows go down to the macro category and into its sub-menu, Enter gives
# button 5 the first macro; Tab to 应用 and Enter sends profile 3 with it (the reports are those
# riveloctl computes for that config.ini, and config.ini names profile 3 with K5=41); Tab round to
# the macro page's tab and Enter shows that page; the Menu key opens the window menu and Escape
# closes it. Nothing is clicked.
# Usage: keyboard_tour.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need xdotool import compare
e2e_start_x
e2e_watch_screen

cfg=$T/bin/config.ini
sim=$T/sim
per_send=$("$CTL" reports --config "$cfg" | wc -l)
cp "$cfg" "$T/expected.ini"
"$CTL" ini set "$T/expected.ini" Config3 K5 41
"$CTL" ini set "$T/expected.ini" Init CurConfig 3
expected=$("$CTL" reports --config "$T/expected.ini" --profile 3 | padded)

e2e_spawn rivelo "$T/bin/rivelo" --simulated-mouse="$sim"
win=$(main_window)
[ -n "$win" ] || e2e_abort "the main window was not mapped"
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" "$per_send"
xdotool windowfocus --sync "$win" || e2e_abort "the main window took no focus"
keys() { xdotool key --window "$win" --delay 40 "$@"; }
tabs() { # N: Tab N times
  local i
  for ((i = 0; i < $1; ++i)); do keys Tab; done
}

# The walk on the button page: the three tabs, minimise, close, the five profiles, import,
# export, reset, the seven function fields, ...
tabs 8 # the first tab .. profile 3
keys space
tabs 10 # profile 4, 5, import, export, reset, the fields of buttons 1..5
keys Return
panel() { find_window --onlyvisible --name '^MainMenuDlg$'; }
[ -n "$(panel)" ] || e2e_abort "Enter on button 5's field opened no panel"
# The macro category is the panel's ninth row; Right goes into its sub-menu, on its first macro.
keys Down Down Down Down Down Down Down Down Down Right Return
gone() { no_window --onlyvisible --name '^MainMenuDlg$'; }
wait_for "$E2E_WAIT" "the panel to close after the choice" gone

# ... the fields of buttons 6 and 7, the wheel's two, each DPI level's name, switch and slider,
# 保存, 应用.
tabs 18
n=$(log_lines "$sim/reports.log")
keys Return
wait_for "$E2E_WAIT" "the reports of 应用" log_has "$sim/reports.log" $((n + per_send))
check "应用 by keyboard sends profile 3 with the macro on button 5" "$expected" \
  "$(tail -n "$per_send" "$sim/reports.log")"
wait_for "$E2E_WAIT" "config.ini naming profile 3" cur_config "$cfg" 3
check "button 5 of profile 3 in config.ini" 41 "$("$CTL" ini get "$cfg" Config3 K5)"

# 取消 is next, then round to the first tab and the macro page's tab.
import -window "$win" "$T/buttons.png"
tabs 3
keys Return
page_changed() {
  import -window "$win" "$T/now.png" && [ "$(compare -metric AE "$T/buttons.png" "$T/now.png" null: 2>&1)" != 0 ]
}
wait_for "$E2E_WAIT" "the macro page" page_changed

# The window menu, by its key.
keys Menu
wait_for "$E2E_WAIT" "the window menu" menu_open
keys Escape
menu_closed() { ! menu_open; }
wait_for "$E2E_WAIT" "the window menu to close" menu_closed
check "nothing else sent" $((n + per_send)) "$(log_lines "$sim/reports.log")"
e2e_end
