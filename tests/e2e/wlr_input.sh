#!/usr/bin/env bash
# Macros and shortcut buttons played into a native Wayland client through a wlroots compositor's
# virtual keyboard and pointer: sway's headless backend (no input devices of its own), the real
# program on the simulated mouse as one of its Wayland clients, and a client of the test's own
# (rivelo_wl_window with RIVELO_WL_INPUT_LOG) that holds the focus and logs the keysyms of the
# keys it gets and its pointer buttons.
# - the program says that the virtual keyboard plays its input, and needs no /dev/uinput;
# - the macro on button 6 (Z, Y, the keys of ;: /? and -, Shift+2, a left click, A) reaches the
#   client in order on the US layout, each press released; the shortcut on button 5 (Ctrl+A) too;
# - the layout switched to German in sway (swaymsg input * xkb_layout de) while the program runs:
#   the same macro types the German keys' symbols (z y odiaeresis ssharp minus Shift_L quotedbl),
#   as XTest does on a German X11 keyboard;
# - ended (SIGTERM) while a macro holds Shift down, the program releases it: the client gets the
#   release, and as many releases as presses in all.
# Skips when sway cannot start here.
# Usage: wlr_input.sh BIN_DIR   (RIVELO_WL_WINDOW: the test client)
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need sway swaymsg
[ -x "${RIVELO_WL_WINDOW:-}" ] || e2e_skip "no rivelo_wl_window (built where wayland-protocols is)"

sim=$T/sim
input_setup
per_send=$("$CTL" reports --config "$T/bin/config.ini" --profile 1 | wc -l)

# ---- sway, headless, in a runtime folder of its own (owned by the user it runs as).
swaydir=$T/sway
mkdir -p "$swaydir"
cat >"$swaydir/config" <<'CONF'
xwayland disable
output HEADLESS-1 resolution 1280x800
default_border none
input * xkb_layout us
CONF
as_sway=()
if [ "$(id -u)" = 0 ]; then
  e2e_need setpriv
  chmod 0711 "$T"
  chown -R 65534 "$swaydir"
  as_sway=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
chmod 0700 "$swaydir"
XDG_RUNTIME_DIR=$swaydir WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  e2e_spawn sway "${as_sway[@]}" sway -c "$swaydir/config"
sway_pid=$SPAWNED
sway_ready() {
  running "$sway_pid" || e2e_skip "sway cannot start here: $(tail -n3 "$T/sway.err")"
  compgen -G "$swaydir/wayland-*[0-9]" >/dev/null && compgen -G "$swaydir/sway-ipc.*" >/dev/null
}
wait_for "$E2E_WAIT" "sway's sockets" sway_ready
socket=$(compgen -G "$swaydir/wayland-*[0-9]" | head -n 1)
export WAYLAND_DISPLAY=$socket SWAYSOCK XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway
SWAYSOCK=$(compgen -G "$swaydir/sway-ipc.*" | head -n 1)
export QT_QPA_PLATFORM=wayland

e2e_start_bus
e2e_spawn rivelo "$T/bin/rivelo" --simulated-mouse="$sim"
rivelo_pid=$SPAWNED
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" "$per_send"
# The first press after the send is the mouse's confirmation.
mouse_do "press 6" "$sim"
mouse_do "release 6" "$sim"

# ---- The client: focused (sway gives a new window the focus), over the whole screen, the
# pointer on it.
log=$T/client.log
: >"$log"
RIVELO_WL_INPUT_LOG=$log e2e_spawn client "$RIVELO_WL_WINDOW" org.rivelo.test.keys "Keys"
wait_for "$E2E_WAIT" "the client's keyboard focus" input_focused "$log"
swaymsg '[app_id="org.rivelo.test.keys"] fullscreen enable' >/dev/null ||
  e2e_fail "swaymsg fullscreen"
swaymsg 'seat - cursor set 640 400' >/dev/null || e2e_fail "swaymsg cursor set"
wait_for "$E2E_WAIT" "the pointer on the client" grep -q '^pointer enter$' "$log"

said 'virtual keyboard cannot be used' && e2e_fail "the virtual keyboard was refused: $(grep \
  'virtual keyboard' "$T/rivelo.err")"
said "go through the compositor's virtual keyboard" ||
  e2e_fail "the program does not say which path plays its macros"
said 'reach no native Wayland program' && e2e_fail "the program says its input misses Wayland"

# ---- US, then German.
input_play "$log" 6 "the macro (us)" "${INPUT_MACRO_SEEN[us]}"
input_play "$log" 5 "the shortcut (us)" "$INPUT_SHORTCUT_SEEN"
swaymsg "input * xkb_layout de" >/dev/null || e2e_fail "swaymsg xkb_layout de"
input_play "$log" 6 "the macro (de)" "${INPUT_MACRO_SEEN[de]}"
input_play "$log" 5 "the shortcut (de)" "$INPUT_SHORTCUT_SEEN"

# ---- Ended in the middle of a macro that holds Shift: the client gets the release.
input_held_then_end "$log" kill -TERM "$rivelo_pid"
wait_exit "$rivelo_pid" "rivelo"
check "presses and releases" "$(grep -c '^[a-z]* [^ ]* down' "$log")" \
  "$(grep -c '^[a-z]* [^ ]* up' "$log")"
grep -q 'keymap unreadable' "$log" && e2e_fail "the client could not read a keymap"
e2e_end
