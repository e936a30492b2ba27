#!/usr/bin/env bash
# The same program on Wayland, under weston's headless backend (no X server at all). What the
# program asks of the compositor is read from its own protocol log (WAYLAND_DEBUG=client):
# - it starts on the simulated mouse, sends the start-up reports once, opens its toplevel titled
#   as on X11, keeps painting it and stays up while a second copy asks for the window and ends;
# - the input region of that toplevel's surface is the window's shape: the rectangles it gives
#   cover exactly the mask's pixels that are not light, so clicks on cut-away pixels reach the
#   window below;
# - the simulated mouse's window does not open by itself (the compositor would place it, possibly
#   over the main window), and with no usable /dev/uinput the program says once that host-played
#   keys reach no native Wayland program and how to fix that;
# - SIGTERM ends it through the close sequence: the exit report is the last report, status 0;
# - started hidden (--tray) where no tray exists, the window is minimised instead, and the
#   program still ends through the close sequence.
# Skips when weston cannot start on this machine.
# Usage: wayland.sh BIN_DIR   (with RIVELO_E2E_SHOTS=DIR, a screenshot of the compositor's screen
# with the window, its status line saying what is missing, is saved there)
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need weston od convert identify

socket=rivelo-e2e
shooting=()
if [ -n "${RIVELO_E2E_SHOTS:-}" ] && command -v weston-screenshooter >/dev/null 2>&1; then
  # Pixels to take a screenshot of, and the screenshot protocol.
  shooting=(--use-pixman --debug --width=1100 --height=700)
fi
e2e_spawn weston weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
  --no-config "${shooting[@]}"
weston_pid=$SPAWNED
weston_ready() {
  running "$weston_pid" || e2e_skip "weston cannot start here: $(tail -n3 "$T/weston.err")"
  [ -S "$XDG_RUNTIME_DIR/$socket" ]
}
wait_for "$E2E_WAIT" "weston's socket" weston_ready

export QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=$socket
cfg=$T/bin/config.ini
startup=$("$CTL" reports --config "$cfg" | padded)
exit_report=$(echo '07 20 00 00' | padded)

# WAYLAND_DEBUG's requests name an object interface@id up to libwayland 1.22, interface#id from 1.23
# (Debian 13) on.
frames() { grep -c 'wl_surface[@#][0-9]*\.attach(wl_buffer' "$T/$1.err"; }
frames_at_least() { [ "$(frames "$1")" -ge "$2" ]; }
titled() { grep -q "xdg_toplevel[@#][0-9]*\.set_title(\"$E2E_TITLE\")" "$T/$1.err"; }

# ---- Start, paint, a second copy, SIGTERM.
sim=$T/sim
WAYLAND_DEBUG=client e2e_spawn rivelo "$T/bin/rivelo" --simulated-mouse="$sim"
pid=$SPAWNED
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" 9
check "start-up reports" "$startup" "$(cat "$sim/reports.log")"
wait_for "$E2E_WAIT" "the titled toplevel" titled rivelo
wait_for "$E2E_WAIT" "a painted frame" frames_at_least rivelo 1

