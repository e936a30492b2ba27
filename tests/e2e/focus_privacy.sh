#!/usr/bin/env bash
# Windows' titles stay private: the real program on the simulated mouse under a private X server
# and a private session bus watched by dbus-monitor (the test plays the window manager's part and
# sets _NET_ACTIVE_WINDOW itself).
# - with no rules, the focused window is not followed at all: focus changes among windows with
#   private titles put no title and no signal on the bus;
# - `riveloctl rule add --pick` still works: the window focused next gets its rule, and its title
#   reaches the picker alone, in the answer to its call; the program sends no signal about it;
# - once the rule is there the program follows the focus (and switches), and still broadcasts
#   no window.
# Usage: focus_privacy.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need xprop xev xdotool dbus-monitor gdbus
e2e_start_x
e2e_start_bus

e2e_spawn monitor dbus-monitor --session
monitor_pid=$SPAWNED
# The monitor is on the bus once it is listed among the connections.
monitoring() { grep -q 'NameAcquired' "$T/monitor.out"; }
wait_for "$E2E_WAIT" "dbus-monitor" monitoring

sim=$T/sim
bank=$(x11_client "Bank statement 1234" RiveloBank)
chat=$(x11_client "Private chat with Alex" RiveloChat)
x11_focus "$bank"

e2e_spawn rivelo "$T/bin/rivelo" --simulated-mouse="$sim"
wait_for "$E2E_WAIT" "the bus name" bus_owned
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" 1

# ---- No rules: the focus is not followed, whatever the windows.
for w in "$chat" "$bank" "$chat"; do x11_focus "$w"; done
# A round through the program's event loop, so that anything it would send has been sent.
bus_property ActiveProfile >/dev/null
said 'following the focused window' && e2e_fail "the focus is followed with no rules"
said 'Private chat' && e2e_fail "a title in the log with no rules"

# ---- The picker: the window focused next (the bank's) gets a rule on its class.
e2e_spawn pick "$CTL" rule add --pick 4
pick_pid=$SPAWNED
wait_for "$E2E_WAIT" "the focus followed for the picker" said 'following the focused window'
x11_focus "$bank"
wait_exit "$pick_pid" "the picker"
check "the picker's exit status" 0 "$RC"
grep -q '^picked: class "RiveloBank" (title "Bank statement 1234")$' "$T/pick.out" ||
  e2e_fail "the picker did not name the window: $(cat "$T/pick.out" "$T/pick.err")"

# ---- With the rule, the program follows the focus and switches to profile 4.
wait_for "$E2E_WAIT" "profile 4 sent" said '"RiveloBank".*profile 4 sent'
x11_focus "$chat"
wait_for "$E2E_WAIT" "the chat seen" said '"RiveloChat".*no rule'
bus_property ActiveProfile >/dev/null

kill -TERM "$monitor_pid"
wait "$monitor_pid" 2>/dev/null
grep -q 'FocusChanged' "$T/monitor.out" && e2e_fail "a FocusChanged signal on the bus"
check "the chat's title on the bus" 0 "$(grep -c 'Private chat' "$T/monitor.out")"
# The bank's title: once, in the answer to the picker's call.
check "the picked title on the bus" 1 "$(grep -c 'Bank statement' "$T/monitor.out")"
answer=$(grep -B4 'Bank statement' "$T/monitor.out" | grep '^method return' | tail -n1)
[ -n "$answer" ] || e2e_fail "the picked title went out otherwise than in the picker's answer"
e2e_end
