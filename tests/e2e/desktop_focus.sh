#!/usr/bin/env bash
# Profiles that follow the focused window where the desktop's shell reports it over the session
# bus: the real program on the simulated mouse under a private X server and a private bus, with
# the bus side of KWin and of GNOME Shell played by rivelo_desktop_shell_fake (which also makes
# the reports the KWin script and the Shell extension make, from the shell's own connection).
# KWin (XDG_CURRENT_DESKTOP=KDE):
# - the program loads a copy of its script that reports to the program's own connection
#   (isScriptLoaded, loadScript with the copy in its runtime folder, start), unloads it when it
#   ends and removes the copy;
# - each report of a window with a rule (class, or the executable of the reported process) sends
#   that rule's profile once; the D-Bus ActiveProfile follows with PropertiesChanged, and the
#   window's profile marks look as after the same profile applied through the bus;
# - a report from any other client of the bus is refused (NotAccepted), a report with a process
#   ID that is no number too (InvalidArgs), and neither sends anything.
# GNOME Shell on Wayland (XDG_CURRENT_DESKTOP=GNOME, XDG_SESSION_TYPE=wayland):
# - an extension switched off, missing or not run by the Shell is said once, with the command
#   that enables it (or tells why);
# - enabled, its reports switch profiles as KWin's do.
# Usage: desktop_focus.sh BIN_DIR (RIVELO_DESKTOP_SHELL_FAKE: the fake's program)
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need gdbus busctl xdotool import compare
[ -x "${RIVELO_DESKTOP_SHELL_FAKE:-}" ] || e2e_skip "no desktop shell fake"
e2e_start_x
e2e_start_bus

cfg=$T/bin/config.ini
sim=$T/sim
profile_reports "$cfg"
per_send=$(wc -l <"$T/profile1")
script=$T/bin/focus/kwin/rivelo-focus.js
[ -f "$script" ] || e2e_fail "no KWin script beside the program"
[ -f "$T/bin/focus/gnome-shell/rivelo-focus@rivelo.org/metadata.json" ] ||
  e2e_fail "no GNOME Shell extension beside the program"

"$CTL" rule add --class RiveloGame 3 >/dev/null || e2e_fail "rule add --class RiveloGame 3"
"$CTL" rule add --class RiveloEditor 2 >/dev/null || e2e_fail "rule add --class RiveloEditor 2"
"$CTL" rule add --exe rivelo-tool 4 >/dev/null || e2e_fail "rule add --exe rivelo-tool 4"
# A process whose executable is rivelo-tool, for the rule on the executable.
cp "$(command -v sleep)" "$T/rivelo-tool"
e2e_spawn tool "$T/rivelo-tool" 600
tool=$SPAWNED

shell_log=$T/shell.log
focus_file=$T/focus.lines
: >"$shell_log"
: >"$focus_file"
# shell MODE: the desktop's shell on the bus, with no focus change to report yet.
shell() {
  : >"$focus_file"
  e2e_spawn "shell-$1" "$RIVELO_DESKTOP_SHELL_FAKE" "$1" "$shell_log" "$focus_file" "$E2E_BUS_NAME"
  SHELL_PID=$SPAWNED
}
name_owned() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}
# focus CLASS TITLE PID: the shell reports a focus change (once its reporter runs).
focus() { printf '%s|%s|%s\n' "$1" "$2" "$3" >>"$focus_file"; }
shell_said() { [ "$(grep -c -- "$1" "$shell_log")" -ge "${2:-1}" ]; }
sent_since() { tail -n +"$(($1 + 1))" "$sim/reports.log"; }
start_program() {
  e2e_spawn rivelo env "$@" "$T/bin/rivelo" --simulated-mouse="$sim"
  RIVELO_PID=$SPAWNED
  wait_for "$E2E_WAIT" "the bus name" bus_owned
}
stop_program() {
  check "Quit" "()" "$(bus_call Quit)"
  wait_for "$E2E_WAIT" "the program's end" not_running "$RIVELO_PID"
}