# ---- The input region: row by row, the runs of the region's rectangles and of the mask's pixels
# that are not light (a pixel is cut away when each of red, green and blue is above 100).
awk -v title="$E2E_TITLE" '
  function numbers(s, a) { # the numbers of a request in order: object ids, then arguments
    gsub(/[^-0-9]+/, " ", s)
    return split(s, a, " ")
  }
  { i = index($0, "-> "); if (i == 0) next; r = substr($0, i + 3) }
  r ~ /^xdg_wm_base[@#][0-9]+\.get_xdg_surface\(/ { numbers(r, n); xs[n[2]] = n[3]; next }
  r ~ /^xdg_surface[@#][0-9]+\.get_toplevel\(/ { numbers(r, n); top[n[2]] = xs[n[1]]; next }
  r ~ /^xdg_toplevel[@#][0-9]+\.set_title\(/ && index(r, "(\"" title "\")") {
    numbers(substr(r, 1, index(r, ".")), n); surface = top[n[1]]; next }
  r ~ /^wl_compositor[@#][0-9]+\.create_region\(/ { numbers(r, n); rects[n[2]] = ""; next }
  r ~ /^wl_region[@#][0-9]+\.add\(/ {
    numbers(r, n); rects[n[1]] = rects[n[1]] n[2] " " n[3] " " n[4] " " n[5] "\n"; next }
  r ~ /^wl_surface[@#][0-9]+\.set_input_region\(/ {
    c = numbers(r, n); input[n[1]] = c < 2 ? "infinite\n" : rects[n[2]]; next }
  END { if (surface == "" || !(surface in input)) print "infinite"; else printf "%s", input[surface] }
' "$T/rivelo.err" >"$T/region.txt"
if grep -q infinite "$T/region.txt"; then
  e2e_fail "the window gave its surface no input region (every pixel takes clicks)"
else
  awk '{ for (y = $2; y < $2 + $4; ++y) print y, $1, $1 + $3 }' "$T/region.txt" |
    sort -n -k1,1 -k2,2 | awk '$1 == y && $2 == b { b = $3; next }
      { if (NR > 1) print y, a, b; y = $1; a = $2; b = $3 } END { if (NR) print y, a, b }' \
    >"$T/region.runs"
  mask=$T/bin/skins/main_mask.jpg
  convert "$mask" -depth 8 rgb:- | od -An -v -tu1 -w3 |
    awk -v w="$(identify -format '%w' "$mask")" 'BEGIN { s = -1 }
      { i = NR - 1; x = i % w; y = (i - x) / w; inside = !($1 > 100 && $2 > 100 && $3 > 100)
        if (inside && s < 0) s = x
        if (!inside && s >= 0) { print y, s, x; s = -1 }
        if (x == w - 1 && s >= 0) { print y, s, w; s = -1 } }' >"$T/mask.runs"
  [ -s "$T/mask.runs" ] || e2e_abort "could not read $mask"
  if ! diff -q "$T/mask.runs" "$T/region.runs" >/dev/null; then
    e2e_fail "the input region is not the window's shape (rows: mask < > region)"
    diff "$T/mask.runs" "$T/region.runs" | head -n 8
  fi
fi

# ---- No window of the simulated mouse unless asked for; what is missing for macros, once.
grep -q "set_title(\"$E2E_MOUSE_TITLE\")" "$T/rivelo.err" &&
  e2e_fail "the simulated mouse's window opened by itself"
grep -q "^rivelo: the simulated mouse's window opens from the window menu" "$T/rivelo.err" ||
  e2e_fail "the program did not say where the simulated mouse's window is"
if [ ! -w /dev/uinput ]; then
  check "said once: host-played keys reach no native Wayland program" 1 \
    "$(grep -c '^rivelo: host-played keys and buttons (macros, shortcuts) reach no native Wayland program' "$T/rivelo.err")"
fi
rc=0
timeout "$E2E_WAIT" "$T/bin/rivelo" --simulated-mouse="$T/sim2" >"$T/copy.out" 2>&1 || rc=$?
check "second copy: exit status" 0 "$rc"
check "second copy: output" "" "$(cat "$T/copy.out")"
[ ! -e "$T/sim2" ] || e2e_fail "the second copy set up its simulated mouse"

# Still up, and still painting: a few more frames (the waiting blinker repaints).
painted=$(frames rivelo)
wait_for "$E2E_WAIT" "more frames" frames_at_least rivelo $((painted + 3))
running "$pid" || e2e_abort "the program ended by itself"
check "nothing sent but the start-up reports" "$startup" "$(cat "$sim/reports.log")"

if [ ${#shooting[@]} -gt 0 ]; then
  # The mouse confirms the start-up send (the first press of button 7), so the status line shows
  # the notice in place of "驱动运行中...".
  painted=$(frames rivelo)
  mouse_do "press 7" "$sim"
  mouse_do "release 7" "$sim"
  wait_for "$E2E_WAIT" "a frame after the confirmation" frames_at_least rivelo $((painted + 1))
  (cd "$T" && WAYLAND_DISPLAY=$socket weston-screenshooter >/dev/null 2>&1) || true
  mkdir -p "$RIVELO_E2E_SHOTS"
  for f in "$T"/wayland-screenshot-*.png; do
    [ -f "$f" ] && cp "$f" "$RIVELO_E2E_SHOTS/wayland_window.png"
  done
fi

kill -TERM "$pid"
wait_exit "$pid" "the program after TERM"
check "exit status after TERM" 0 "$RC"
check "reports at the end" "$startup
$exit_report" "$(cat "$sim/reports.log")"

# ---- Hidden at start: no tray on this compositor, so the window is minimised.
sim=$T/sim-tray
WAYLAND_DEBUG=client e2e_spawn tray "$T/bin/rivelo" --tray --simulated-mouse="$sim"
pid=$SPAWNED
wait_for "$E2E_WAIT" "the start-up reports (--tray)" log_has "$sim/reports.log" 9
minimised() { grep -q 'xdg_toplevel[@#][0-9]*\.set_minimized()' "$T/tray.err"; }
wait_for "$E2E_WAIT" "the window minimised" minimised
running "$pid" || e2e_abort "the program started with --tray ended by itself"
kill -TERM "$pid"
wait_exit "$pid" "the program started with --tray after TERM"
check "exit status after TERM (--tray)" 0 "$RC"
check "exit report last (--tray)" "$exit_report" "$(tail -n1 "$sim/reports.log")"

e2e_end
