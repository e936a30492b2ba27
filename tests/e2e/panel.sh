#!/usr/bin/env bash
# Choosing a button's function with the pointer, on the real program under a private X server:
# - a click on button 5's function field opens the function menu panel ("MainMenuDlg") under the
#   field; pointing at the macro category opens the macro sub-menu beside it, a click on its first
#   macro gives button 5 that macro and closes both panels, and apply sends button 5 as a
#   host-handled button (reports.log holds the reports of the profile with that macro on it);
# - button 1 alone keeps the left click: a click on its field shows the left-click warning, cut to
#   its mask, and Escape closes it with no panel opened;
# - dragging with the button held chooses where it is released: from button 5's field onto a row
#   of its panel (the main window then shows no pressed look), from the macro category onto a
#   macro of the sub-menu, and from a macro of the sub-menu back onto a row of the panel (apply
#   sends each choice).
# Usage: panel.sh BIN_DIR   (with RIVELO_E2E_SHOTS=DIR, screenshots of the open panels and of the
# warning are saved there)
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need import convert identify compare
e2e_start_x
e2e_watch_screen

cfg=$T/bin/config.ini
sim=$T/sim
skins=$T/bin/skins
profile=$("$CTL" ini get "$cfg" Init CurConfig)
startup=$("$CTL" reports --config "$cfg" | padded)
# What apply must send: the start-up profile with the first macro (function 41) on button 5.
cp "$cfg" "$T/macro5.ini"
"$CTL" ini set "$T/macro5.ini" "Config$profile" K5 41
with_macro=$("$CTL" reports --config "$T/macro5.ini" | padded)
[ -n "$startup" ] && [ -n "$with_macro" ] || e2e_abort "riveloctl reports"
check "button 1 alone keeps the left click" "1 2 3 5 4" "$(for k in 1 2 3 4 5; do
  "$CTL" ini get "$cfg" "Config$profile" "K$k"; done | xargs)"

e2e_spawn rivelo "$T/bin/rivelo" --simulated-mouse="$sim"
pid=$SPAWNED
win=$(main_window)
[ -n "$win" ] || e2e_abort "the main window was not mapped"
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" 9

# Row heights of the two panels, from their masks.
menu_row=$(($(identify -format '%h' "$skins/menu_mask.jpg") / 10))
sub_row=$(($(identify -format '%h' "$skins/advanced menu_mask.jpg") / 12))

