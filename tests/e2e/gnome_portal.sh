#!/usr/bin/env bash
# Host-played keys through the desktop's RemoteDesktop portal, inside the real GNOME Shell
# (gnome-shell --headless --wayland --virtual-monitor) with the real xdg-desktop-portal and
# xdg-desktop-portal-gnome on a private session bus:
# - the program (Qt's Wayland platform, GNOME's session) takes the portal path and says so once,
#   and does not ask the portal at start;
# - the first macro press asks: the desktop's consent dialog appears once (the test accepts it
#   through the Shell), the press that asked is not played, the program says it was asked;
# - the next press of the macro's button reaches a native Wayland client of the test's own, which
#   logs its key events: the macro's keys, in order, each released;
# - riveloctl input shows the path and "allowed";
# - a second start offers the restore token the first one stored (0600) where the portal hands one
#   out (RemoteDesktop version 2); where it does not (xdg-desktop-portal 1.16, Debian 12), the
#   second start is asked again, once, and nothing else changes;
# - a third start whose dialog the user refuses says so on the status line, shows "refused", and
#   never asks again however often the button is pressed; no key reaches the client.
# Usage: gnome_portal.sh BIN_DIR (RIVELO_WL_KEY_LOG: the logging client; with RIVELO_E2E_SHOTS=DIR,
# a screenshot of the Shell's screen with the refusal on the window's status line is put there)
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need gnome-shell gdbus gsettings dbus-daemon
portal=/usr/libexec/xdg-desktop-portal
portal_gnome=/usr/libexec/xdg-desktop-portal-gnome
[ -x "$portal" ] && [ -x "$portal_gnome" ] ||
  e2e_skip "xdg-desktop-portal and xdg-desktop-portal-gnome are not installed (scripts/setup --desktops)"
[ -x "${RIVELO_WL_KEY_LOG:-}" ] || e2e_skip "no Wayland key-logging client"

# The Shell asks the system bus for logind and accounts: a private, empty one, or it ends.
mkdir -p "$T/system"
cat >"$T/system.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>system</type><listen>unix:path=$T/system/bus</listen>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
CONF
dbus-daemon --config-file="$T/system.conf" --nofork >"$T/system.out" 2>&1 &
E2E_PIDS+=("$!")
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$T/system/bus
wait_for "$E2E_WAIT" "the system bus" test -S "$T/system/bus"
export GSETTINGS_BACKEND=keyfile XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland
e2e_start_bus
# The portal's permission store is started through the bus, as in a session.
for s in org.freedesktop.impl.portal.PermissionStore; do
  [ -f "/usr/share/dbus-1/services/$s.service" ] && cp "/usr/share/dbus-1/services/$s.service" "$T/services/"
done

e2e_spawn shell gnome-shell --headless --wayland --no-x11 --wayland-display=rivelo-gnome \
  --virtual-monitor 1280x800 --unsafe-mode
SHELL_PID=$SPAWNED
shell_eval() {
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Eval "$1" 2>/dev/null |
    sed -n "s/^(true, '\\(.*\\)')$/\\1/p" | sed 's/^"\(.*\)"$/\1/'
}
started_up() { [ "$(shell_eval 'Main.layoutManager._startingUp')" = false ]; }
wait_for 60 "GNOME Shell's start-up" started_up
shell_eval 'Main.overview.hide()' >/dev/null
overview_hidden() {
  [ "$(shell_eval 'Main.overview.visible || Main.overview.animationInProgress')" = false ]
}
wait_for "$E2E_WAIT" "the overview hidden" overview_hidden
wait_for "$E2E_WAIT" "the Shell's Wayland socket" test -S "$XDG_RUNTIME_DIR/rivelo-gnome"
export WAYLAND_DISPLAY=rivelo-gnome

# The portal and its GNOME backend, on the Shell's display and bus.
e2e_spawn portal_gnome env GDK_BACKEND=wayland "$portal_gnome" --verbose
e2e_spawn portal "$portal" --verbose
portal_up() {
  gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
    --method org.freedesktop.DBus.Properties.Get org.freedesktop.portal.RemoteDesktop version >/dev/null 2>&1
}
wait_for "$E2E_WAIT" "the RemoteDesktop portal" portal_up
rd_version=$(gdbus call --session --dest org.freedesktop.portal.Desktop \
  --object-path /org/freedesktop/portal/desktop --method org.freedesktop.DBus.Properties.Get \
  org.freedesktop.portal.RemoteDesktop version | sed 's/.*uint32 \([0-9]*\).*/\1/')
e2e_say "RemoteDesktop portal version $rd_version"

windows_js="global.get_window_actors().map(a => a.meta_window)"
# The portal's consent dialogs the Shell shows now.
dialogs() {
  shell_eval "$windows_js.filter(w => (w.get_wm_class() || '').includes('portal')).length"
}
dialog_up() { [ "$(dialogs)" -ge 1 ] 2>/dev/null; }

