#!/usr/bin/env bash
# Profiles that follow the focused window: the real program on the simulated mouse under a private
# X server, two X clients with classes of their own and a rule for each (riveloctl rule add). The
# test plays the window manager's part: it sets _NET_ACTIVE_WINDOW on the root window, as a
# manager does when it gives a window the focus.
# - each focus change to a window with a rule writes that rule's profile to reports.log, once;
# - nothing when the profile is already the one sent, or no rule matches (and no default);
# - a focus change while a button is held down (through the FIFO) sends nothing until its release;
# - a quick alt-tab through the windows sends one profile, the one of the window that stays;
# - a broken rules file is said, and nothing switches until it is mended (the focus is not even
#   followed meanwhile).
# Usage: focus_rules.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need xprop xev xdotool
e2e_start_x

cfg=$T/bin/config.ini
sim=$T/sim
profile_reports "$cfg"
per_send=$(wc -l <"$T/profile1")

# ---- The rules, through the command line; rules.ini lies beside config.ini.
"$CTL" rule add --class RiveloGame 3 >/dev/null || e2e_fail "rule add --class RiveloGame 3"
"$CTL" rule add --class RiveloEditor 2 >/dev/null || e2e_fail "rule add --class RiveloEditor 2"
"$CTL" rule add --title nothing-matches 5 >/dev/null || e2e_fail "rule add --title"
check "rule remove 3" "1  class  RiveloGame  -> profile 3
2  class  RiveloEditor  -> profile 2
otherwise: keep the current profile" "$("$CTL" rule remove 3)"
[ -f "$T/bin/rules.ini" ] || e2e_fail "no rules.ini beside config.ini"
cp "$cfg" "$T/config.before"

# ---- Three X clients: a game, an editor, and a window no rule names.
game=$(x11_client game RiveloGame)
editor=$(x11_client editor RiveloEditor)
other=$(x11_client other "")
x11_focus "$other"

e2e_spawn rivelo "$T/bin/rivelo" --simulated-mouse="$sim"
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" "$per_send"
wait_for "$E2E_WAIT" "the first focus seen" said ': no rule'
check "start-up reports" "$(cat "$T/profile1")" "$(cat "$sim/reports.log")"

# sent_since LINES: the reports written after the log had LINES lines.
sent_since() { tail -n +"$(($1 + 1))" "$sim/reports.log"; }

# ---- A switch to each rule's profile, once.
n=$(log_lines "$sim/reports.log")
x11_focus "$game"
wait_for "$E2E_WAIT" "profile 3 sent" said '"RiveloGame".*profile 3 sent'
wait_for "$E2E_WAIT" "profile 3's reports" log_has "$sim/reports.log" $((n + per_send))
check "profile 3 for the game" "$(cat "$T/profile3")" "$(sent_since "$n")"
wait_for "$E2E_WAIT" "CurConfig 3 after the switch" cur_config "$cfg" 3

n=$(log_lines "$sim/reports.log")
x11_focus "$editor"
wait_for "$E2E_WAIT" "profile 2 sent" said '"RiveloEditor".*profile 2 sent'
wait_for "$E2E_WAIT" "profile 2's reports" log_has "$sim/reports.log" $((n + per_send))
check "profile 2 for the editor" "$(cat "$T/profile2")" "$(sent_since "$n")"

# ---- Nothing when no rule matches, nothing when the profile is already sent.
n=$(log_lines "$sim/reports.log")
x11_focus "$other"
wait_for "$E2E_WAIT" "the window without a rule" said ': no rule' 2
x11_focus "$editor"
wait_for "$E2E_WAIT" "the editor again" said '"RiveloEditor".*profile 2 already sent'
check "nothing sent for no rule and the current profile" "" "$(sent_since "$n")"

# ---- A held button holds the switch back until its release. Profile 3's button 6 is DPI+,
# host-handled: the first press after the send is the mouse's confirmation, the next one is
# reported, performed (a DPI report) and held.
n=$(log_lines "$sim/reports.log")
x11_focus "$game"
wait_for "$E2E_WAIT" "profile 3 sent again" said '"RiveloGame".*profile 3 sent' 2
wait_for "$E2E_WAIT" "profile 3's reports" log_has "$sim/reports.log" $((n + per_send))
mouse_do "press 6" "$sim"
mouse_do "release 6" "$sim"
n=$(log_lines "$sim/reports.log")
mouse_do "press 6" "$sim"
wait_for "$E2E_WAIT" "the press performed" log_has "$sim/reports.log" $((n + 1))
n=$(log_lines "$sim/reports.log")
x11_focus "$editor"
wait_for "$E2E_WAIT" "the switch waiting" said '"RiveloEditor".*profile 2 waits'
check "nothing sent while the button is held" "" "$(sent_since "$n")"
mouse_do "release 6" "$sim"
wait_for "$E2E_WAIT" "profile 2 after the release" said '"RiveloEditor".*profile 2 sent' 2
wait_for "$E2E_WAIT" "profile 2's reports" log_has "$sim/reports.log" $((n + per_send))
check "profile 2 after the release" "$(cat "$T/profile2")" "$(sent_since "$n")"

# The DPI+ press changed profile 3's DPI level, saved within the second.
dpi_saved() { [ "$("$CTL" reports --config "$cfg" --profile 3 | padded)" != "$(cat "$T/profile3")" ]; }
wait_for "$E2E_WAIT" "the DPI level saved" dpi_saved
"$CTL" reports --config "$cfg" --profile 3 | padded >"$T/profile3"

# ---- Alt-tab through the windows: one profile, the one of the window that stays.
n=$(log_lines "$sim/reports.log")
sends=$(grep -c ' sent$' "$T/rivelo.err")
x11_focus "$game"
x11_focus "$other"
x11_focus "$editor"
x11_focus "$game"
wait_for "$E2E_WAIT" "the flicker decided" said ' sent$' $((sends + 1))
wait_for "$E2E_WAIT" "profile 3's reports" log_has "$sim/reports.log" $((n + per_send))
check "one profile for the flicker" "$(cat "$T/profile3")" "$(sent_since "$n")"
check "one send for the flicker" $((sends + 1)) "$(grep -c ' sent$' "$T/rivelo.err")"

# ---- A broken rules file: said, no rules, no crash, the focus no longer followed; mended, the
# rules count again.
printf '[Rules]\nCount=1\n[Rule1]\nMatch=colour\nPattern=x\nProfile=1\n' >"$T/bin/rules.ini"
n=$(log_lines "$sim/reports.log")
wait_for "$E2E_WAIT" "the broken file said" said 'rules.ini: \[Rule1\] Match'
wait_for "$E2E_WAIT" "the focus no longer followed" said 'no longer followed'
x11_focus "$other"
x11_focus "$game"
check "nothing sent without rules" "" "$(sent_since "$n")"
"$CTL" rule list >/dev/null 2>&1 && e2e_fail "rule list succeeded on a broken file"
rm "$T/bin/rules.ini"
"$CTL" rule add --class RiveloGame 4 >/dev/null || e2e_fail "rule add after the broken file"
wait_for "$E2E_WAIT" "the focus followed again" said 'following the focused window' 2
x11_focus "$other"
x11_focus "$game"
wait_for "$E2E_WAIT" "profile 4 sent" said '"RiveloGame".*profile 4 sent'
wait_for "$E2E_WAIT" "profile 4's reports" log_has "$sim/reports.log" $((n + per_send))
check "profile 4 by the new rule" "$(cat "$T/profile4")" "$(sent_since "$n")"
grep -qi 'rule' "$cfg" && e2e_fail "config.ini holds rules"
e2e_end