# ---- KWin, as Plasma 6 has it.
shell kwin
wait_for "$E2E_WAIT" "KWin on the bus" name_owned org.kde.KWin
e2e_spawn monitor gdbus monitor --session --dest "$E2E_BUS_NAME"
# The window active when the script starts: the script reports it at once.
focus RiveloEditor "notes - Editor" ""
start_program XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=x11
wait_for "$E2E_WAIT" "the script started" shell_said "^start$"
copy=$XDG_RUNTIME_DIR/rivelo-focus-kwin.js
check "the script loaded" "isScriptLoaded rivelo-focus
loadScript $copy rivelo-focus -> 1
start" "$(head -n 3 "$shell_log")"
owner=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.GetNameOwner "$E2E_BUS_NAME" | sed "s/^('\(.*\)',)$/\1/")
check "the copy reports to the program's own connection" "var riveloDestination = \"$owner\";" \
  "$(grep '^var riveloDestination' "$copy")"
check "only the copy differs from the installed script" "1" \
  "$(diff "$script" "$copy" | grep -c '^>')"
check "the copy is private" "600" "$(stat -c %a "$copy")"
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" "$per_send"
wait_for "$E2E_WAIT" "profile 2 for the active window" said '"RiveloEditor".*profile 2 sent'
wait_for "$E2E_WAIT" "profile 2's reports" log_has "$sim/reports.log" $((per_send * 2))
check "profile 2 for the editor" "$(cat "$T/profile2")" "$(sent_since "$per_send")"
changed() { grep -q "PropertiesChanged ('$E2E_BUS_NAME', {.*'ActiveProfile': <uint32 $1>" "$T/monitor.out"; }
announced() { [ "$(grep -c "'ActiveProfile': <uint32 $1>" "$T/monitor.out")" -ge "$2" ]; }
wait_for "$E2E_WAIT" "ActiveProfile 2 announced" changed 2
check "ActiveProfile" "u 2" "$(bus_property ActiveProfile)"

# rule_switch CLASS TITLE PID PROFILE WHAT: a focus change that sends PROFILE, once.
rule_switch() {
  local n before sends
  n=$(log_lines "$sim/reports.log")
  before=$(grep -c "'ActiveProfile': <uint32 $4>" "$T/monitor.out")
  sends=$(grep -c "profile $4 sent" "$T/rivelo.err")
  focus "$1" "$2" "$3"
  wait_for "$E2E_WAIT" "$5: profile $4 sent" said "\"$1\".*profile $4 sent" $((sends + 1))
  wait_for "$E2E_WAIT" "$5: profile $4's reports" log_has "$sim/reports.log" $((n + per_send))
  check "$5: profile $4's reports" "$(cat "$T/profile$4")" "$(sent_since "$n")"
  wait_for "$E2E_WAIT" "$5: ActiveProfile $4 announced" announced "$4" $((before + 1))
  check "$5: ActiveProfile" "u $4" "$(bus_property ActiveProfile)"
}
rule_switch RiveloGame "Game" 4242 3 "the game"
rule_switch Konsole "~ : bash" "$tool" 4 "the tool by its executable"
rule_switch RiveloEditor "notes - Editor" "" 2 "the editor"

# ---- Reports from elsewhere, and reports that are no window's.
n=$(log_lines "$sim/reports.log")
check "a report from another client" "ERROR org.rivelo.Rivelo1.Error.NotAccepted" \
  "$(bus_call ReportFocusedWindow RiveloGame Game "'1'")"
wrong_types=$(busctl --user call "$E2E_BUS_NAME" "$E2E_BUS_PATH" "$E2E_BUS_NAME" \
  ReportFocusedWindow ssu RiveloGame Game 1 2>&1)
case "$wrong_types" in
  *"takes (sss), not (ssu)"*) ;;
  *) e2e_fail "a report with a number for the process ID: $wrong_types" ;;
esac
focus RiveloGame "Game" "12ab"
wait_for "$E2E_WAIT" "the bad report answered" shell_said "^report RiveloGame|Game|12ab -> "
check "a process ID that is no number" "report RiveloGame|Game|12ab -> org.freedesktop.DBus.Error.InvalidArgs" \
  "$(grep "12ab" "$shell_log")"
check "nothing sent for refused reports" "" "$(sent_since "$n")"
check "ActiveProfile after refused reports" "u 2" "$(bus_property ActiveProfile)"