# ---- The portal's consent dialog, walked by the keyboard as a person would: the Shell's own
# virtual keyboard presses Tab and Space, and the accessibility bus tells what has the focus
# (portal_consent.py).
cp /usr/share/dbus-1/services/org.a11y.Bus.service "$T/services/" 2>/dev/null ||
  e2e_skip "no accessibility bus service (at-spi2-core)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || e2e_skip "no pyatspi (python3-pyatspi)"
key() {
  shell_eval "const Clutter = imports.gi.Clutter;
    if (!global._riveloKeyboard) global._riveloKeyboard = Clutter.get_default_backend()
      .get_default_seat().create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
    let k = global._riveloKeyboard; let t = GLib.get_monotonic_time();
    k.notify_keyval(t, Clutter.KEY_$1, Clutter.KeyState.PRESSED);
    k.notify_keyval(t + 20000, Clutter.KEY_$1, Clutter.KeyState.RELEASED); 'ok'" >/dev/null
}
in_dialog() {
  LANG=C.UTF-8 /usr/bin/python3 "$E2E_SOURCE/tests/e2e/portal_consent.py" "${1:-2}"
}
# accept_dialog: ticks "Allow remote interaction" (off at first) and presses "Share".
accept_dialog() {
  local now
  for _ in $(seq 12); do
    now=$(in_dialog) || return 1
    case $now in
    "interaction unchecked") key space ;;
    "accept sensitive")
      key space
      return 0
      ;;
    *) key Tab ;;
    esac
    sleep 0.3
  done
  return 1
}
no_dialog() { [ "$(dialogs)" = 0 ]; }

# focus CLASS: the Shell gives the focus to the window of that class, once it shows it.
focus() {
  local done
  done=$(shell_eval "let a = global.get_window_actors().find(a => a.visible &&
      a.meta_window.get_wm_class() == '$1');
    a ? (a.meta_window.activate(global.get_current_time()), 'yes') : 'no'")
  [ "$done" = yes ]
}
focused() {
  [ "$(shell_eval "global.display.focus_window ? global.display.focus_window.get_wm_class() : ''")" = "$1" ]
}

# ---- The macro GG (the shipped table's last) on button 6 of profile 1, the profile sent at
# start, and the evdev keys it presses on the US layout, in order.
cfg=$T/bin/config.ini
dat=$T/bin/Macro.dat
sim=$T/sim
count=$("$CTL" macros "$dat" | sed -n 's/^macroNum //p')
[ -n "$count" ] && [ "$count" -gt 0 ] || e2e_abort "no macros in the shipped Macro.dat"
slot=$((count - 1))
"$CTL" ini set "$cfg" Config1 K6 $((41 + slot)) || e2e_abort "could not set K6"
declare -A evdev=([RETURN]=28 [SHIFT]=42 [G]=34)
expected=$("$CTL" macros "$dat" | awk -v slot="$slot" '
    $1 == "macro" { on = ($2 == slot); next }
    on && /^\[/ { print }' | while read -r step; do
  name=${step#*]}
  [ -n "${evdev[$name]:-}" ] || e2e_abort "no evdev key for the step $step"
  case $step in "[↓]"*) echo "key ${evdev[$name]} down" ;; *) echo "key ${evdev[$name]} up" ;; esac
done)
[ -n "$expected" ] || e2e_abort "the macro has no steps"

# The client whose keys are logged.
e2e_spawn keys "$RIVELO_WL_KEY_LOG" org.rivelo.test.keys "Keys"
wait_for "$E2E_WAIT" "the key log's window" focus org.rivelo.test.keys
keys_since() { tail -n +"$(($1 + 1))" "$T/keys.out" | grep '^key '; }
key_lines() { log_lines "$T/keys.out"; }
keys_logged() { [ "$(keys_since "$1" | wc -l)" -ge "$2" ]; }

# play LOG: the macro's button pressed and released through the simulated mouse, the key log's
# window focused first.
play() {
  wait_for "$E2E_WAIT" "the key log's window focused" focus org.rivelo.test.keys
  wait_for "$E2E_WAIT" "the focus on the key log" focused org.rivelo.test.keys
  mouse_do "press 6" "$sim"
  mouse_do "release 6" "$sim"
}
input_state() { "$CTL" input | sed -n 's/^state: //p'; }
state_is() { [ "$(input_state)" = "$1" ]; }
# start_program SUFFIX: the program on GNOME's Wayland session; the mouse confirms the start-up
# send (the first press of button 6 after it).
start_program() {
  local before
  before=$(log_lines "$sim/reports.log")
  e2e_spawn "rivelo$1" env QT_QPA_PLATFORM=wayland "$T/bin/rivelo" --simulated-mouse="$sim"
  RIVELO_PID=$SPAWNED
  wait_for "$E2E_WAIT" "the bus name" bus_owned
  wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" $((before + 9))
  mouse_do "press 6" "$sim"
  mouse_do "release 6" "$sim"
}
# ask_and_allow LOG: a press asks the portal; its dialog appears, the press is not played, the
# test accepts; the state becomes "allowed".
ask_and_allow() {
  local mark
  mark=$(key_lines)
  play
  wait_for "$E2E_WAIT" "the consent dialog" dialog_up
  said_in "$1" "the desktop asks whether rivelo may play keys" 1 ||
    e2e_fail "the program did not say that the desktop asks"
  state_is asking || e2e_fail "riveloctl input while asking: $(input_state)"
  accept_dialog || e2e_abort "could not accept the consent dialog"
  wait_for "$E2E_WAIT" "the portal's session allowed" state_is allowed
  wait_for "$E2E_WAIT" "the dialog closed" no_dialog
  check "keys played by the press that asked" "" "$(keys_since "$mark")"
}
# macro_reaches_the_client: the next press plays the macro into the key log, in order.
macro_reaches_the_client() {
  local mark n
  mark=$(key_lines)
  n=$(wc -l <<<"$expected")
  play
  wait_for "$E2E_WAIT" "the macro's keys in the key log" keys_logged "$mark" "$n"
  sleep 0.3 # nothing more comes
  check "the macro's keys, in order, in the native client" "$expected" "$(keys_since "$mark")"
  no_dialog || e2e_fail "a dialog appeared again after the session was allowed"
}

