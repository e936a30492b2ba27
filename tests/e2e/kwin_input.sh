#!/usr/bin/env bash
# Macros and shortcut buttons played into a native Wayland client through KWin's fake input
# (org_kde_kwin_fake_input): the real KWin (kwin_wayland --virtual) on a private session bus, the
# real program on the simulated mouse as a Plasma session runs it (Qt's Wayland platform), and a
# client of the test's own (rivelo_wl_window with RIVELO_WL_INPUT_LOG) that holds the focus and
# logs the keysyms of the keys it gets and its pointer buttons.
# - KWin offers fake input only to programs whose desktop entry asks for it: the program's own
#   entry (resources/rivelo.desktop, its Exec set to the test's copy of the program) in a private
#   XDG_DATA_DIRS; without it, the program says that KWin's fake input cannot be used and why;
# - with it, the program plays through fake input: the macro on button 6 (Z, Y, the keys of ;: /?
#   and -, Shift+2, a left click, A) reaches the client in order on the US layout, each press
#   released; the shortcut on button 5 (Ctrl+A) too;
# - KWin's layout switched to German (kxkbrc, and KWin told to read it again): the same macro
#   types the German keys' symbols, as XTest does on a German X11 keyboard;
# - ended (Quit) while a macro holds Shift down, the program releases it: the client gets the
#   release, and as many releases as presses in all.
# Usage: kwin_input.sh BIN_DIR   (RIVELO_WL_WINDOW: the test client)
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
[ -x "${RIVELO_WL_WINDOW:-}" ] || e2e_skip "no Wayland test client"
e2e_need gdbus
sim=$T/sim
input_setup
per_send=$("$CTL" reports --config "$T/bin/config.ini" --profile 1 | wc -l)

# KWin's layout (kxkbrc in the test's own configuration folder).
kxkb() {
  printf '[Layout]\nLayoutList=%s\nUse=true\n' "$1" >"$XDG_CONFIG_HOME/kxkbrc"
}
kxkb us
# The program's desktop entry where KWin looks for it, naming the test's copy of the program.
mkdir -p "$T/share/applications"
sed "s|^Exec=rivelo\$|Exec=$T/bin/rivelo|" "$E2E_SOURCE/resources/rivelo.desktop" \
  >"$T/share/applications/org.rivelo.test.desktop"
grep -qx 'X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input' \
  "$T/share/applications/org.rivelo.test.desktop" ||
  e2e_fail "the desktop entry does not ask KWin for fake input"
export XDG_DATA_DIRS=$T/share:/usr/local/share:/usr/share
e2e_start_bus
e2e_start_kwin

# ---- A copy of the program KWin has no desktop entry for: fake input is not offered.
cp "$T/bin/rivelo" "$T/bin/rivelo-unlisted"
e2e_spawn unlisted env QT_QPA_PLATFORM=wayland "$T/bin/rivelo-unlisted" \
  --simulated-mouse="$T/sim-unlisted"
unlisted=$SPAWNED
wait_for "$E2E_WAIT" "the unlisted copy's word on fake input" \
  grep -q "KWin's fake input cannot be used: KWin does not offer" "$T/unlisted.err"
kill -TERM "$unlisted"
wait_exit "$unlisted" "the unlisted copy"

# ---- The program itself.
session_program ""
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" "$per_send"
said "fake input cannot be used" && e2e_fail "fake input refused: $(grep 'fake input' \
  "$T/rivelo.err")"
said "go through KWin's fake input" || e2e_fail "the program does not say which path plays its macros"
# The first press after the send is the mouse's confirmation.
mouse_do "press 6" "$sim"
mouse_do "release 6" "$sim"
# The program's window out of the way: KWin places the client in the middle, under the pointer.
kwin_minimise org.rivelo.Rivelo

# ---- The client: focused, the pointer on it.
log=$T/client.log
: >"$log"
RIVELO_WL_INPUT_LOG=$log e2e_spawn client "$RIVELO_WL_WINDOW" org.rivelo.test.keys "Keys"
kwin_activate org.rivelo.test.keys
wait_for "$E2E_WAIT" "the client's keyboard focus" input_focused "$log"
wait_for "$E2E_WAIT" "the pointer on the client" grep -q '^pointer enter$' "$log"

input_play "$log" 6 "the macro (us)" "${INPUT_MACRO_SEEN[us]}"
input_play "$log" 5 "the shortcut (us)" "$INPUT_SHORTCUT_SEEN"
kxkb de
gdbus emit --session --object-path /Layouts --signal org.kde.keyboard.reloadConfig >/dev/null ||
  e2e_fail "could not tell KWin to read kxkbrc again"
input_play "$log" 6 "the macro (de)" "${INPUT_MACRO_SEEN[de]}"
input_play "$log" 5 "the shortcut (de)" "$INPUT_SHORTCUT_SEEN"

# ---- Ended in the middle of a macro that holds Shift: the client gets the release.
quit() { check "Quit" "()" "$(bus_call Quit)"; }
input_held_then_end "$log" quit
wait_for "$E2E_WAIT" "the program's end" not_running "$RIVELO_PID"
check "presses and releases" "$(grep -c '^[a-z]* [^ ]* down' "$log")" \
  "$(grep -c '^[a-z]* [^ ]* up' "$log")"
grep -q 'keymap unreadable' "$log" && e2e_fail "the client could not read a keymap"
e2e_end
