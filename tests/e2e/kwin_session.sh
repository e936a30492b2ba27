#!/usr/bin/env bash
# Inside the real KWin (kwin_wayland --virtual, Plasma's compositor) on a private session bus, as a
# Plasma session runs the program (Qt's Wayland platform), with two real Wayland clients whose
# focus KWin moves:
# - KWin numbers scripts by how many are loaded: with two scripts of someone else's started and
#   one of them unloaded before the program starts, the program's script still runs (and the
#   other runs no second time);
# - the focus moved by KWin sends the rules' profiles: the game 3, the editor 2, the game again 3;
#   a caption change of the active window matching a title rule sends that rule's profile; the
#   program's own window keeps the profile; "focus reported by KWin" is said once;
# - KWin offers no pointer device here: said once, nothing else;
# - riveloctl show brings the minimised window back, active;
# - Quit unloads the script; a second start after the first ended loads it again and switches.
# Usage: kwin_session.sh BIN_DIR (RIVELO_WL_WINDOW: the test client)
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
[ -x "${RIVELO_WL_WINDOW:-}" ] || e2e_skip "no Wayland test client"
e2e_start_bus

e2e_start_kwin

# Someone else's scripts: two started, the first unloaded, so that KWin's next number is a used
# one.
printf 'print("rivelo-test-other: %s ran");\n' a >"$T/other-a.js"
printf 'print("rivelo-test-other: %s ran");\n' b >"$T/other-b.js"
kwin_scripting loadScript "$T/other-a.js" other-a >/dev/null
kwin_scripting loadScript "$T/other-b.js" other-b >/dev/null
kwin_scripting start >/dev/null
wait_for "$E2E_WAIT" "the other scripts run" grep -q 'rivelo-test-other: b ran' "$T/kwin.err"
kwin_scripting unloadScript other-a >/dev/null

session_rules


session_program ""
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" "$per_send"
e2e_spawn game "$RIVELO_WL_WINDOW" org.rivelo.test.game "Game" "Game - Level 2"
game=$SPAWNED
wait_for "$E2E_WAIT" "the game: profile 3" said '"org.rivelo.test.game".*profile 3 sent'
wait_for "$E2E_WAIT" "focus reported by KWin" said "focus reported by KWin"
e2e_spawn editor "$RIVELO_WL_WINDOW" org.rivelo.test.editor "Editor"
wait_for "$E2E_WAIT" "the editor: profile 2" said '"org.rivelo.test.editor".*profile 2 sent'
kwin_activate org.rivelo.test.game
wait_for "$E2E_WAIT" "the game again: profile 3" said '"org.rivelo.test.game".*profile 3 sent' 2
check "ActiveProfile" "u 3" "$(bus_property ActiveProfile)"
kill -USR1 "$game"
wait_for "$E2E_WAIT" "the caption change: profile 4" said '"Game - Level 2".*profile 4 sent'
check "focus reported by KWin, said once" 1 "$(grep -c 'focus reported by KWin' "$T/rivelo.err")"
check "the other script ran once" 1 "$(grep -c 'rivelo-test-other: b ran' "$T/kwin.err")"
# The program's own window keeps the profile.
kwin_activate org.rivelo.Rivelo
wait_for "$E2E_WAIT" "the program's own window" said "the program's own window, profile kept"
check "ActiveProfile with the program's window" "u 4" "$(bus_property ActiveProfile)"
check "KWin's missing pointer devices said once" 1 \
  "$(grep -c 'pointer speed' "$T/rivelo.err")"

# ---- riveloctl show: the minimised window back, active.
kwin_minimise org.rivelo.Rivelo
minimised() { [ "$(kwin_state org.rivelo.Rivelo)" = "active=false minimized=true" ]; }
wait_for "$E2E_WAIT" "the window minimised" minimised
"$CTL" show || e2e_fail "riveloctl show"
back() { [ "$(kwin_state org.rivelo.Rivelo)" = "active=true minimized=false" ]; }
wait_for "$E2E_WAIT" "the window back and active after riveloctl show" back

# ---- Quit, then a second start.
check "Quit" "()" "$(bus_call Quit)"
wait_for "$E2E_WAIT" "the program's end" not_running "$RIVELO_PID"
check "the script unloaded" "(false,)" "$(kwin_scripting isScriptLoaded rivelo-focus)"
[ ! -e "$XDG_RUNTIME_DIR/rivelo-focus-kwin.js" ] || e2e_fail "the script's copy was left behind"
session_program 2
wait_for "$E2E_WAIT" "the second start's script" said_in "$T/rivelo2.err" "focus reported by KWin" 1
kwin_activate org.rivelo.test.editor
wait_for "$E2E_WAIT" "the editor after the second start" said_in "$T/rivelo2.err" \
  '"org.rivelo.test.editor".*profile 2 sent' 1
check "Quit (second start)" "()" "$(bus_call Quit)"
wait_for "$E2E_WAIT" "the second start's end" not_running "$RIVELO_PID"
e2e_end
