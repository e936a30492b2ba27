#!/usr/bin/env bash
# The rules dialog of the window menu, driven with the keyboard as a person would, in the real
# program on the simulated mouse under a private X server (the script sets _NET_ACTIVE_WINDOW, as
# a window manager does):
# - it lists rules.ini's rules; 添加… with 配置 2 chosen picks the next focused window that is
#   not the program's own: rules.ini gets a rule on its class, and the window switches to
#   profile 2 at once;
# - 删除 removes the chosen rule, and the default box writes Default=, each in rules.ini.
# Usage: rules_dialog.sh BIN_DIR   (with RIVELO_E2E_SHOTS=DIR, a screenshot of the dialog)
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need xprop xev xdotool
e2e_start_x

cfg=$T/bin/config.ini
sim=$T/sim
rules=$T/bin/rules.ini
profile_reports "$cfg"
per_send=$(wc -l <"$T/profile1")
"$CTL" rule add --class RiveloEditor 3 >/dev/null || e2e_fail "rule add --class RiveloEditor 3"

game=$(x11_client game RiveloGame)
other=$(x11_client other "")
x11_focus "$other"

e2e_spawn rivelo "$T/bin/rivelo" --simulated-mouse="$sim"
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" "$per_send"
wait_for "$E2E_WAIT" "the first focus seen" said ': no rule'
win=$(main_window)

# ---- The window menu: "Start with the desktop", "Desktop notices", "中文", "English", then the
# rules dialog.
read -r wx wy <<<"$(window_origin "$win")"
xdotool windowfocus --sync "$win"
xdotool mousemove $((wx + 60)) $((wy + 70)) click 3 # the background left of the tabs
wait_for "$E2E_WAIT" "the window menu" menu_open
xdotool key Down Down Down Down Down Return
dialog_window() { xdotool search --name '^按窗口切换配置$' | head -n 1; }
dialog_shown() { [ -n "$(dialog_window)" ] && viewable "$(dialog_window)"; }
wait_for "$E2E_WAIT" "the rules dialog" dialog_shown
dialog=$(dialog_window)

# ---- 添加… for 配置 2: the focus goes from the list to the profile box (配置 1 → 配置 2), then
# to the button. The program's own window is passed over; the game is taken.
xdotool windowfocus --sync "$dialog"
xdotool key Tab Down Tab space
n=$(log_lines "$sim/reports.log")
x11_focus "$win"
wait_for "$E2E_WAIT" "the program's own window seen" said '"rivelo".*: the program.s own window, profile kept'
x11_focus "$game"
picked() { grep -q 'Pattern="RiveloGame"' "$rules"; }
wait_for "$E2E_WAIT" "the picked rule in rules.ini" picked
check "rules after the pick" "1  class  RiveloEditor  -> profile 3
2  class  RiveloGame  -> profile 2
otherwise: keep the current profile" "$("$CTL" rule list)"
wait_for "$E2E_WAIT" "profile 2 sent" said '"RiveloGame".*profile 2 sent'
wait_for "$E2E_WAIT" "profile 2's reports" log_has "$sim/reports.log" $((n + per_send))
check "profile 2 for the picked window at once" "$(cat "$T/profile2")" \
  "$(tail -n +"$((n + 1))" "$sim/reports.log")"
if [ -n "${RIVELO_E2E_SHOTS:-}" ]; then
  mkdir -p "$RIVELO_E2E_SHOTS"
  import -window root "$RIVELO_E2E_SHOTS/rules_dialog.png"
fi

# ---- 删除: the picked rule is the chosen one; the focus is still on 添加…
xdotool windowfocus --sync "$dialog"
xdotool key Tab space
removed() { ! grep -q RiveloGame "$rules"; }
wait_for "$E2E_WAIT" "the rule removed from rules.ini" removed
check "rules after the removal" "1  class  RiveloEditor  -> profile 3
otherwise: keep the current profile" "$("$CTL" rule list)"

# ---- The default: 保持当前配置 → 配置 1 (the focus stays on 删除, the remaining rule chosen).
xdotool key Tab Down
default_one() { [ "$("$CTL" ini get "$rules" Rules Default)" = 1 ]; }
wait_for "$E2E_WAIT" "Default=1 in rules.ini" default_one
grep -qi 'rule' "$cfg" && e2e_fail "config.ini holds rules"
e2e_end
