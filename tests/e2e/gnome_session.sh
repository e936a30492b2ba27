#!/usr/bin/env bash
# Inside the real GNOME Shell (gnome-shell --headless --wayland --virtual-monitor) on a private
# session bus and a private system bus, with the program's extension installed for the user and
# enabled, as a GNOME session runs the program (Qt's Wayland platform), with two real Wayland
# clients whose focus the Shell moves:
# - the program asks the Shell for the extension's state and says the extension reports;
# - the focus moved by the Shell sends the rules' profiles (the game 3, the editor 2, the game
#   again 3), and a caption change of the focused window matching a title rule sends that rule's
#   profile; the program's own window keeps the profile;
# - the pointer speed of the profile sent reaches the Shell's own setting
#   (org.gnome.desktop.peripherals.mouse speed) and is put back when the program ends;
# - a profile applied while the window is away lands in the Shell's message tray;
# - riveloctl show brings the minimised window back, with the focus;
# - a second start after the first ended switches again (the game's new caption: its rule).
# Usage: gnome_session.sh BIN_DIR (RIVELO_WL_WINDOW: the test client)
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need gnome-shell gdbus gsettings dbus-daemon
[ -x "${RIVELO_WL_WINDOW:-}" ] || e2e_skip "no Wayland test client"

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
e2e_start_bus
# The Shell's notification service (org.freedesktop.Notifications) is a GJS program of its own
# that the Shell starts through the bus.
notifications_service=/usr/share/dbus-1/services/org.gnome.Shell.Notifications.service
[ -f "$notifications_service" ] && cp "$notifications_service" "$T/services/"

# The Shell and the program share the user's settings (a key file under $HOME).
export GSETTINGS_BACKEND=keyfile XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland
version=$(gnome-shell --version | awk '{ print $3 }')
if [ "${version%%.*}" -ge 45 ]; then uuid=rivelo-focus-45@rivelo.org; else uuid=rivelo-focus@rivelo.org; fi
mkdir -p "$HOME/.local/share/gnome-shell/extensions"
cp -r "$T/bin/focus/gnome-shell/$uuid" "$HOME/.local/share/gnome-shell/extensions/"
gsettings set org.gnome.shell enabled-extensions "['$uuid']"
gsettings set org.gnome.desktop.peripherals.mouse speed 0.3
# A Shell that crashed by itself makes the run say nothing of the program: the script then ends
# with status 3, and the test runs it once more (tests/e2e/CMakeLists.txt).
shell_crashed_exit() {
  local status=$?
  if [ "$status" != 0 ] && [ "$status" != "$E2E_SKIP" ] && [ -n "${SHELL_PID:-}" ] &&
    ! kill -0 "$SHELL_PID" 2>/dev/null; then
    echo "GNOME Shell ended by itself during the run (see $T/shell.err)"
    (exit "$status")
    e2e_cleanup
    exit 3
  fi
  (exit "$status")
  e2e_cleanup
}
trap shell_crashed_exit EXIT
e2e_spawn shell gnome-shell --headless --wayland --no-x11 --wayland-display=rivelo-gnome \
  --virtual-monitor 1280x800 --unsafe-mode
SHELL_PID=$SPAWNED
# shell_eval JS: the Shell's answer to JS (unsafe mode lets the test look inside), as text (a
# string without its JSON quotes).
shell_eval() {
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Eval "$1" 2>/dev/null |
    sed -n "s/^(true, '\\(.*\\)')$/\\1/p" | sed 's/^"\(.*\)"$/\1/'
}
# The Shell starts in the overview, with an animation: it is hidden once the start-up is over.
started_up() { [ "$(shell_eval 'Main.layoutManager._startingUp')" = false ]; }
wait_for 60 "GNOME Shell's start-up" started_up
shell_eval 'Main.overview.hide()' >/dev/null
overview_hidden() {
  [ "$(shell_eval 'Main.overview.visible || Main.overview.animationInProgress')" = false ]
}
wait_for "$E2E_WAIT" "the overview hidden" overview_hidden
wait_for "$E2E_WAIT" "the Shell's Wayland socket" test -S "$XDG_RUNTIME_DIR/rivelo-gnome"
export WAYLAND_DISPLAY=rivelo-gnome
extension_enabled() { [ "$(shell_eval "Main.extensionManager.lookup('$uuid').state")" = 1 ]; }
wait_for "$E2E_WAIT" "the extension enabled" extension_enabled

