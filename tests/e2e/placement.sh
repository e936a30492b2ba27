#!/usr/bin/env bash
# Where the program's windows open when an X11 window manager places the main window after it is
# mapped: the real program on the simulated mouse, started again and again under a private X
# server with openbox (its default placement), at the scales 1, 1.5 and 2 (QT_SCALE_FACTOR) on a
# 1920x1080 and a 1280x800 screen. Each start:
# - a click on button 5's function field opens the function menu panel ("MainMenuDlg") exactly
#   under the field of the main window where the window system shows it (xwininfo), not where the
#   program asked it to be;
# - the simulated mouse's window does not overlap the main window wherever the screen has room
#   for the two side by side or one above the other (its frame counted).
# Usage: placement.sh BIN_DIR
#   RIVELO_PLACEMENT_STARTS=N  starts at each scale on each screen (default 4)
#   RIVELO_PLACEMENT_SCALES="1 1.5 2", RIVELO_PLACEMENT_SCREENS="1920x1080 1280x800"
# The last line says how many starts put a window wrong.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need openbox xprop xwininfo

starts=${RIVELO_PLACEMENT_STARTS:-4}
scales=${RIVELO_PLACEMENT_SCALES:-1 1.5 2}
screens=${RIVELO_PLACEMENT_SCREENS:-1920x1080 1280x800}
readonly gap=12 # the simulated mouse's window's gap to the main window (kVirtualMouseGap)

cfg=$T/bin/config.ini
per_send=$("$CTL" reports --config "$cfg" | wc -l)
read -r fx fy fw fh <<<"$(awk -F, '{ sub(/\r$/, "") }
  /^\[/ { in_section = ($0 == "[BUTTONPOS]"); next }
  in_section && index($0, "21=") == 1 { print $2, $3, $4, $5; exit }' "$T/bin/skins/skin_main.ini")"
[ -n "$fh" ] || e2e_abort "no area 21 in the layout"

# geometry WINDOW: "x y width height" on the screen, in the screen's pixels.
geometry() {
  xwininfo -id "$1" | awk -F: '/Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
    /^ *Width/ { w = $2 } /^ *Height/ { h = $2 } END { print x + 0, y + 0, w + 0, h + 0 }'
}
# frame_extents WINDOW: "left right top bottom" the window manager's frame adds (0 0 0 0 for none).
frame_extents() {
  xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null |
    awk -F' = ' '/=/ { gsub(/ /, "", $2); gsub(/,/, " ", $2); print $2; found = 1 }
      END { if (!found) print "0 0 0 0" }'
}
# scaled SCALE LENGTH: a length in the program's pixels on the screen, rounded as Qt rounds.
scaled() { awk -v s="$1" -v v="$2" 'BEGIN { printf "%d\n", int(v * s + 0.5) }'; }
# native SCALE SCREEN-POINT LOCAL-OFFSET: where a window the program puts LOCAL-OFFSET of its
# pixels away from a point of the screen lands: the point in the program's pixels (rounded), the
# offset added, and back in the screen's.
native() { awk -v s="$1" -v p="$2" -v o="$3" 'BEGIN { printf "%d\n", int((int(p / s + 0.5) + o) * s + 0.5) }'; }

openbox_up() {
  local id
  id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ { print $NF }')
  [ -n "$id" ] && xprop -id "$id" _NET_WM_NAME 2>/dev/null | grep -q '"Openbox"'
}
named() { find_window --onlyvisible --name "^$1\$"; }

wrong=0
runs=0
for size in $screens; do
  e2e_start_x "$size"
  read -r sw sh <<<"${size/x/ }"
  e2e_spawn "openbox-$size" openbox --sm-disable
  wait_for "$E2E_WAIT" "openbox to manage the screen ($size)" openbox_up
  for scale in $scales; do
    for ((n = 1; n <= starts; ++n)); do
      what="$size at ${scale}x, start $n"
      runs=$((runs + 1))
      failed_before=$e2e_failed
      e2e_failed=0
      sim=$T/sim-$size-$scale-$n
      QT_SCALE_FACTOR=$scale e2e_spawn "rivelo-$size-$scale-$n" "$T/bin/rivelo" \
        --simulated-mouse="$sim"
      pid=$SPAWNED
      win=$(main_window)
      [ -n "$win" ] || e2e_abort "$what: the main window was not mapped"
      mouse=$(mouse_window)
      [ -n "$mouse" ] || e2e_abort "$what: the simulated mouse's window was not mapped"
      wait_for "$E2E_WAIT" "$what: the start-up reports" log_has "$sim/reports.log" "$per_send"

      # The function menu panel under button 5's field of the main window as it stands.
      read -r wx wy ww wh <<<"$(geometry "$win")"
      xdotool mousemove $((wx + $(scaled "$scale" $((fx + fw / 2))))) \
        $((wy + $(scaled "$scale" $((fy + fh / 2))))) click 1
      menu=$(named MainMenuDlg)
      [ -n "$menu" ] || e2e_abort "$what: no function menu panel"
      read -r mx my _ <<<"$(geometry "$menu")"
      check "$what: the panel under button 5's field of the main window at $wx,$wy" \
        "$(native "$scale" "$wx" "$fx") $(native "$scale" "$wy" $((fy + fh)))" "$mx $my"

      # The simulated mouse's window, its frame included, beside the main window where there is
      # room.
      read -r ox oy ow oh <<<"$(geometry "$mouse")"
      read -r fl fr ft fb <<<"$(frame_extents "$mouse")"
      ox=$((ox - fl)) oy=$((oy - ft)) ow=$((ow + fl + fr)) oh=$((oh + ft + fb))
      g=$(scaled "$scale" "$gap")
      if ((ww + g + ow <= sw || wh + g + oh <= sh)) &&
        ((ox < wx + ww && wx < ox + ow && oy < wy + wh && wy < oy + oh)); then
        e2e_fail "$what: the simulated mouse's window ($ow x $oh at $ox,$oy) overlaps the main" \
          "window ($ww x $wh at $wx,$wy)"
      fi

      kill -TERM "$pid"
      wait_exit "$pid" "$what: the program after TERM"
      ((e2e_failed)) && wrong=$((wrong + 1))
      ((failed_before)) && e2e_failed=1
    done
  done
done
e2e_say "$wrong of $runs starts put a window wrong"
e2e_end
