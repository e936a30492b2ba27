#!/usr/bin/env bash
# The real program on the simulated mouse on the screens of small laptops (1280x800 and 1366x768),
# under a private X server with trayer as the notification area:
# - the main window is whole on the screen and no other window of the program (the simulated
#   mouse's window, which opens beside it) overlaps it;
# - the close area, which lies at the main window's top right, takes a click: the window hides and
#   its icon comes into the tray.
# Usage: screens.sh BIN_DIR   (with RIVELO_E2E_SHOTS=DIR, a screenshot of each screen is saved
# there)
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need trayer import

# geometry WINDOW: "x y width height" on the screen.
geometry() {
  xwininfo -id "$1" | awk -F: '/Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
    /^ *Width/ { w = $2 } /^ *Height/ { h = $2 } END { print x + 0, y + 0, w + 0, h + 0 }'
}
# The viewable top-level windows of the program (by their class), one id a line.
program_windows() {
  local w
  for w in $(top_windows); do
    viewable "$w" && xprop -id "$w" WM_CLASS 2>/dev/null | grep -q '"rivelo"' && echo "$w"
  done
}
has_two_windows() { [ "$(program_windows | wc -l)" -ge 2 ]; }

for size in 1280x800 1366x768; do
  e2e_say "screen $size"
  e2e_start_x "$size"
  read -r sw sh <<<"${size/x/ }"
  e2e_spawn "trayer-$size" trayer --edge bottom --align left --widthtype request --height 32 \
    --SetDockType false --SetPartialStrut false --transparent false
  tray_pid=$SPAWNED
  panel=$(find_window --onlyvisible --classname '^panel$')
  [ -n "$panel" ] || e2e_abort "trayer did not show its panel"

  sim=$T/sim-$size
  e2e_spawn "rivelo-$size" "$T/bin/rivelo" --simulated-mouse="$sim"
  pid=$SPAWNED
  win=$(main_window)
  [ -n "$win" ] || e2e_abort "the main window was not mapped ($size)"
  mouse=$(mouse_window)
  [ -n "$mouse" ] || e2e_abort "the simulated mouse's window was not mapped ($size)"
  wait_for "$E2E_WAIT" "the program's two windows ($size)" has_two_windows

  read -r mx my mw mh <<<"$(geometry "$win")"
  ((mx >= 0 && my >= 0 && mx + mw <= sw && my + mh <= sh)) ||
    e2e_fail "$size: the main window $mw x $mh at $mx,$my is not whole on the screen"
  for w in $(program_windows); do
    [ "$w" = "$win" ] && continue
    read -r x y ww wh <<<"$(geometry "$w")"
    if ((x < mx + mw && mx < x + ww && y < my + mh && my < y + wh)); then
      e2e_fail "$size: window $w ($ww x $wh at $x,$y) overlaps the main window ($mw x $mh at $mx,$my)"
    fi
    ((x >= 0 && y >= 0 && x + ww <= sw && y + wh <= sh)) ||
      e2e_fail "$size: window $w ($ww x $wh at $x,$y) is not whole on the screen"
  done
  if [ -n "${RIVELO_E2E_SHOTS:-}" ]; then
    mkdir -p "$RIVELO_E2E_SHOTS"
    import -window root "$RIVELO_E2E_SHOTS/screen_$size.png"
  fi

  # The close area: hidden to the tray.
  tray_icon() {
    xwininfo -tree -id "$panel" | awk '/\("rivelo" "org\.rivelo\.Rivelo"\)/ { print $1; exit }' |
      decimal_ids
  }
  icon_shown() { [ -n "$(tray_icon)" ]; }
  click_area "$win" 13
  wait_for "$E2E_WAIT" "the window to hide ($size)" unmapped "$win"
  wait_for "$E2E_WAIT" "the tray icon ($size)" icon_shown
  running "$pid" || e2e_abort "the program ended ($size)"

  kill -TERM "$pid"
  wait_exit "$pid" "the program after TERM ($size)"
  check "$size: exit status after TERM" 0 "$RC"
  kill -TERM "$tray_pid"
  wait_exit "$tray_pid" "trayer ($size)"
done

e2e_end
