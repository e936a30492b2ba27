#!/usr/bin/env bash
# The real program on the simulated mouse under a private X server, driven with the pointer:
# - start-up sends the settings of "CurConfig" exactly once and maps the window, titled and with
#   its icon, cut to the mask (read back from the X server: its bounding box is the mask's size,
#   and on a grid over the window the pointer finds the window where the mask is black and the
#   screen behind it where the mask is white);
# - choosing profile 3 and releasing on apply writes the reports of profile 3;
# - a press of a host-handled button through the simulated mouse's FIFO performs its action:
#   profile 3 has DPI+ on button 6 and DPI- on button 7, so the mouse is sent the next and then
#   the previous DPI level, and config.ini keeps the level;
# - the view tabs change what the window shows, the main view comes back, nothing is sent.
# Usage: window.sh BIN_DIR   (with RIVELO_E2E_SHOTS=DIR, the screenshots are also copied there)
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need import compare identify convert
e2e_start_x

cfg=$T/bin/config.ini
sim=$T/sim
# What the sends must write, from the files as they are before the program touches them.
startup=$("$CTL" reports --config "$cfg" | padded)
profile3=$("$CTL" reports --config "$cfg" --profile 3 | padded)
cp "$cfg" "$T/level1.ini"
"$CTL" ini set "$T/level1.ini" Config3 DPI_LEVEL 1
dpi_up=$("$CTL" reports --config "$T/level1.ini" --profile 3 | tail -n1 | padded)
dpi_down=$(printf '%s\n' "$profile3" | tail -n1)
if [ -z "$startup" ] || [ -z "$profile3" ] || [ -z "$dpi_up" ]; then e2e_abort "riveloctl reports"; fi
# The shipped profile 3: DPI+ (function code 17) on button 6, DPI- (18) on button 7.
check "profile 3, buttons 6 and 7" "17 18" \
  "$("$CTL" ini get "$cfg" Config3 K6) $("$CTL" ini get "$cfg" Config3 K7)"

e2e_spawn rivelo "$T/bin/rivelo" --simulated-mouse="$sim"
pid=$SPAWNED
win=$(main_window)
[ -n "$win" ] || e2e_abort "the main window was not mapped"

# ---- Start-up: one send, the title, the icon.
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" 9
check "start-up reports" "$startup" "$(cat "$sim/reports.log")"
check "title" "_NET_WM_NAME(UTF8_STRING) = \"$E2E_TITLE\"" "$(xprop -id "$win" _NET_WM_NAME)"
# _NET_WM_ICON: width, height, then the pixels.
xprop -id "$win" -f _NET_WM_ICON 32c _NET_WM_ICON | grep -q '= [1-9][0-9]*, [1-9][0-9]*, ' ||
  e2e_fail "the window has no icon"

# ---- The shape, from the X server.
mask=$T/bin/skins/main_mask.jpg
check "shape extents" "Window shape extents:  $(identify -format '%wx%h' "$mask")+0+0" \
  "$(xwininfo -shape -id "$win" | sed -n 's/^ *\(Window shape extents: .*\)$/\1/p')"
# Grid points whose 7x7 neighbourhood is all inside (black) or all outside (white) the mask.
convert "$mask" -colorspace Gray -threshold 50% -compress none pgm:- | awk -v step=20 '
  { for (i = 1; i <= NF; ++i) tok[n++] = $i }
  END {
    w = tok[1]; h = tok[2]
    for (y = 3; y < h - 3; y += step) for (x = 3; x < w - 3; x += step) {
      v = tok[4 + y * w + x]; same = 1
      for (dy = -3; dy <= 3 && same; ++dy) for (dx = -3; dx <= 3; ++dx)
        if (tok[4 + (y + dy) * w + x + dx] != v) { same = 0; break }
      if (same) print x, y, (v == 0 ? "in" : "out")
    }
  }' >"$T/grid"
