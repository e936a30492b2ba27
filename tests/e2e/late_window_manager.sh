#!/usr/bin/env bash
# Profiles that follow the focused window when the X11 window manager comes after the program (a
# race at login) and restarts while it runs: the real program on the simulated mouse under a
# private X server that has no window manager at first, then openbox, killed and started again.
# - with no manager, the program says once that it waits for one (not that there is no source);
# - once openbox runs, the windows it activates switch to their rules' profiles, and the program
#   says once which source reports the focus;
# - after openbox is killed and started again, the window it focuses is reported again (even the
#   one reported last), and focus changes still switch;
# - a title change of the focused window that matches a title rule switches.
# Usage: late_window_manager.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need xprop xev xdotool openbox
e2e_start_x

cfg=$T/bin/config.ini
sim=$T/sim
profile_reports "$cfg"
per_send=$(wc -l <"$T/profile1")

"$CTL" rule add --class RiveloGame 3 >/dev/null || e2e_fail "rule add --class RiveloGame 3"
"$CTL" rule add --class RiveloEditor 2 >/dev/null || e2e_fail "rule add --class RiveloEditor 2"
"$CTL" rule add --title rivelo-notes 4 >/dev/null || e2e_fail "rule add --title rivelo-notes 4"

readonly waiting='waiting for an X11 window manager that reports the focused window'
readonly reported='focus reported by the X11 window manager (_NET_ACTIVE_WINDOW)'

# ---- No window manager yet: the program starts and waits for one.
e2e_spawn rivelo "$T/bin/rivelo" --simulated-mouse="$sim"
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" "$per_send"
wait_for "$E2E_WAIT" "the waiting line" said "$waiting"
said 'no focus source' && e2e_fail "said that there is no focus source"
said "$reported" && e2e_fail "said that the manager reports before there is one"

# Three clients: a game, an editor, and a window no class rule names.
game=$(x11_client game RiveloGame)
editor=$(x11_client editor RiveloEditor)
other=$(x11_client other "")

# openbox_up: the window manager named by the root window's check property is there.
openbox_up() {
  local id
  id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ { print $NF }')
  [ -n "$id" ] && xprop -id "$id" _NET_WM_NAME 2>/dev/null | grep -q '"Openbox"'
}
start_openbox() { # NAME
  e2e_spawn "$1" openbox --sm-disable
  OPENBOX=$SPAWNED
  wait_for "$E2E_WAIT" "$1 to manage the screen" openbox_up
}
# activate WINDOW: openbox gives it the focus (xdotool's complaints while openbox has set no
# active window yet are no matter).
activate() {
  timeout "$E2E_WAIT" xdotool windowactivate --sync "$1" 2>/dev/null || e2e_abort "activate $1"
}

sent_since() { tail -n +"$(($1 + 1))" "$sim/reports.log"; }
# switched LINES PATTERN PROFILE COUNT: the COUNTth line matching PATTERN said profile PROFILE
# was sent, and the reports written after the log had LINES lines are that profile's, once.
switched() {
  wait_for "$E2E_WAIT" "profile $3 for $2" said "$2.*profile $3 sent" "$4"
  wait_for "$E2E_WAIT" "profile $3's reports" log_has "$sim/reports.log" $(($1 + per_send))
  check "profile $3 for $2" "$(cat "$T/profile$3")" "$(sent_since "$1")"
}

# ---- openbox comes: the windows it activates switch.
start_openbox openbox
n=$(log_lines "$sim/reports.log")
activate "$game"
switched "$n" '"RiveloGame"' 3 1
n=$(log_lines "$sim/reports.log")
activate "$editor"
switched "$n" '"RiveloEditor"' 2 1
check "the source said once" 1 "$(grep -c -- "$reported" "$T/rivelo.err")"

# ---- openbox ends and starts again: the window it gives the focus back to is reported again
# (though it is the one reported last), and the focus is followed as before.
kill -TERM "$OPENBOX"
wait_exit "$OPENBOX" openbox
n=$(log_lines "$sim/reports.log")
start_openbox openbox-again
wait_for "$E2E_WAIT" "the editor reported again" said '"RiveloEditor".*profile 2 already sent'
activate "$game"
switched "$n" '"RiveloGame"' 3 2
n=$(log_lines "$sim/reports.log")
activate "$editor"
switched "$n" '"RiveloEditor"' 2 2

# ---- The focused window's title changes to one a rule names.
activate "$other"
wait_for "$E2E_WAIT" "the window without a rule" said 'title "other": no rule'
n=$(log_lines "$sim/reports.log")
xdotool set_window --name "draft - rivelo-notes" "$other"
switched "$n" 'title "draft - rivelo-notes"' 4 1

check "the source said once, after the restart too" 1 "$(grep -c -- "$reported" "$T/rivelo.err")"
check "the wait said once" 1 "$(grep -c -- "$waiting" "$T/rivelo.err")"
e2e_end
