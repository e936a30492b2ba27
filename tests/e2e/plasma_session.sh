#!/usr/bin/env bash
# Inside a real Plasma session on Wayland (kwin_wayland --virtual and plasmashell, its
# StatusNotifier tray and its notification server) on a private session bus:
# - started with the desktop (--tray), the program's icon is a StatusNotifier item of the tray;
#   the tray's activation of the item (a left click) brings the window, active, and takes the
#   icon away;
# - a notice goes to Plasma's server; once the server closed it, the next notice is a new one (a
#   replacement of a closed one would only reach Plasma's history, never pop up);
# - a second start after the first ended puts its icon in the tray again.
# Usage: plasma_session.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need plasmashell dbus-monitor
# Plasma 5's module host is kded5 (a Qt 5 program), Plasma 6's kded6, each with a bus name of its
# own; the one installed says which Plasma this is.
plasma=6
command -v kded6 >/dev/null || plasma=5
kded=kded$plasma
e2e_need "$kded"
e2e_start_bus
# What plasmashell starts through the bus: the activity manager, kded (the StatusNotifier
# watcher), its own notification server's name.
for service in org.kde.ActivityManager "org.kde.$kded" org.kde.plasma.Notifications; do
  [ -f "/usr/share/dbus-1/services/$service.service" ] ||
    e2e_skip "no $service.service (Plasma's services are not installed)"
  cp "/usr/share/dbus-1/services/$service.service" "$T/services/"
done
e2e_start_kwin
export KDE_FULL_SESSION=true KDE_SESSION_VERSION=$plasma
dbus-update-activation-environment WAYLAND_DISPLAY="$WAYLAND_DISPLAY" QT_QPA_PLATFORM=wayland \
  XDG_CURRENT_DESKTOP=KDE
e2e_spawn plasma env QT_QPA_PLATFORM=wayland plasmashell --no-respawn
owned() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}
wait_for 60 "Plasma's notification server" owned org.freedesktop.Notifications
# Plasma's session loads the watcher with kded's modules; here it is asked for.
gdbus call --session --dest "org.kde.$kded" --object-path /kded \
  --method "org.kde.$kded.loadModule" statusnotifierwatcher >/dev/null
watcher() { # PROPERTY
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher "$1" 2>/dev/null
}
host_registered() { watcher IsStatusNotifierHostRegistered | grep -q true; }
wait_for 60 "the tray (a StatusNotifier host)" host_registered
# items PID: the items of process PID in the tray ("SERVICE/PATH", one a line).
items() {
  local item
  for item in $(watcher RegisteredStatusNotifierItems | grep -o "'[^']*'" | tr -d "'"); do
    [ "$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.GetConnectionUnixProcessID "${item%%/*}" 2>/dev/null)" = \
      "(uint32 $1,)" ] && echo "$item"
  done
}
e2e_spawn monitor dbus-monitor --session "interface=org.freedesktop.Notifications" \
  "type=method_return"

start_program() {
  session_program "$1" --tray
  in_tray() { [ -n "$(items "$RIVELO_PID")" ]; }
  wait_for "$E2E_WAIT" "the program's icon in Plasma's tray" in_tray
}
start_program ""
check "the window, hidden at the start" none "$(kwin_state org.rivelo.Rivelo)"

# ---- Notices: Plasma's server shows them; a closed one is followed by a new one.
check "ApplyProfile(2)" "()" "$(bus_call ApplyProfile 2)"
notifies() { [ "$(grep -c 'member=Notify$' "$T/monitor.out")" -ge "$1" ]; }
wait_for "$E2E_WAIT" "the first notice" notifies 1
# The answer to the first Notify: the return whose reply_serial is that call's serial.
first_id() {
  awk '/member=Notify$/ && !serial { match($0, / serial=[0-9]+/);
      serial = substr($0, RSTART + 8, RLENGTH - 8); next }
    serial && /^method return/ && $0 ~ ("reply_serial=" serial "$") { r = 1; next }
    r && /uint32/ { print $2; exit }' "$T/monitor.out"
}
has_id() { [ -n "$(first_id)" ]; }
wait_for "$E2E_WAIT" "Plasma's id for the notice" has_id
first_id=$(first_id)
gdbus call --session --dest org.freedesktop.Notifications \
  --object-path /org/freedesktop/Notifications \
  --method org.freedesktop.Notifications.CloseNotification "$first_id" >/dev/null
wait_for "$E2E_WAIT" "Plasma closed it" grep -q 'member=NotificationClosed' "$T/monitor.out"
check "ApplyProfile(3)" "()" "$(bus_call ApplyProfile 3)"
wait_for "$E2E_WAIT" "the second notice" notifies 2
# Notify's second argument, replaces_id, of the second call.
replaces=$(awk '/member=Notify$/ { n++; a = 0; next } n == 2 && /^ +(string|uint32)/ { a++;
  if (a == 2) { print $2; exit } }' "$T/monitor.out")
check "the notice after the close replaces nothing" 0 "$replaces"

# ---- A click on the icon: the tray activates the item.
item=$(items "$RIVELO_PID" | head -n 1)
gdbus call --session --dest "${item%%/*}" --object-path "/${item#*/}" \
  --method org.kde.StatusNotifierItem.Activate 10 10 >/dev/null || e2e_fail "Activate"
shown() { [ "$(kwin_state org.rivelo.Rivelo)" = "active=true minimized=false" ]; }
wait_for "$E2E_WAIT" "the window shown and active after a click on the icon" shown
icon_gone() { [ -z "$(items "$RIVELO_PID")" ]; }
wait_for "$E2E_WAIT" "the icon gone with the window shown" icon_gone

# ---- Quit, and a second start in the tray.
check "Quit" "()" "$(bus_call Quit)"
wait_for "$E2E_WAIT" "the program's end" not_running "$RIVELO_PID"
start_program 2
check "Quit (second start)" "()" "$(bus_call Quit)"
wait_for "$E2E_WAIT" "the second start's end" not_running "$RIVELO_PID"
e2e_end
