#!/usr/bin/env bash
# Profiles that follow the focused window on a wlroots compositor: sway's headless backend, the
# real program on the simulated mouse as one of its Wayland clients, and toplevels with
# application IDs of their own (rivelo_wl_window), focused by sway as a person's clicks would.
# - each focus change to a window with a rule sends that rule's profile once: by application ID,
#   and by a part of the title; a rule on an executable never matches (the protocol names no
#   process);
# - nothing when the profile is already the one sent;
# - the program says once that the compositor reports the focus;
# - riveloctl rule add --pick: the next window focused gets a rule on its application ID, and the
#   rule switches from the next focus change on; with nothing focused it gives up after 10 s and
#   says so; with the program ended it says that the program is not running.
# Skips when sway cannot start here (it refuses to run as root: as root it runs as nobody).
# Usage: wlr_focus.sh BIN_DIR   (RIVELO_WL_WINDOW: the test client)
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need sway swaymsg
[ -x "${RIVELO_WL_WINDOW:-}" ] || e2e_skip "no rivelo_wl_window (built where wayland-protocols is)"

cfg=$T/bin/config.ini
sim=$T/sim
profile_reports "$cfg"
per_send=$(wc -l <"$T/profile1")

# ---- The rules: the first one names an executable, which wlroots never gives.
"$CTL" rule add --exe rivelo_wl_window 1 >/dev/null || e2e_fail "rule add --exe"
"$CTL" rule add --class org.rivelo.test.game 3 >/dev/null || e2e_fail "rule add --class game"
"$CTL" rule add --class org.rivelo.test.editor 2 >/dev/null || e2e_fail "rule add --class editor"
"$CTL" rule add --title notes 4 >/dev/null || e2e_fail "rule add --title"

# ---- sway, headless, in a runtime folder of its own (owned by the user it runs as).
swaydir=$T/sway
mkdir -p "$swaydir"
cat >"$swaydir/config" <<'CONF'
xwayland disable
output HEADLESS-1 resolution 1280x800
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
export WAYLAND_DISPLAY=$socket SWAYSOCK
SWAYSOCK=$(compgen -G "$swaydir/sway-ipc.*" | head -n 1)
export QT_QPA_PLATFORM=wayland

e2e_start_bus
e2e_spawn rivelo "$T/bin/rivelo" --simulated-mouse="$sim"
rivelo_pid=$SPAWNED
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" "$per_send"
wait_for "$E2E_WAIT" "the program's own window focused" said ': no rule\|profile kept'
check "start-up reports" "$(cat "$T/profile1")" "$(cat "$sim/reports.log")"

sent_since() { tail -n +"$(($1 + 1))" "$sim/reports.log"; }

# window NAME APP_ID TITLE: a toplevel; sway gives a new window the focus.
window() {
  e2e_spawn "$1" "$RIVELO_WL_WINDOW" "$2" "$3"
}
focus() { swaymsg "[app_id=\"$1\"] focus" >/dev/null || e2e_fail "swaymsg could not focus $1"; }

# switched LINES APP_ID PROFILE COUNT: waits for the switch to PROFILE said the COUNTth time for
# APP_ID, then checks that the reports written after the log had LINES lines are that profile's,
# once.
switched() {
  wait_for "$E2E_WAIT" "profile $3 for $2" said "\"$2\".*profile $3 sent" "$4"
  wait_for "$E2E_WAIT" "profile $3's reports" log_has "$sim/reports.log" $(($1 + per_send))
  check "profile $3 for $2" "$(cat "$T/profile$3")" "$(sent_since "$1")"
}

n=$(log_lines "$sim/reports.log")
window game org.rivelo.test.game "Rivelo test game"
switched "$n" org.rivelo.test.game 3 1
said 'class "org.rivelo.test.game", exe "", title "Rivelo test game"' ||
  e2e_fail "the focus change does not name the application ID and title"

n=$(log_lines "$sim/reports.log")
window editor org.rivelo.test.editor "Rivelo test editor"
switched "$n" org.rivelo.test.editor 2 1

n=$(log_lines "$sim/reports.log")
focus org.rivelo.test.game
switched "$n" org.rivelo.test.game 3 2

n=$(log_lines "$sim/reports.log")
window notes org.rivelo.test.notes "wl notes"
switched "$n" org.rivelo.test.notes 4 1

# ---- Nothing when the profile is already the one sent.
n=$(log_lines "$sim/reports.log")
focus org.rivelo.test.editor
switched "$n" org.rivelo.test.editor 2 2
n=$(log_lines "$sim/reports.log")
window editor2 org.rivelo.test.editor "Rivelo test editor 2"
wait_for "$E2E_WAIT" "a second editor window" said '"org.rivelo.test.editor".*profile 2 already sent'
check "nothing sent for the current profile" "" "$(sent_since "$n")"
said '"org.rivelo.test.[a-z]*".*profile 1 ' && e2e_fail "the rule on an executable matched"
check "the source said once" 1 \
  "$(grep -c 'focus reported by the wlroots compositor (zwlr_foreign_toplevel_manager_v1)' \
    "$T/rivelo.err")"

# ---- The picker: the next window focused gets a rule on its application ID.
e2e_spawn pick "$CTL" rule add --pick 5
pick_pid=$SPAWNED
wait_for "$E2E_WAIT" "the picker's prompt" grep -q 'within 10 s, focus a window' "$T/pick.err"
window tool org.rivelo.test.tool "Rivelo test tool"
wait_exit "$pick_pid" "the picker"
check "the picker's exit status" 0 "$RC"
grep -q '^picked: class "org.rivelo.test.tool" (title "Rivelo test tool")$' "$T/pick.out" ||
  e2e_fail "the picker did not name the window: $(cat "$T/pick.out" "$T/pick.err")"
grep -q '^5  class  org.rivelo.test.tool  -> profile 5$' "$T/pick.out" ||
  e2e_fail "the picked rule is not listed: $(cat "$T/pick.out")"
n=$(log_lines "$sim/reports.log")
focus org.rivelo.test.game
switched "$n" org.rivelo.test.game 3 3
n=$(log_lines "$sim/reports.log")
focus org.rivelo.test.tool
switched "$n" org.rivelo.test.tool 5 1

# ---- The picker with nothing focused: it gives up after 10 s and adds nothing.
before=$(cat "$T/bin/rules.ini")
"$CTL" rule add --pick 2 >"$T/pick2.out" 2>"$T/pick2.err"
check "the picker's status when nothing is focused" 1 "$?"
grep -q 'no window was focused within 10 s; nothing added' "$T/pick2.err" ||
  e2e_fail "the picker's timeout: $(cat "$T/pick2.err")"
check "rules.ini after the timeout" "$before" "$(cat "$T/bin/rules.ini")"

# ---- The picker without the program.
kill -TERM "$rivelo_pid"
wait_exit "$rivelo_pid" "rivelo"
"$CTL" rule add --pick 2 >"$T/pick3.out" 2>"$T/pick3.err"
check "the picker's status without the program" 1 "$?"
grep -q 'Rivelo is not running (the picker needs the running program: start rivelo)' \
  "$T/pick3.err" || e2e_fail "the picker without the program: $(cat "$T/pick3.err")"
e2e_end
