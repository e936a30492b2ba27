#!/usr/bin/env bash
# The macro timing of the RemoteDesktop portal path as a native Wayland program receives it: the
# end-to-end test tests/e2e/gnome_portal.sh (headless GNOME Shell, xdg-desktop-portal and its GNOME
# backend, the program on the simulated mouse) plays the shipped macro GG twice into a client that
# logs each key event with the compositor's time stamp (milliseconds). Prints:
#   portal_macro_gap_error_ms_max, _median   how far each gap between two of the macro's key
#                                            events, as the client got them, is from the macro's
#                                            pause between them
#   portal_macro_events                      the events measured
# Prints nothing (and says why on stderr) where the desktop cannot run here.
# usage: bench/portal_timing.sh BIN_DIR [KEY_LOG]
set -euo pipefail
bin=$(cd "$1" && pwd)
key_log=${2:-$bin/../tests/rivelo_wl_key_log}
[ -x "$key_log" ] || { echo "portal_timing: no $key_log" >&2; exit 0; }
src=$(cd "$(dirname "$0")/.." && pwd)
out=$(E2E_KEEP=1 RIVELO_WL_KEY_LOG=$key_log bash "$src/tests/e2e/gnome_portal.sh" "$bin" 2>&1) || {
  echo "portal_timing: the end-to-end run did not pass:" >&2
  echo "$out" | tail -n 5 >&2
  exit 0
}
work=$(sed -n 's/^kept //p' <<<"$out" | tail -n 1)
[ -d "$work" ] || { echo "portal_timing: no kept folder" >&2; exit 0; }
trap 'rm -rf "$work"' EXIT
# The macro's pauses, in order (the one after each step but the last).
pauses=$("$bin/riveloctl" macros "$work/bin/Macro.dat" | awk '
  $1 == "macroNum" { last = $2 - 1 }
  $1 == "macro" { on = ($2 == last); next }
  on && /^ +[0-9]+ms$/ { sub(/ms/, "", $1); print $1 }')
steps=$(($(wc -l <<<"$pauses") + 1))
# Each play: the first $steps key events after an "enter" of the client's own log.
awk -v steps="$steps" -v pauses="$(paste -sd' ' <<<"$pauses")" '
  BEGIN { n = split(pauses, p, " ") }
  $2 == "key" { t[++k] = $1 }
  END {
    for (start = 1; start + steps - 1 <= k; start += steps)
      for (i = 1; i < steps; ++i) {
        e = t[start + i] - t[start + i - 1] - p[i]
        print (e < 0 ? -e : e)
      }
  }' "$work/keys.err" | sort -n >"$work/errors"
count=$(wc -l <"$work/errors")
[ "$count" -gt 0 ] || { echo "portal_timing: no key events measured" >&2; exit 0; }
echo "portal_macro_events $((count + count / (steps - 1)))"
echo "portal_macro_gap_error_ms_max $(tail -n 1 "$work/errors")"
echo "portal_macro_gap_error_ms_median $(awk -v n="$count" 'NR == int((n + 1) / 2) { print }' "$work/errors")"