named() { find_window --onlyvisible --name "^$1\$"; } # NAME -> the id of the viewable window
none_named() { no_window --onlyvisible --name "^$1\$"; }
geometry() { # WINDOW -> "x y width height"
  xdotool getwindowgeometry --shell "$1" | awk -F= '{ v[$1] = $2 }
    END { print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"] }'
}
# shot NAME WINDOW...: the screen around the windows, with a margin.
shot() {
  [ -n "${RIVELO_E2E_SHOTS:-}" ] || return 0
  local name=$1 w x y ww wh l=100000 t=100000 r=0 b=0
  shift
  for w in "$@"; do
    read -r x y ww wh <<<"$(geometry "$w")"
    ((x < l)) && l=$x
    ((y < t)) && t=$y
    ((x + ww > r)) && r=$((x + ww))
    ((y + wh > b)) && b=$((y + wh))
  done
  mkdir -p "$RIVELO_E2E_SHOTS"
  import -window root "$T/screen.png"
  convert "$T/screen.png" -crop "$((r - l + 32))x$((b - t + 32))+$((l - 16))+$((t - 16))" +repage \
    "$RIVELO_E2E_SHOTS/$name.png"
}

# under_field KEY: "x y" on the screen of the bottom-left corner of the area KEY of the main view,
# where a panel for that function field opens.
read -r wx wy <<<"$(window_origin "$win")"
under_field() {
  awk -F, -v key="$1" -v wx="$wx" -v wy="$wy" '{ sub(/\r$/, "") }
    /^\[/ { in_section = ($0 == "[BUTTONPOS]"); next }
    in_section && index($0, key "=") == 1 { print wx + $2, wy + $3 + $5; exit }' \
    "$skins/skin_main.ini"
}

# ---- Button 5: the panel under its field.
click_area "$win" 21
menu=$(named MainMenuDlg)
[ -n "$menu" ] || e2e_abort "no function menu panel"
read -r mx my mw mh <<<"$(geometry "$menu")"
check "the panel under button 5's field" "$(under_field 21)" "$mx $my"
check "the panel's height" "$((10 * menu_row + 1))" "$mh"

# The macro category (row 9), then the first macro of its sub-menu.
xdotool mousemove $((mx + mw / 2)) $((my + 8 * menu_row + menu_row / 2))
sub=$(named SubMenuDlg)
[ -n "$sub" ] || e2e_abort "no macro sub-menu"
read -r sx sy sw sh <<<"$(geometry "$sub")"
macros=$(((sh - 1) / sub_row))
check "the sub-menu beside the panel, its last row level with row 9" \
  "$((mx + mw)) $((my + 9 * menu_row))" "$sx $((sy + macros * sub_row))"
xdotool mousemove $((sx + sw / 2)) $((sy + sub_row / 2))
shot function_panel "$win" "$menu" "$sub"
xdotool click 1
wait_for "$E2E_WAIT" "the panels to close" none_named MainMenuDlg
none_named SubMenuDlg || e2e_fail "the sub-menu stayed open"
check "nothing sent by the choice" "$startup" "$(cat "$sim/reports.log")"

# Apply: button 5 goes out host-handled, with the rest of the profile.
click_area "$win" 3
wait_for "$E2E_WAIT" "the reports of apply" log_has "$sim/reports.log" 18
check "reports after apply" "$startup
$with_macro" "$(cat "$sim/reports.log")"

# ---- Button 1 holds the only left click: the warning first; Escape keeps the panel closed.
mark=$(screen_mark)
click_area "$win" 17
new_window() { mapped_since "$mark" | grep -vx "$win" | head -n1; }
has_new_window() { [ -n "$(new_window)" ]; }
wait_for "$E2E_WAIT" "the left-click warning" has_new_window
warning=$(new_window)
wait_for "$E2E_WAIT" "the warning on the screen" viewable "$warning"
check "the warning's shape" \
  "Window shape extents:  $(identify -format '%wx%h' "$skins/warning_mask.bmp")+0+0" \
  "$(xwininfo -shape -id "$warning" | sed -n 's/^ *\(Window shape extents: .*\)$/\1/p')"
read -r dx dy _ <<<"$(geometry "$warning")"
check "the warning under button 1's field" "$(under_field 17)" "$dx $dy"
shot warning_dialog "$win" "$warning"
xdotool windowfocus --sync "$warning" key Escape
wait_for "$E2E_WAIT" "the warning to close" unmapped "$warning"
# Another field opens its panel at once (button 1 keeps the left click): the only windows mapped
# since the warning came are the warning and that panel.
click_area "$win" 18
panel2=$(named MainMenuDlg)
[ -n "$panel2" ] || e2e_abort "no panel for button 2"
check "windows mapped: the warning, then button 2's panel" "$warning
$panel2" "$(mapped_since "$mark" | grep -vx "$win" | awk '!seen[$0]++')"

check "reports after the warning" 18 "$(log_lines "$sim/reports.log")"

# ---- Dragging with the button held: a release on a row chooses it whichever window the press
# began on, and leaves no pressed look on the main window.
click_area "$win" 12 # a press elsewhere on the window closes button 2's panel
wait_for "$E2E_WAIT" "button 2's panel to close" none_named MainMenuDlg
read -r fx fy <<<"$(area_centre 21)"
fx=$((wx + fx))
fy=$((wy + fy))
row_of() { # PANEL-X PANEL-Y ROW-HEIGHT ROW -> "x y", the centre of the row
  echo $(($1 + mw / 2)) $(($2 + $3 * ($4 - 1) + $3 / 2))
}
applied=18
# apply_sends K5 WHAT: apply, and the reports are those of the start-up profile with K5 on button 5.
apply_sends() {
  cp "$cfg" "$T/k5.ini"
  "$CTL" ini set "$T/k5.ini" "Config$profile" K5 "$1"
  click_area "$win" 3
  applied=$((applied + 9))
  wait_for "$E2E_WAIT" "the reports of apply ($2)" log_has "$sim/reports.log" "$applied"
  check "$2: button 5 gets $1" "$("$CTL" reports --config "$T/k5.ini" | padded)" \
    "$(tail -n 9 "$sim/reports.log")"
}
# The window as it shows, and as it shows after the pointer left it and came back to the same spot
# (then only the hover look of the area under the pointer can show).
window_now() { import -window "$win" "$T/$1.png"; }
same_look_after_leaving() { # WHAT
  local x y
  read -r x y <<<"$(xdotool getmouselocation --shell | awk -F= '$1 == "X" || $1 == "Y" { print $2 }' |
    xargs)"
  window_now "$1-released"
  xdotool mousemove 0 0 mousemove "$x" "$y"
  wait_for "$E2E_WAIT" "the window's look after the pointer came back ($1)" \
    same_picture "$T/$1-released.png" "$1-back"
}
same_picture() { # EARLIER NAME: a picture of the window now equals the earlier one
  window_now "$2"
  [ "$(compare -metric AE "$1" "$T/$2.png" null: 2>&1)" = 0 ]
}

# From button 5's field onto row 3 of the panel that opens under it.
xdotool mousemove "$fx" "$fy" mousedown 1
menu=$(named MainMenuDlg)
[ -n "$menu" ] || e2e_abort "no panel under the pressed field"
read -r mx my mw mh <<<"$(geometry "$menu")"
xdotool mousemove $(row_of "$mx" "$my" "$menu_row" 2) mousemove $(row_of "$mx" "$my" "$menu_row" 3) \
  mouseup 1
wait_for "$E2E_WAIT" "the panel to close after the drag from the field" none_named MainMenuDlg
same_look_after_leaving "field drag"
apply_sends 3 "a drag from the field"

# Opens button 5's panel and, from its macro category (row 9), the macro sub-menu: $menu, $sub
# and the sub-menu's corner $sx $sy.
open_macro_submenu() { # WHAT
  click_area "$win" 21
  menu=$(named MainMenuDlg)
  xdotool mousemove $(row_of "$mx" "$my" "$menu_row" 9)
  sub=$(named SubMenuDlg)
  [ -n "$sub" ] || e2e_abort "no macro sub-menu ($1)"
  read -r sx sy _ _ <<<"$(geometry "$sub")"
}

# From the macro category of the panel onto the first macro of its sub-menu.
open_macro_submenu "a drag into it"
xdotool mousedown 1 mousemove $((sx + 4)) $((sy + sub_row / 2)) \
  mousemove $(row_of "$sx" "$sy" "$sub_row" 1) mouseup 1
wait_for "$E2E_WAIT" "the panels to close after the drag into the sub-menu" none_named MainMenuDlg
apply_sends 41 "a drag from the panel into the sub-menu"

# From the sub-menu's second macro back onto row 4 of the panel: the sub-menu stays while the
# button is held, and the release on the panel chooses there.
open_macro_submenu "a drag out of it"
xdotool mousemove $(row_of "$sx" "$sy" "$sub_row" 2) mousedown 1 \
  mousemove $(row_of "$mx" "$my" "$menu_row" 5) mousemove $(row_of "$mx" "$my" "$menu_row" 4)
viewable "$sub" || e2e_fail "the sub-menu went while the button was held on it"
xdotool mouseup 1
wait_for "$E2E_WAIT" "the panels to close after the drag out of the sub-menu" none_named MainMenuDlg
apply_sends 4 "a drag from the sub-menu onto the panel"

running "$pid" || e2e_fail "the program ended"
e2e_end
