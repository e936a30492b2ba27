#!/usr/bin/env bash
# The macro page of the real program on the simulated mouse under a private X server:
# - recording takes the keyboard of the whole desktop: keys typed with xdotool while it records
#   reach no other X client (an xev window that has the focus sees none of them), and the grab is
#   given back when the recording stops;
# - the repeat count's confirm area saves Macro.dat, where riveloctl finds the recorded steps;
# - the macro put on a button (through profile 1 in config.ini, chosen and applied in the window)
#   is played when that button is pressed through the simulated mouse: the xev window then gets
#   the recorded keys;
# - the macro table exported through the file dialog is the table of Macro.dat.
# Usage: macro.sh BIN_DIR   (RIVELO_GRAB_PROBE: the grab probe; with RIVELO_E2E_SHOTS=DIR, the
# screenshot of the page with the recorded macro is also copied there)
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need import identify convert xev
e2e_need_grab_probe
e2e_start_x

cfg=$T/bin/config.ini
dat=$T/bin/Macro.dat
sim=$T/sim
adv=$T/bin/skins/skin_advance.ini

# The macro recorded is the one the page selects first: the last of the shipped table.
count=$("$CTL" macros "$dat" | sed -n 's/^macroNum //p')
[ -n "$count" ] && [ "$count" -gt 0 ] || e2e_abort "no macros in the shipped Macro.dat"
slot=$((count - 1))
name=$("$CTL" macros "$dat" | sed -n "s/^macro $slot //p")

# A client that has the keyboard focus and logs every key it gets.
e2e_spawn xev xev -event keyboard -geometry 200x100+1200+700
xevpid=$SPAWNED
xevwin=$(find_window --onlyvisible --name "^Event Tester$")
[ -n "$xevwin" ] || e2e_abort "the xev window was not mapped"
xdotool windowfocus --sync "$xevwin" || e2e_abort "xev has no focus"
keys_seen() { grep -c '^KeyPress event' "$T/xev.out"; }

e2e_spawn rivelo "$T/bin/rivelo" --simulated-mouse="$sim"
pid=$SPAWNED
win=$(main_window)
[ -n "$win" ] || e2e_abort "the main window was not mapped"
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" 9
xdotool windowfocus --sync "$xevwin"

# ---- The macro page.
click_area "$win" 10
# The step list's inside (its scroll bar left out), in screen coordinates.
read -r wx wy <<<"$(window_origin "$win")"
read -r sl st sr sb <<<"$(awk -F, '{ sub(/\r$/, "") } /^\[/ { s = ($0 == "[MACRODISPLAY]") }
  s && /^2=/ { print $2, $3, $4, $5 }' "$adv")"
steps_shot() {
  import -window root -crop "$((sr - sl - 16))x$((sb - st))+$((wx + sl))+$((wy + st))" \
    "$T/steps.png"
}
steps_blank() { steps_shot && [ "$(identify -format %k "$T/steps.png")" = 1 ]; }
steps_written() { steps_shot && [ "$(identify -format %k "$T/steps.png")" -gt 1 ]; }

check "nothing holds the keyboard before recording" 1 "$("$probe"; echo $?)"
before=$(keys_seen)
click_area "$win" 4 1 "$adv"
wait_for "$E2E_WAIT" "the keyboard grab" grabbed
wait_for "$E2E_WAIT" "the step list emptied" steps_blank
# xev has the focus again (the click gave it to the program): without the grab it would get the
# keys typed now.
xdotool windowfocus --sync "$xevwin"
xdotool key --delay 120 a b Escape Return
wait_for "$E2E_WAIT" "recorded lines in the step list" steps_written
if [ -n "${RIVELO_E2E_SHOTS:-}" ]; then
  mkdir -p "$RIVELO_E2E_SHOTS"
  xdotool mousemove 0 0
  import -window "$win" "$RIVELO_E2E_SHOTS/macro_page_recording.png"
fi
click_area "$win" 4 1 "$adv"
wait_for "$E2E_WAIT" "the keyboard given back" not_grabbed
check "keys reaching xev while recording" "$before" "$(keys_seen)"
# And once the grab is gone, xev gets what is typed.
xdotool windowfocus --sync "$xevwin"
xdotool key x
typed() { [ "$(keys_seen)" -ge $((before + 1)) ]; }
wait_for "$E2E_WAIT" "a key typed after the recording in xev" typed