windows_js="global.get_window_actors().map(a => a.meta_window)"
# focus CLASS: the Shell gives the focus to the window of that class, once the Shell shows it (a
# window activated before it is stacked can crash mutter 43).
focus() {
  local done
  done=$(shell_eval "let a = global.get_window_actors().find(a => a.visible &&
      a.meta_window.get_wm_class() == '$1');
    a ? (a.meta_window.unminimize(), a.meta_window.activate(global.get_current_time()), 'yes')
      : 'no'")
  [ "$done" = yes ]
}
# state CLASS: "focused=… minimized=…" of the window of that class, as the Shell has it.
state() {
  shell_eval "let w = $windows_js.find(w => w.get_wm_class() == '$1');
    w ? 'focused=' + w.has_focus() + ' minimized=' + w.minimized : 'none'"
}
speed() { gsettings get org.gnome.desktop.peripherals.mouse speed; }

session_rules

session_program ""
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" "$per_send"
wait_for "$E2E_WAIT" "the extension said to report" said "focus reported by the GNOME Shell extension $uuid"
e2e_spawn game "$RIVELO_WL_WINDOW" org.rivelo.test.game "Game" "Game - Level 2"
game=$SPAWNED
wait_for "$E2E_WAIT" "the game's window" focus org.rivelo.test.game
wait_for "$E2E_WAIT" "the game: profile 3" said '"org.rivelo.test.game".*profile 3 sent'
e2e_spawn editor "$RIVELO_WL_WINDOW" org.rivelo.test.editor "Editor"
wait_for "$E2E_WAIT" "the editor's window" focus org.rivelo.test.editor
wait_for "$E2E_WAIT" "the editor: profile 2" said '"org.rivelo.test.editor".*profile 2 sent'
focus org.rivelo.test.game || e2e_fail "the Shell did not focus the game"
wait_for "$E2E_WAIT" "the game again: profile 3" said '"org.rivelo.test.game".*profile 3 sent' 2
check "ActiveProfile" "u 3" "$(bus_property ActiveProfile)"
kill -USR1 "$game"
wait_for "$E2E_WAIT" "the caption change: profile 4" said '"Game - Level 2".*profile 4 sent'
focus org.rivelo.Rivelo || e2e_fail "the Shell did not focus the program's window"
wait_for "$E2E_WAIT" "the program's own window" said "the program's own window, profile kept"

# ---- The pointer speed: the Shell's own setting follows the profile sent.
speed_set() { [ "$(speed)" != 0.3 ]; }
wait_for "$E2E_WAIT" "the profile's pointer speed in the Shell's setting" speed_set

# ---- A notice in the Shell's message tray: a profile applied with the window away.
focus org.rivelo.test.editor || e2e_fail "the Shell did not focus the editor"
wait_for "$E2E_WAIT" "the editor again: profile 2" said '"org.rivelo.test.editor".*profile 2 sent' 2
check "ApplyProfile(5)" "()" "$(bus_call ApplyProfile 5)"
tray_has() {
  shell_eval "Main.messageTray.getSources().map(s => s.notifications.map(n => n.title).join('|')).join(';')" |
    grep -q '配置 5'
}
wait_for "$E2E_WAIT" "the notice in the Shell's message tray" tray_has

# ---- riveloctl show: the minimised window back, with the focus.
shell_eval "$windows_js.filter(w => w.get_wm_class() == 'org.rivelo.Rivelo').forEach(w => w.minimize()); 1" >/dev/null
minimised() { [ "$(state org.rivelo.Rivelo)" = "focused=false minimized=true" ]; }
wait_for "$E2E_WAIT" "the window minimised" minimised
"$CTL" show || e2e_fail "riveloctl show"
back() { [ "$(state org.rivelo.Rivelo)" = "focused=true minimized=false" ]; }
wait_for "$E2E_WAIT" "the window back with the focus after riveloctl show" back

# ---- Quit: the pointer speed put back; then a second start.
check "Quit" "()" "$(bus_call Quit)"
wait_for "$E2E_WAIT" "the program's end" not_running "$RIVELO_PID"
# (The key file may spell the same double 0.29999999999999999.)
check "the Shell's pointer speed put back" 0.3 "$(speed | awk '{ printf "%.6g", $1 }')"
session_program 2
wait_for "$E2E_WAIT" "the second start's extension" said_in "$T/rivelo2.err" "focus reported by the GNOME Shell extension" 1
focus org.rivelo.test.game || e2e_fail "the Shell did not focus the game"
wait_for "$E2E_WAIT" "the game after the second start" said_in "$T/rivelo2.err" \
  '"Game - Level 2".*profile 4 sent' 1
check "Quit (second start)" "()" "$(bus_call Quit)"
wait_for "$E2E_WAIT" "the second start's end" not_running "$RIVELO_PID"
e2e_end