read -r wx wy <<<"$(window_origin "$win")"
args=()
while read -r x y _; do args+=(mousemove $((wx + x)) $((wy + y)) getmouselocation); done <"$T/grid"
xdotool "${args[@]}" mousemove 0 0 | sed -n 's/.*window:\([0-9]*\).*/\1/p' >"$T/under"
paste -d' ' "$T/grid" "$T/under" | awk -v win="$win" '
  { if (($3 == "in") != ($4 == win)) { bad++; if (bad <= 5) print "  at " $1 "," $2 " (" $3 "): window " $4 } }
  $3 == "out" { out++ }
  $3 == "in" { inside++ }
  END {
    if (out < 10 || inside < 100) { print "  too few points: " inside " in, " out " out"; exit 1 }
    exit bad > 0
  }' >"$T/shape.txt" || { e2e_fail "the window's shape is not the mask's"; cat "$T/shape.txt"; }

check "nothing sent but the start-up reports" "$startup" "$(cat "$sim/reports.log")"

# ---- Profile 3, then apply.
click_area "$win" 6
click_area "$win" 3
wait_for "$E2E_WAIT" "the reports of profile 3" log_has "$sim/reports.log" 18
check "reports after apply" "$startup
$profile3" "$(cat "$sim/reports.log")"
wait_for "$E2E_WAIT" "CurConfig 3 after apply" cur_config "$cfg" 3

# ---- Host-handled buttons through the FIFO. The first press after a send is the mouse's
# confirmation; the next presses of button 6 (DPI+) and 7 (DPI-) are performed by the program.
dpi_level() { "$CTL" ini get "$cfg" Config3 DPI_LEVEL; }
level_is() { [ "$(dpi_level)" = "$1" ]; }
mouse_do "press 6" "$sim"
mouse_do "release 6" "$sim"
mouse_do "press 6" "$sim"
wait_for "$E2E_WAIT" "the DPI+ report" log_has "$sim/reports.log" 19
mouse_do "release 6" "$sim"
check "DPI+ report" "$dpi_up" "$(sed -n 19p "$sim/reports.log")"
wait_for "$E2E_WAIT" "DPI level 1 in config.ini" level_is 1
mouse_do "press 7" "$sim"
wait_for "$E2E_WAIT" "the DPI- report" log_has "$sim/reports.log" 20
mouse_do "release 7" "$sim"
check "DPI- report" "$dpi_down" "$(sed -n 20p "$sim/reports.log")"
wait_for "$E2E_WAIT" "DPI level 0 in config.ini" level_is 0
check "reports after the buttons" 20 "$(log_lines "$sim/reports.log")"

# ---- Views: the colour and advanced tabs change the picture, the first tab brings the main view
# back. The pointer rests outside the window for every screenshot; a view is waited for until the
# window shows it.
shot() { # NAME
  xdotool mousemove 0 0
  import -window "$win" "$T/$1.png"
}
differing() { # A B -> number of differing pixels
  compare -metric AE -fuzz 10% "$T/$1.png" "$T/$2.png" null: 2>&1 | cut -d' ' -f1
}
pixels=$(identify -format '%[fx:w*h]' "$mask")
# new_view NAME REFERENCE...: a screenshot NAME that differs from each reference in more than
# 1/20 of its pixels (the frame around the views is shared).
new_view() {
  local name=$1 d
  shift
  shot "$name"
  for ref in "$@"; do
    d=$(differing "$ref" "$name")
    [ "${d%.*}" -gt $((pixels / 20)) ] || return 1
  done
}
# like_main NAME: a screenshot NAME that differs from the first main view in under 1/50.
like_main() {
  shot "$1"
  [ "$(differing main "$1" | cut -d. -f1)" -lt $((pixels / 50)) ]
}
shot main
click_area "$win" 11
wait_for "$E2E_WAIT" "the colour view" new_view color main
click_area "$win" 10
wait_for "$E2E_WAIT" "the advanced view" new_view advanced main color
click_area "$win" 9
wait_for "$E2E_WAIT" "the main view back" like_main main_again
if [ -n "${RIVELO_E2E_SHOTS:-}" ]; then
  mkdir -p "$RIVELO_E2E_SHOTS"
  cp "$T/main.png" "$T/color.png" "$T/advanced.png" "$RIVELO_E2E_SHOTS/"
  import -window "$(mouse_window)" "$RIVELO_E2E_SHOTS/virtual_mouse.png"
fi

check "reports after the views" 20 "$(log_lines "$sim/reports.log")"

running "$pid" || e2e_fail "the program ended"
e2e_end