# ---- Saved by the repeat count's confirm area; riveloctl lists the steps.
click_area "$win" 5 1 "$adv"
recorded() {
  "$CTL" macros "$dat" | awk -v slot="$slot" '
    $1 == "macro" { on = ($2 == slot) ; next }
    on && /^(\[|    )/ { print }' | sed 's/    [0-9]*ms/    Nms/' >"$T/recorded"
  [ "$(wc -l <"$T/recorded")" = 15 ]
}
wait_for "$E2E_WAIT" "the recorded macro in Macro.dat" recorded
check "recorded steps" "$(printf '%s\n' '[↓]A' '    Nms' '[↑]A' '    Nms' '[↓]B' '    Nms' \
  '[↑]B' '    Nms' '[↓]ESCAPE' '    Nms' '[↑]ESCAPE' '    Nms' '[↓]RETURN' '    Nms' '[↑]RETURN')" \
  "$(cat "$T/recorded")"
check "the macro keeps its name" "macro $slot $name" "$("$CTL" macros "$dat" | grep "^macro $slot ")"

if [ -n "${RIVELO_E2E_SHOTS:-}" ]; then
  xdotool mousemove 0 0
  import -window "$win" "$RIVELO_E2E_SHOTS/macro_page.png"
  # The step list's menu on its third line, opened by the right button's release.
  menus_before=$(top_windows | sort)
  xdotool mousemove $((wx + sl + 40)) $((wy + st + 36)) click 3
  new_menus() { # COUNT: at least COUNT menus shown since the click; $menu is the first
    comm -13 <(printf '%s\n' "$menus_before") <(top_windows | sort) |
      while read -r w; do viewable "$w" && echo "$w"; done >"$T/menus"
    menu=$(head -n1 "$T/menus")
    [ "$(wc -l <"$T/menus")" -ge "$1" ]
  }
  wait_for "$E2E_WAIT" "the step list's menu" new_menus 1
  read -r mx my <<<"$(window_origin "$menu")"
  xdotool mousemove $((mx + 30)) $((my + 10))
  wait_for "$E2E_WAIT" "the insert-before submenu" new_menus 2
  import -window root -crop 560x260+$((wx + sl - 40))+$((wy + st - 10)) \
    "$RIVELO_E2E_SHOTS/macro_step_menu.png"
  xdotool key Escape key Escape
  menu_gone() { ! viewable "$menu"; }
  wait_for "$E2E_WAIT" "the menu closed" menu_gone
fi

# ---- Export through the file dialog: the same table as Macro.dat.
dialogs_before=$(xdotool search --onlyvisible --name . 2>/dev/null | sort)
click_area "$win" 1 1 "$adv"
new_dialog() {
  dialog=$(comm -13 <(printf '%s\n' "$dialogs_before") \
    <(xdotool search --onlyvisible --name . 2>/dev/null | sort) | grep -v "^$win\$" | head -n1)
  [ -n "$dialog" ]
}
wait_for "$E2E_WAIT" "the export dialog" new_dialog
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 "$T/exported"
xdotool key Return
wait_for "$E2E_WAIT" "the exported file" test -s "$T/exported.dat"
check "exported table" "$("$CTL" macros "$dat")" "$("$CTL" macros "$T/exported.dat")"

# ---- The macro on button 6 of profile 1 (function 41 + slot), chosen and applied.
"$CTL" ini set "$cfg" Config1 K6 $((41 + slot)) || e2e_abort "could not set K6"
click_area "$win" 4
click_area "$win" 3
wait_for "$E2E_WAIT" "the reports of the send" log_has "$sim/reports.log" 18
# A click gives the program the focus (no window manager here): the keys go to xev again.
xdotool windowfocus --sync "$xevwin"
# The first press after the send is the mouse's confirmation; the next one plays the macro.
mouse_do "press 6" "$sim"
mouse_do "release 6" "$sim"
mouse_do "press 6" "$sim"
mouse_do "release 6" "$sim"
played() { [ "$(keys_seen)" -ge $((before + 5)) ]; }
wait_for "$E2E_WAIT" "the macro's keys in xev" played
check "keys typed, then played" "x a b Escape Return" "$(tail -n +1 "$T/xev.out" |
  awk '/^KeyPress event/ { getline; getline; if (match($0, /keysym 0x[0-9a-f]+, [A-Za-z_]+/)) {
    s = substr($0, RSTART, RLENGTH); sub(/.*, /, "", s); printf "%s%s", sep, s; sep = " " } }')"

running "$pid" || e2e_fail "the program ended"
e2e_end