# ---- The first start: the portal path, not asked at start; asked once at the first press.
start_program ""
said "go through the desktop's remote-desktop portal" ||
  e2e_fail "the program did not say which path plays macros"
check "riveloctl input at start" "path: portal
state: not asked yet" "$("$CTL" input)"
no_dialog || e2e_fail "the portal was asked at start"
ask_and_allow "$T/rivelo.err"
macro_reaches_the_client
check "riveloctl input once allowed" "path: portal
state: allowed" "$("$CTL" input)"
token=$T/bin/remote-desktop.token
[ -f "$token" ] || e2e_fail "no restore token file"
check "the token file's mode" 600 "$(stat -c %a "$token")"
first_token=$(cat "$token")
check "Quit" "()" "$(bus_call Quit)"
wait_for "$E2E_WAIT" "the program's end" not_running "$RIVELO_PID"

# ---- The second start: with a token (RemoteDesktop version 2 and later) no dialog; without one
# (version 1: xdg-desktop-portal 1.16 hands out none) the desktop asks again, once.
start_program 2
if [ -n "$first_token" ]; then
  e2e_say "restore token stored; the second start offers it"
  mark=$(key_lines)
  play # the press that asks (the portal answers at once) is not played
  wait_for "$E2E_WAIT" "the portal's session restored" state_is allowed
  no_dialog || e2e_fail "the restored session showed a dialog"
  check "keys played by the press that asked" "" "$(keys_since "$mark")"
  [ "$(cat "$token")" != "$first_token" ] || e2e_fail "the spent token was not replaced"
else
  [ "$rd_version" -lt 2 ] || e2e_fail "RemoteDesktop version $rd_version handed out no restore token"
  e2e_say "RemoteDesktop version $rd_version hands out no restore token: the second start asks again"
  ask_and_allow "$T/rivelo2.err"
fi
macro_reaches_the_client
check "Quit (second start)" "()" "$(bus_call Quit)"
wait_for "$E2E_WAIT" "the second start's end" not_running "$RIVELO_PID"

# ---- A refusal: said once, remembered, never asked again. (With a restore token the portal
# would not ask: the token is put aside for this start.)
[ -f "$token" ] && mv "$token" "$T/token.kept"
start_program 3
mark=$(key_lines)
play
wait_for "$E2E_WAIT" "the consent dialog (third start)" dialog_up
refuse_dialog() {
  local now
  for _ in $(seq 12); do
    now=$(in_dialog) || return 1
    if [ "$now" = cancel ]; then
      key space
      return 0
    fi
    key Tab
    sleep 0.3
  done
  return 1
}
refuse_dialog || e2e_abort "could not refuse the consent dialog"
wait_for "$E2E_WAIT" "the refusal known" state_is refused
wait_for "$E2E_WAIT" "the dialog closed (third start)" no_dialog
for _ in 1 2 3; do
  play
done
sleep 1
no_dialog || e2e_fail "the portal was asked again after a refusal"
check "riveloctl input after the refusal" "path: portal
state: refused" "$("$CTL" input)"
check "said once: refused" 1 "$(grep -c "the desktop refused host-played keys" "$T/rivelo3.err")"
check "keys after the refusal" "" "$(keys_since "$mark")"
if [ -n "${RIVELO_E2E_SHOTS:-}" ]; then
  mkdir -p "$RIVELO_E2E_SHOTS"
  gdbus call --session --dest org.gnome.Shell.Screenshot --object-path /org/gnome/Shell/Screenshot \
    --method org.gnome.Shell.Screenshot.Screenshot false false \
    "$RIVELO_E2E_SHOTS/gnome_portal_refused.png" >/dev/null || e2e_say "no screenshot"
fi
check "Quit (third start)" "()" "$(bus_call Quit)"
wait_for "$E2E_WAIT" "the third start's end" not_running "$RIVELO_PID"
e2e_end
