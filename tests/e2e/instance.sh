#!/usr/bin/env bash
# One running copy, decided by the lock in the private runtime folder whatever the session bus
# says; the real program on the simulated mouse under a private X server and a private bus:
# - a first copy runs hidden (--tray, no notification area) and owns the bus name; the bus daemon
#   is ended and a new one listens at the same address (the first copy is not on it); a second
#   copy asks the first through the socket beside the lock, ends with 0 saying nothing, the first
#   copy's window shows, and one copy runs;
# - with the socket's path taken by a regular file, a second copy says why on one line naming the
#   path and ends with 1; the first runs on, and leaves the file alone when it ends;
# - another process owns the bus name while no copy runs: a copy starts and runs, says on stderr
#   that the name is held by that process (its id), and calls nothing of it.
# Usage: instance.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need gdbus
# The squatter: a python3 with GLib's bindings (python3-gi).
py=
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'from gi.repository import Gio' 2>/dev/null; then
    py=$candidate
    break
  fi
done
[ -n "$py" ] || e2e_skip "no python3 with GLib's bindings (python3-gi)"
e2e_start_x
e2e_start_bus
bus_daemon=${E2E_PIDS[-1]}

cfg=$T/bin/config.ini
per_start=$("$CTL" reports --config "$cfg" | wc -l)
sock=$XDG_RUNTIME_DIR/RiveloApplication.socket
program=$(realpath "$T/bin/rivelo")
copies_running() {
  local p n=0
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/exe" 2>/dev/null)" = "$program" ] && n=$((n + 1))
  done
  echo "$n"
}

# ---- The first copy, then a new bus at the same address.
e2e_spawn first "$T/bin/rivelo" --tray --simulated-mouse="$T/sim"
first=$SPAWNED
wait_for "$E2E_WAIT" "the bus name" bus_owned
wait_for "$E2E_WAIT" "the start-up reports" log_has "$T/sim/reports.log" "$per_start"
[ -S "$sock" ] || e2e_fail "no socket at $sock"
kill -TERM "$bus_daemon"
wait_exit "$bus_daemon" "the bus daemon"
rm -f "$T/runtime/bus"
e2e_start_bus
bus_unowned || e2e_fail "the name has an owner on the new bus"
running "$first" || e2e_abort "the first copy ended with its bus"

rc=0
timeout "$E2E_WAIT" "$T/bin/rivelo" --simulated-mouse="$T/sim2" >"$T/second.out" 2>&1 || rc=$?
check "a second copy on the new bus: exit status" 0 "$rc"
check "a second copy on the new bus: output" "" "$(cat "$T/second.out")"
[ -n "$(main_window)" ] || e2e_fail "the first copy did not show its window"
running "$first" || e2e_abort "the first copy ended"
check "copies running" 1 "$(copies_running)"
[ ! -e "$T/sim2" ] || e2e_fail "the second copy set up its simulated mouse"
bus_unowned || e2e_fail "a copy took the name on the new bus"

# ---- The socket's path taken by a regular file: a second copy cannot ask, says so and fails.
rm -f "$sock"
echo notes >"$sock"
rc=0
timeout "$E2E_WAIT" "$T/bin/rivelo" --simulated-mouse="$T/sim3" >"$T/third.out" 2>&1 || rc=$?
check "a second copy that cannot reach the first: exit status" 1 "$rc"
check "its message: one line" 1 "$(wc -l <"$T/third.out")"
grep -qF "$sock is a regular file" "$T/third.out" ||
  e2e_fail "no word of the regular file: $(cat "$T/third.out")"
running "$first" || e2e_abort "the first copy ended"
kill -TERM "$first"
wait_exit "$first" "the first copy"
check "the first copy's exit status" 0 "$RC"
check "the file in the socket's place" notes "$(cat "$sock")"
rm -f "$sock"

# ---- Another process owns the name; no copy runs.
e2e_spawn squatter "$py" -c '
import sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
def seen(connection, message, incoming):
    if incoming and message.get_message_type() == Gio.DBusMessageType.METHOD_CALL:
        print("call", message.get_member(), flush=True)
    return message
bus.add_filter(seen)
reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                      "RequestName", GLib.Variant("(su)", (sys.argv[1], 4)),
                      GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, -1, None)
print("owner" if reply.unpack()[0] == 1 else "not owner", flush=True)
GLib.MainLoop().run()
' "$E2E_BUS_NAME"
squatter=$SPAWNED
wait_for "$E2E_WAIT" "the squatter to own the name" grep -q '^owner$' "$T/squatter.out"
check "the name's owner" "$squatter" "$(bus_owner_pid)"

e2e_spawn squatted "$T/bin/rivelo" --simulated-mouse="$T/sim4"
pid=$SPAWNED
wait_for "$E2E_WAIT" "the start-up reports" log_has "$T/sim4/reports.log" "$per_start"
[ -n "$(main_window)" ] || e2e_fail "the window was not shown"
name_told() { grep -q "bus name $E2E_BUS_NAME is held by another process (pid $squatter)" "$T/squatted.err"; }
wait_for "$E2E_WAIT" "the word of the name's owner" name_told
running "$pid" || e2e_abort "the copy ended while another process owns the name"
check "the name's owner afterwards" "$squatter" "$(bus_owner_pid)"
check "calls the squatter received" "" "$(grep '^call ' "$T/squatter.out")"
[ -S "$sock" ] || e2e_fail "the copy does not listen on $sock"
kill -TERM "$pid"
wait_exit "$pid" "the copy"
check "its exit status" 0 "$RC"

e2e_end
