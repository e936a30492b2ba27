#!/usr/bin/env bash
# Keys of the German, French and US layouts recorded on the macro page and played back, under a
# private X server (started with -noreset, so its keymap stays set between clients):
# - each layout is set with setxkbmap; keys typed with xdotool while recording become a press and
#   a release step each, with the names the layout's keys have in the step list, and no two keys
#   share a name;
# - the macro, put on button 6, is played when that button is pressed through the simulated
#   mouse: an xev window then gets the same keysyms, in the order they were typed.
# Usage: keyboard_layouts.sh BIN_DIR   (RIVELO_GRAB_PROBE: the grab probe; with
# RIVELO_E2E_SHOTS=DIR, a screenshot of the page with each layout's macro is put there)
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need xev setxkbmap
e2e_need_grab_probe
e2e_start_x

cfg=$T/bin/config.ini
dat=$T/bin/Macro.dat
sim=$T/sim
adv=$T/bin/skins/skin_advance.ini

# The keys typed on each layout (keysym names, each typed unshifted) and the names their steps
# show (% stands for a space).
declare -A typed names
typed[de]='udiaeresis odiaeresis adiaeresis ssharp plus numbersign less minus z y'
typed[de]+=' dead_acute'
names[de]='[{ ;: %'"'"'% /? + \| OEM_102 - Z Y ]}'
typed[fr]='ampersand eacute quotedbl apostrophe parenleft minus egrave underscore ccedilla agrave'
typed[fr]+=' parenright ugrave colon exclam a q'
names[fr]='1 2 3 4 5 6 7 8 9 0 - %'"'"'% . /? A Q'
typed[us]='a z minus equal bracketleft semicolon apostrophe backslash grave comma period slash'
typed[us]+=' Return'
names[us]='A Z - + [{ ;: %'"'"'% \| `~ , . /? RETURN'

count=$("$CTL" macros "$dat" | sed -n 's/^macroNum //p')
[ -n "$count" ] && [ "$count" -gt 0 ] || e2e_abort "no macros in the shipped Macro.dat"
slot=$((count - 1))

# A client that has the keyboard focus and logs every key it gets; it also keeps a client
# connected to the server all along.
e2e_spawn xev xev -event keyboard -geometry 200x100+1200+700
xevwin=$(find_window --onlyvisible --name "^Event Tester$")
[ -n "$xevwin" ] || e2e_abort "the xev window was not mapped"
keys_seen() { grep -c '^KeyPress event' "$T/xev.out"; }
keys_released() { grep -c '^KeyRelease event' "$T/xev.out"; }
# The keysym names of the key presses xev logged after line MARK, space-separated.
keysyms_since() {
  tail -n +"$(($1 + 1))" "$T/xev.out" | awk '/^KeyPress event/ { getline; getline
    if (match($0, /keysym 0x[0-9a-f]+, [A-Za-z_0-9]+/)) {
      s = substr($0, RSTART, RLENGTH); sub(/.*, /, "", s); printf "%s%s", sep, s; sep = " " } }'
}

e2e_spawn rivelo "$T/bin/rivelo" --simulated-mouse="$sim"
pid=$SPAWNED
win=$(main_window)
[ -n "$win" ] || e2e_abort "the main window was not mapped"
wait_for "$E2E_WAIT" "the start-up reports" log_has "$sim/reports.log" 9

# The steps of the recorded macro as riveloctl lists them, without the pauses, one a line.
steps_of_slot() {
  "$CTL" macros "$dat" | awk -v slot="$slot" '
    $1 == "macro" { on = ($2 == slot); next }
    on && /^\[/ { print }'
}

sent=0
for layout in de fr us; do
  setxkbmap "$layout" || e2e_abort "setxkbmap $layout"
  read -ra keys <<<"${typed[$layout]}"
  read -ra want <<<"${names[$layout]}"

  # ---- Record on the macro page.
  click_area "$win" 10
  click_area "$win" 4 1 "$adv"
  wait_for "$E2E_WAIT" "the keyboard grab ($layout)" grabbed
  xdotool key --delay 60 "${keys[@]}"
  click_area "$win" 4 1 "$adv"
  wait_for "$E2E_WAIT" "the keyboard given back ($layout)" not_grabbed
  # Saved by the repeat count's confirm area.
  : >"$T/steps"
  steps_stored() {
    steps_of_slot >"$T/steps"
    [ "$(wc -l <"$T/steps")" -ge $((2 * ${#keys[@]})) ]
  }
  click_area "$win" 5 1 "$adv"
  wait_for "$E2E_WAIT" "the recorded macro in Macro.dat ($layout)" steps_stored
  expected=""
  for n in "${want[@]}"; do
    n=${n//%/ }
    expected+="[↓]$n"$'\n'"[↑]$n"$'\n'
  done
  check "steps recorded on $layout" "${expected%$'\n'}" "$(cat "$T/steps")"
  if [ -n "${RIVELO_E2E_SHOTS:-}" ]; then
    mkdir -p "$RIVELO_E2E_SHOTS"
    xdotool mousemove 0 0
    import -window "$win" "$RIVELO_E2E_SHOTS/macro_page_$layout.png"
  fi
  check "distinct names on $layout" "${#want[@]}" "$(printf '%s\n' "${want[@]}" | sort -u | wc -l)"

  # ---- The macro on button 6 of profile 1, chosen and applied once.
  if [ "$sent" = 0 ]; then
    "$CTL" ini set "$cfg" Config1 K6 $((41 + slot)) || e2e_abort "could not set K6"
    click_area "$win" 4
    click_area "$win" 3
    wait_for "$E2E_WAIT" "the reports of the send" log_has "$sim/reports.log" 18
    # The first press after the send is the mouse's confirmation.
    mouse_do "press 6" "$sim"
    mouse_do "release 6" "$sim"
    sent=1
  fi
  xdotool windowfocus --sync "$xevwin"
  mark=$(wc -l <"$T/xev.out")
  before=$(keys_seen)
  released=$(keys_released)
  mouse_do "press 6" "$sim"
  mouse_do "release 6" "$sim"
  # Played to its end: the last key's release too. A key the macro still holds would swallow the
  # press of the same key typed at the next recording.
  played() {
    [ "$(keys_seen)" -ge $((before + ${#keys[@]})) ] &&
      [ "$(keys_released)" -ge $((released + ${#keys[@]})) ]
  }
  wait_for "$E2E_WAIT" "the macro's keys in xev ($layout)" played
  check "keys played back on $layout" "${keys[*]}" "$(keysyms_since "$mark")"
done

running "$pid" || e2e_fail "the program ended"
e2e_end