# ---- The window's profile marks follow a rule's switch: the window looks as after the same
# profile applied through the bus (the pointer and everything else unchanged).
win=$(main_window)
[ -n "$win" ] || e2e_fail "no main window"
shot() { import -window "$win" "$T/$1.png" 2>/dev/null; }
# The window's look once it holds still (two captures alike).
steady_shot() {
  shot "$1.a" && shot "$1" && [ "$(compare -metric AE "$T/$1.a.png" "$T/$1.png" null: 2>&1)" = 0 ]
}
looks_like() { shot now && [ "$(compare -metric AE "$T/$1.png" "$T/now.png" null: 2>&1)" = 0 ]; }
check "ApplyProfile(3)" "()" "$(bus_call ApplyProfile 3)"
wait_for "$E2E_WAIT" "the window after ApplyProfile(3)" steady_shot applied3
check "ApplyProfile(2)" "()" "$(bus_call ApplyProfile 2)"
wait_for "$E2E_WAIT" "the window after ApplyProfile(2)" steady_shot applied2
[ "$(compare -metric AE "$T/applied3.png" "$T/applied2.png" null: 2>&1)" != 0 ] ||
  e2e_fail "profiles 2 and 3 look alike"
rule_switch RiveloGame "Game" 4242 3 "the game again"
wait_for "$E2E_WAIT" "the window marks profile 3 after the rule" looks_like applied3
rule_switch RiveloEditor "notes - Editor" "" 2 "the editor again"
wait_for "$E2E_WAIT" "the window marks profile 2 after the rule" looks_like applied2

# ---- The script is unloaded when the program ends (the game's profile kept for the next start).
rule_switch RiveloGame "Game" 4242 3 "the game, last"
stop_program
check "the script unloaded" "unloadScript rivelo-focus" "$(tail -n 1 "$shell_log")"
[ ! -e "$copy" ] || e2e_fail "the script's copy was left behind"
kill "$SHELL_PID"
wait_for "$E2E_WAIT" "KWin's end" not_running "$SHELL_PID"

# ---- GNOME Shell on Wayland: the extension switched off, missing, enabled.
gnome_env=(XDG_CURRENT_DESKTOP=ubuntu:GNOME XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-9)
uuid=rivelo-focus@rivelo.org
for state in disabled missing error; do
  : >"$shell_log"
  shell "gnome:$state"
  wait_for "$E2E_WAIT" "GNOME Shell on the bus" name_owned org.gnome.Shell
  start_program "${gnome_env[@]}"
  wait_for "$E2E_WAIT" "the extension's state asked ($state)" shell_said "^GetExtensionInfo $uuid$"
  case $state in
    disabled) advice="extension $uuid that reports the focused window is switched off: enable it with \`gnome-extensions enable $uuid\`" ;;
    missing) advice="not installed: copy $T/bin/focus/gnome-shell/$uuid into" ;;
    error) advice="does not run the extension $uuid .*\`gnome-extensions info $uuid\` tells why" ;;
  esac
  wait_for "$E2E_WAIT" "the advice ($state)" said "$advice"
  check "the advice said once ($state)" 1 "$(grep -c "rivelo: .*$uuid" "$T/rivelo.err")"
  stop_program
  kill "$SHELL_PID"
  wait_for "$E2E_WAIT" "GNOME Shell's end" not_running "$SHELL_PID"
done

: >"$shell_log"
shell gnome:enabled
wait_for "$E2E_WAIT" "GNOME Shell on the bus" name_owned org.gnome.Shell
start_program "${gnome_env[@]}"
wait_for "$E2E_WAIT" "the extension's state asked" shell_said "^GetExtensionInfo $uuid$"
wait_for "$E2E_WAIT" "the GNOME source said" said "focus reported by the GNOME Shell extension"
grep -q "gnome-extensions enable" "$T/rivelo.err" && e2e_fail "advice for an enabled extension"
check "ActiveProfile at the start (GNOME)" "u 3" "$(bus_property ActiveProfile)"
rule_switch RiveloEditor "notes" "" 2 "GNOME: the editor"
rule_switch org.example.Tool "a tool" "$tool" 4 "GNOME: the tool by its executable"
stop_program
e2e_end
