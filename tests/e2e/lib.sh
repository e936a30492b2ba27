# Shared by the end-to-end scripts (sourced, not run): a private copy of the program's folder, a
# private home and runtime folder, a private X server, waits with deadlines, the skin's area
# centres, and clicks on them as a person would.
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_begin "$BIN_DIR"      # $T: the test's folder, $T/bin: its copy of bin/ with the
#                             # shipped config.ini and Macro.dat
#   e2e_start_x               # $DISPLAY: a new Xvfb, ended with the test
#   ...
#   e2e_end                   # exit status: 0 when every check held
#
# Every process started through e2e_spawn (and the X server) is ended by its id when the script
# exits, however it exits.

set -u

readonly E2E_SKIP=77                  # ctest's SKIP_RETURN_CODE
readonly E2E_WAIT=${E2E_WAIT:-30}     # deadline of one wait, in seconds
E2E_TITLE='Brenic宏编程游戏鼠'          # the main window's title (e2e_language)
E2E_MOUSE_TITLE='模拟鼠标'               # the simulated mouse's window's (e2e_language)
readonly E2E_FEATURE_LEN=9            # bytes of a command report as reports.log shows it

E2E_SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd) # the source tree
E2E_PIDS=()
e2e_failed=0

e2e_say() { printf '%s\n' "$*"; }

# A check that failed: the script goes on and exits 1 at the end.
e2e_fail() {
  printf 'FAIL %s\n' "$*"
  e2e_failed=1
}

# A failure after which nothing else can be checked.
e2e_abort() {
  printf 'FAIL %s\n' "$*"
  e2e_failed=1
  exit 1
}

e2e_skip() {
  printf 'SKIP %s\n' "$*"
  exit "$E2E_SKIP"
}

# check NAME EXPECTED ACTUAL
check() {
  if [ "$2" != "$3" ]; then
    e2e_fail "$1"
    printf '  expected: %s\n' "$2" | sed '2,$s/^/            /'
    printf '  actual:   %s\n' "$3" | sed '2,$s/^/            /'
  fi
}

e2e_need() {
  local t
  for t in "$@"; do
    command -v "$t" >/dev/null 2>&1 || e2e_skip "$t is not installed (scripts/setup installs it)"
  done
}

e2e_begin() { # BIN_DIR
  local src=$1
  [ -x "$src/rivelo" ] || e2e_skip "no $src/rivelo (built with -DRIVELO_GUI=ON)"
  T=$(mktemp -d "${TMPDIR:-/tmp}/rivelo-e2e.XXXXXX")
  trap e2e_cleanup EXIT
  trap 'exit 130' INT TERM
  cp -r "$src" "$T/bin"
  # The shipped settings, whatever a developer's runs left in bin/.
  cp "$E2E_SOURCE/resources/config.ini" "$T/bin/config.ini"
  cp "$E2E_SOURCE/resources/defMacro.dat" "$T/bin/Macro.dat"
  rm -f "$T/bin/settings.ini"
  mkdir -p "$T/home/.config" "$T/runtime"
  chmod 0700 "$T/runtime"
  export HOME=$T/home XDG_CONFIG_HOME=$T/home/.config XDG_RUNTIME_DIR=$T/runtime
  export QT_QPA_PLATFORM=xcb
  # No session bus, no session manager, no Wayland compositor, no desktop name of the machine's
  # own desktop.
  unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER WAYLAND_DISPLAY DISPLAY XAUTHORITY \
    XDG_CURRENT_DESKTOP XDG_SESSION_TYPE
  CTL=$T/bin/riveloctl
}

# The locale the programs started by e2e_spawn from now on run in (LANG=LOCALE, no other locale
# variable): zh_CN.UTF-8, the Chinese face, unless a script says otherwise. The script's own tools
# keep the machine's locale. E2E_TITLE and E2E_MOUSE_TITLE follow it.
E2E_LANG=zh_CN.UTF-8
e2e_language() { # LOCALE
  E2E_LANG=$1
  case $1 in
  zh*) E2E_TITLE='Brenic宏编程游戏鼠' E2E_MOUSE_TITLE='模拟鼠标' ;;
  *) E2E_TITLE='Brenic Macro Gaming Mouse' E2E_MOUSE_TITLE='Rivelo virtual mouse' ;;
  esac
}

e2e_cleanup() {
  local status=$? i pid
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; --i)); do
    pid=${E2E_PIDS[i]}
    kill -TERM "$pid" 2>/dev/null || continue
    # A process that does not end on TERM within 5 s is killed.
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  # The test's folder stays for a look when the test failed (or when E2E_KEEP is set).
  if { [ "$status" = 0 ] || [ "$status" = "$E2E_SKIP" ]; } && [ -z "${E2E_KEEP:-}" ]; then
    rm -rf "$T"
  else
    echo "kept $T"
  fi
}

e2e_end() {
  [ "$e2e_failed" = 0 ] && echo "passed"
  exit "$e2e_failed"
}

# e2e_spawn NAME COMMAND...: starts COMMAND in the background with stdout and stderr in
# $T/NAME.out and $T/NAME.err; $SPAWNED is its id, ended when the script exits.
e2e_spawn() {
  local name=$1
  shift
  LANG=$E2E_LANG LANGUAGE= LC_ALL= LC_MESSAGES= "$@" >"$T/$name.out" 2>"$T/$name.err" &
  SPAWNED=$!
  E2E_PIDS+=("$SPAWNED")
}

# wait_for SECONDS WHAT COMMAND...: runs COMMAND until it succeeds; aborts the test when the
# deadline passes first.
wait_for() {
  local end=$((SECONDS + $1)) what=$2
  shift 2
  until "$@"; do
    if ((SECONDS >= end)); then
      e2e_abort "timed out waiting for: $what"
    fi
    sleep 0.05
  done
}

running() { kill -0 "$1" 2>/dev/null; }
not_running() { ! kill -0 "$1" 2>/dev/null; }

# wait_exit PID WHAT: waits for the process to end; $RC is its exit status.
wait_exit() {
  wait_for "$E2E_WAIT" "$2 to end" not_running "$1"
  RC=0
  wait "$1" || RC=$?
}

# A private X server on a display number it finds free itself (it takes the first number whose
# lock file and socket it can create, so two tests starting at once never share one), its screen
# WIDTHxHEIGHT (1920x1080 unless told).
e2e_start_x() { # [WIDTHxHEIGHT]
  e2e_need Xvfb xdotool xwininfo
  : >"$T/display"
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "${1:-1920x1080}x24" 3>"$T/display" \
    >"$T/xvfb.out" 2>&1 &
  E2E_PIDS+=("$!")
  wait_for "$E2E_WAIT" "Xvfb to start" grep -q . "$T/display"
  export DISPLAY=":$(head -n1 "$T/display")"
  # A desktop colour, so screenshots show windows against something other than black.
  if command -v xsetroot >/dev/null 2>&1; then xsetroot -solid '#3b4252'; fi
}

# ---- Windows

# find_window SEARCH-OPTIONS...: the id of the first window xdotool's search finds with those
# options, waiting up to E2E_WAIT for one (prints nothing when none came). xdotool ends on an X
# error when a window is destroyed while it walks the tree (a panel closing, a tooltip going), so
# each try is a fresh search and a failed one is simply tried again.
find_window() {
  local end=$((SECONDS + E2E_WAIT)) id
  while :; do
    id=$(xdotool search "$@" 2>/dev/null | head -n1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    ((SECONDS < end)) || return 0
    sleep 0.05
  done
}
# no_window SEARCH-OPTIONS...: xdotool's search finds no such window (an X error in the search
# counts as not known yet, so a wait_for on this tries again).
no_window() { [ -z "$(xdotool search "$@" 2>&1)" ]; }

# The id of the viewable main window (waits for it).
main_window() { find_window --onlyvisible --name "^$E2E_TITLE\$"; }

map_state() { # WINDOW -> IsViewable, IsUnMapped, IsUnviewable
  xwininfo -id "$1" 2>/dev/null | sed -n 's/^ *Map State: //p'
}
viewable() { [ "$(map_state "$1")" = IsViewable ]; }
override_redirect() { xwininfo -id "$1" 2>/dev/null | grep -q 'Override Redirect State: yes'; }
unmapped() { [ "$(map_state "$1")" != IsViewable ]; }

# The id of the simulated mouse's window (waits for it).
mouse_window() { find_window --onlyvisible --name "^$E2E_MOUSE_TITLE\$"; }

# Window ids as xwininfo and xev print them (hexadecimal), one a line, made decimal as xdotool
# prints them.
decimal_ids() {
  local id
  while read -r id; do printf '%d\n' "$id"; done
}

# The top-level windows of the screen, one id a line.
top_windows() {
  xwininfo -root -children | awk '/^ +0x/ { print $1 }' | decimal_ids
}

# ---- What happens on the screen, logged by xev

# Logs to $T/xev.out, from now on, the top-level windows mapped and the messages sent to the root
# window (a window asking to be minimised, a notification area announcing itself).
e2e_watch_screen() {
  e2e_need xev
  e2e_spawn xev xev -root -event structure -event substructure
  wait_for "$E2E_WAIT" "xev to listen" xev_listens
}
xev_listens() { xwininfo -events -root | grep -q SubstructureNotify; }
# A mark in the log: what came after it is read by mapped_since and messages_since.
screen_mark() { wc -l <"$T/xev.out"; }

# mapped_since MARK: the windows mapped since the mark, one id a line.
mapped_since() {
  tail -n +"$(($1 + 1))" "$T/xev.out" | awk '/^MapNotify/ { getline
    for (i = 1; i < NF; ++i) if ($i == "window") { sub(",", "", $(i + 1)); print $(i + 1) } }' |
    decimal_ids
}

# messages_since MARK: "WINDOW TYPE" for each client message since the mark (the window it is
# about and the name of its type, e.g. WM_CHANGE_STATE).
messages_since() {
  tail -n +"$(($1 + 1))" "$T/xev.out" | awk '/^ClientMessage/ {
      for (i = 1; i < NF; ++i) if ($i == "window") { w = $(i + 1); sub(",", "", w) }
      getline
      if (match($0, /\([A-Za-z_0-9]+\)/)) print w, substr($0, RSTART + 1, RLENGTH - 2)
    }' | while read -r w type; do printf '%d %s\n' "$w" "$type"; done
}

# ---- The recorder's keyboard grab

# The probe that tells whether another client holds the keyboard (RIVELO_GRAB_PROBE, set by
# ctest): $probe; the test is skipped without it.
e2e_need_grab_probe() {
  probe=${RIVELO_GRAB_PROBE:-}
  [ -x "$probe" ] || e2e_skip "no grab probe (RIVELO_GRAB_PROBE)"
}
grabbed() { "$probe"; }
not_grabbed() { ! "$probe"; }

# ---- The program's message boxes and folders

# A dialog of the program shown on the screen.
box_window() {
  local w
  for w in $(top_windows); do
    viewable "$w" && xprop -id "$w" WM_CLASS | grep -q '"rivelo"' &&
      xprop -id "$w" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG &&
      { echo "$w"; return 0; }
  done
  return 1
}
box_shown() { box_window >/dev/null; }
# Waits for the box, checks its caption, closes it with Return; $BOX is its id.
close_box() { # CASE
  wait_for "$E2E_WAIT" "$1: the message box" box_shown
  BOX=$(box_window)
  check "$1: box caption" '_NET_WM_NAME(UTF8_STRING) = "rivelo"' "$(xprop -id "$BOX" _NET_WM_NAME)"
  import -window "$BOX" "$T/$1-box.png" 2>/dev/null
  timeout "$E2E_WAIT" xdotool windowfocus --sync "$BOX" key Return ||
    e2e_abort "$1: could not focus the box"
}
# A fresh copy of the program's folder for one case (after e2e_begin).
folder() { # NAME
  cp -r "$T/bin" "$T/$1"
  echo "$T/$1"
}

# A popup menu of the program (the tray's or the window's) shown over the others
# (override-redirect).
menu_window() {
  local w
  for w in $(top_windows); do
    viewable "$w" && override_redirect "$w" && xprop -id "$w" WM_CLASS | grep -q '"rivelo"' &&
      { echo "$w"; return 0; }
  done
  return 1
}
menu_open() { menu_window >/dev/null; }

# ---- The skin's layout

# area_centre KEY [LAYOUT] [SECTION]: "x y", the centre of area KEY in window coordinates, from
# the record "style,x,y,width,height,text,caption" of the layout file (skins/skin_main.ini,
# section BUTTONPOS, unless told).
area_centre() {
  local file=${2:-$T/bin/skins/skin_main.ini} section=${3:-BUTTONPOS}
  awk -v key="$1" -v section="$section" '
    { sub(/\r$/, "") }
    /^\[/ { in_section = ($0 == "[" section "]"); next }
    in_section && index($0, key "=") == 1 {
      split(substr($0, length(key) + 2), f, ",")
      printf "%d %d\n", f[2] + int(f[4] / 2), f[3] + int(f[5] / 2)
      found = 1
      exit
    }
    END { if (!found) exit 1 }' "$file"
}

# The window's top-left corner on the screen: "x y".
window_origin() {
  xdotool getwindowgeometry --shell "$1" | awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 }
    END { print x, y }'
}

# click_area WINDOW KEY [BUTTON] [LAYOUT]: moves the pointer to the centre of the area and clicks
# there (press and release on the same spot).
click_area() {
  local xy origin
  xy=$(area_centre "$2" "${4:-}") || e2e_abort "no area $2 in the layout"
  origin=$(window_origin "$1")
  set -- "${3:-1}" $xy $origin
  xdotool mousemove $(($2 + $4)) $(($3 + $5)) click "$1"
}

# ---- The simulated mouse

# The reports a send would write, as reports.log shows them: riveloctl's lines padded with zero
# bytes to the feature report length.
padded() {
  awk -v n="$E2E_FEATURE_LEN" '{ for (i = NF + 1; i <= n; ++i) $i = "00"; print }'
}

# profile_reports CONFIG: $T/profile1 .. $T/profile5, the reports a send of each profile of
# CONFIG writes, as reports.log shows them.
profile_reports() {
  local n
  for n in 1 2 3 4 5; do
    "$CTL" reports --config "$1" --profile "$n" | padded >"$T/profile$n"
  done
}

log_lines() { # FILE -> number of lines (0 when missing)
  if [ -f "$1" ]; then wc -l <"$1"; else echo 0; fi
}
log_has() { [ "$(log_lines "$1")" -ge "$2" ]; }

# mouse_do LINE DIR: a line for the simulated mouse's FIFO ("press 6", "release 6", "unplug",
# "plug"), the user's hand on the mouse.
mouse_do() {
  timeout "$E2E_WAIT" sh -c 'printf "%s\n" "$1" >"$2/control"' sh "$1" "$2" ||
    e2e_abort "could not write \"$1\" to $2/control"
}

# ---- A private session bus

# e2e_start_bus: a dbus-daemon of the test's own; $DBUS_SESSION_BUS_ADDRESS names it. Services
# in $T/services are started on demand (activation) with the test's environment (start the X
# server first, so they find it).
e2e_start_bus() {
  e2e_need dbus-daemon
  mkdir -p "$T/services"
  cat >"$T/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$T/runtime/bus</listen>
  <servicedir>$T/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  : >"$T/bus.address"
  # Set before the daemon starts, so the programs it starts find the bus too.
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$T/runtime/bus
  # What it starts runs in the locale of e2e_spawn's programs.
  LANG=$E2E_LANG LANGUAGE= LC_ALL= LC_MESSAGES= \
    dbus-daemon --config-file="$T/bus.conf" --nofork --print-address=3 3>"$T/bus.address" \
    >"$T/bus.out" 2>&1 &
  E2E_PIDS+=("$!")
  wait_for "$E2E_WAIT" "the session bus" grep -q . "$T/bus.address"
}

# e2e_start_notifications: the test's own notification service (RIVELO_NOTIFY_SERVER) on the
# private bus, every Notify call a line of $log ($T/notify.log); skips without the program.
e2e_start_notifications() {
  [ -x "${RIVELO_NOTIFY_SERVER:-}" ] || e2e_skip "no notification service program"
  log=$T/notify.log
  : >"$log"
  e2e_spawn notifyd "$RIVELO_NOTIFY_SERVER" "$log"
  wait_for "$E2E_WAIT" "the notification service" notifications_up
}
# notification_call METHOD [ARG...]: a call of the test's service (also a barrier: it answers in
# order).
notification_call() {
  timeout "$E2E_WAIT" gdbus call --session --dest org.freedesktop.Notifications \
    --object-path /org/freedesktop/Notifications --method "org.freedesktop.Notifications.$1" \
    "${@:2}" 2>/dev/null
}
notifications_up() { notification_call GetServerInformation >/dev/null; }

# The program's names on the bus.
readonly E2E_BUS_NAME=org.rivelo.Rivelo1
readonly E2E_BUS_PATH=/org/rivelo/Rivelo1

# bus_call METHOD ARGS...: a call of the program's interface; prints gdbus's answer (an error's
# name on stdout too, as "ERROR NAME").
bus_call() {
  local m=$1 out
  shift
  if out=$(timeout "$E2E_WAIT" gdbus call --session --dest "$E2E_BUS_NAME" \
    --object-path "$E2E_BUS_PATH" --method "$E2E_BUS_NAME.$m" "$@" 2>&1); then
    printf '%s\n' "$out"
  else
    printf 'ERROR %s\n' "$(printf '%s\n' "$out" | sed -n 's/.*GDBus\.Error:\([^:]*\):.*/\1/p')"
  fi
}

# bus_property NAME: a property's value as busctl prints it ("u 3", "b true").
bus_property() {
  busctl --user get-property "$E2E_BUS_NAME" "$E2E_BUS_PATH" "$E2E_BUS_NAME" "$1" 2>&1
}

# The name has an owner.
bus_owned() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$E2E_BUS_NAME" 2>/dev/null | grep -q true
}
bus_unowned() { ! bus_owned; }

# The id of the process that owns the name (when the bus started it, for instance).
bus_owner_pid() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID "$E2E_BUS_NAME" 2>/dev/null |
    sed -n 's/^(uint32 \([0-9]*\),)$/\1/p'
}

# said PATTERN [COUNT]: the program's stderr holds PATTERN (grep) at least COUNT times (default 1).
said() { [ "$(grep -c -- "$1" "$T/rivelo.err")" -ge "${2:-1}" ]; }

# cur_config CONFIG N: CONFIG names profile N as the one in use. A send writes config.ini after
# its last report, so a test that has seen the reports waits for this too.
cur_config() { [ "$("$CTL" ini get "$1" Init CurConfig 2>/dev/null)" = "$2" ]; }

# x11_client NAME [CLASS]: an X window titled NAME (xev), its WM_CLASS class set when given;
# prints its id.
x11_client() {
  e2e_spawn "$1" xev -name "$1"
  local id
  id=$(find_window --name "^$1\$")
  [ -n "$id" ] || e2e_abort "timed out waiting for: the window $1"
  [ -z "${2:-}" ] || xdotool set_window --class "$2" "$id"
  echo "$id"
}

# x11_focus ID: the window manager's part: the root window's _NET_ACTIVE_WINDOW names ID.
x11_focus() { xprop -root -f _NET_ACTIVE_WINDOW 32c -set _NET_ACTIVE_WINDOW "$1"; }

# ---- KWin (kwin_wayland --virtual) on the test's session bus

# e2e_start_kwin: KWin with a virtual output, its Wayland socket in WAYLAND_DISPLAY, the session
# said to be Plasma's on Wayland. Debian's kwin_wayland carries a file capability
# (cap_sys_resource) that a container's bounding set may lack, and then it does not start at all:
# a copy without it runs the same.
e2e_start_kwin() {
  e2e_need kwin_wayland gdbus
  cp "$(command -v kwin_wayland)" "$T/kwin_wayland"
  export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland
  e2e_spawn kwin env QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="kwin_scripting.debug=true" \
    "$T/kwin_wayland" --virtual --socket rivelo-kwin --width 1280 --height 800 --no-lockscreen
  wait_for 60 "KWin's socket" test -S "$XDG_RUNTIME_DIR/rivelo-kwin"
  wait_for 60 "KWin on the bus" kwin_scripting isScriptLoaded none
  export WAYLAND_DISPLAY=rivelo-kwin
}
kwin_scripting() { # METHOD [ARG...]: a call of KWin's scripting interface
  gdbus call --session --dest org.kde.KWin --object-path /Scripting \
    --method "org.kde.kwin.Scripting.$1" "${@:2}" 2>/dev/null
}
# kwin_run NAME JS: runs JS inside KWin once (what it prints lands in KWin's log, "js: ...").
# KWin may read the file after start() answered: the script stays loaded until the next of its
# name.
KWIN_RUNS=0
kwin_run() {
  KWIN_RUNS=$((KWIN_RUNS + 1))
  printf '"use strict";\n%s\n' "$2" >"$T/$1-$KWIN_RUNS.js"
  kwin_scripting unloadScript "$1" >/dev/null
  kwin_scripting loadScript "$T/$1-$KWIN_RUNS.js" "$1" >/dev/null
  kwin_scripting start >/dev/null
}
# kwin_each CLASS JS: runs JS inside KWin with w, each window of that class.
kwin_each() {
  kwin_run "each-$(echo "$1" | tr -c 'a-zA-Z0-9\n' -)" \
    "var all = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < all.length; ++i) { var w = all[i]; if (w.resourceClass == \"$1\") { $2 } }"
}
# kwin_activate CLASS: KWin gives the focus to the window of that class.
kwin_activate() {
  kwin_each "$1" 'w.minimized = false;
    if (workspace.windowList) { workspace.activeWindow = w; } else { workspace.activeClient = w; }'
}
kwin_minimise() { kwin_each "$1" 'w.minimized = true;'; }
# kwin_state CLASS: "active=… minimized=…" of the window of that class as KWin has it ("none"
# when there is no such window).
kwin_state() {
  local n
  n=$(grep -c 'rivelo-test:' "$T/kwin.err")
  kwin_run state "var all = workspace.windowList ? workspace.windowList() : workspace.clientList();
var found = all.filter(function (w) { return w.resourceClass == \"$1\"; });
print(\"rivelo-test: \" + (found.length ? \"active=\" + found[0].active + \" minimized=\" +
  found[0].minimized : \"none\"));"
  kwin_answered() { [ "$(grep -c 'rivelo-test:' "$T/kwin.err")" -gt "$1" ]; }
  wait_for "$E2E_WAIT" "KWin's answer" kwin_answered "$n"
  grep 'rivelo-test:' "$T/kwin.err" | tail -n 1 | sed 's/.*rivelo-test: //'
}

# ---- The desktop sessions' tests (kwin_session.sh, gnome_session.sh, plasma_session.sh)

# session_rules: the rules they switch by (the first that matches decides: a title with
# "Level 2" profile 4, the game's class 3, the editor's 2); cfg and sim set, per_send the lines of
# one send, $T/profileN the reports of profile N.
session_rules() {
  cfg=$T/bin/config.ini
  sim=$T/sim
  profile_reports "$cfg"
  per_send=$(wc -l <"$T/profile1")
  "$CTL" rule add --title "Level 2" 4 >/dev/null || e2e_fail "rule add --title"
  "$CTL" rule add --class org.rivelo.test.game 3 >/dev/null || e2e_fail "rule add --class game"
  "$CTL" rule add --class org.rivelo.test.editor 2 >/dev/null || e2e_fail "rule add --class editor"
}
# session_program SUFFIX [OPTION...]: the program on Qt's Wayland platform and the simulated
# mouse $T/sim, its log $T/riveloSUFFIX.err, its id $RIVELO_PID, once its bus name is owned.
session_program() {
  e2e_spawn "rivelo$1" env QT_QPA_PLATFORM=wayland "$T/bin/rivelo" "${@:2}" \
    --simulated-mouse="$T/sim"
  RIVELO_PID=$SPAWNED
  wait_for "$E2E_WAIT" "the bus name" bus_owned
}
# said_in LOG TEXT N: the program's log LOG holds TEXT at least N times.
said_in() { [ "$(grep -c -- "$2" "$1")" -ge "$3" ]; }

# ---- Host-played input reaching a native Wayland client (wlr_input.sh, kwin_input.sh)

# macro_value NAME STEP...: the value of one macro in Macro.dat, NAME (ASCII), played once, with
# the steps given as CODE:ACTION:DELAY (virtual-key code in hex, 1 press or 2 release, delay in
# ms), in the file format the program reads and writes.
macro_value() {
  local name=$1 value="" i code action delay
  shift
  for ((i = 0; i < 20; ++i)); do
    if [ "$i" -lt "${#name}" ]; then
      value+=$(printf '%03d000' "'${name:i:1}")
    else
      value+="000000"
    fi
  done
  value+=$(printf '000001000%03d' "$#")
  for step in "$@"; do
    IFS=: read -r code action delay <<<"$step"
    value+=$(printf '%03d%03d%03d%03d' $((16#$code)) "$action" $((delay % 256)) $((delay / 256)))
  done
  for ((i = $#; i < 255; ++i)); do
    value+="000000000000"
  done
  printf '%s' "$value"
}

# The macro the input tests play, and what a client logs of it (the key presses' keysyms and the
# pointer button, in order) on the US and the German layout: Z and Y (the German keyboard has
# them at each other's places), the keys of ;: /? and - (odiaeresis, ssharp and minus there),
# Shift+2, a left click, then A. The shortcut button is Ctrl+A.
INPUT_MACRO_STEPS=(5A:1:20 5A:2:20 59:1:20 59:2:20 BA:1:20 BA:2:20 BF:1:20 BF:2:20 BD:1:20
  BD:2:20 A0:1:20 32:1:20 32:2:20 A0:2:20 F0:1:20 F0:2:20 41:1:20 41:2:20)
declare -A INPUT_MACRO_SEEN=(
  [us]='z y semicolon slash minus Shift_L at button-272 a'
  [de]='z y odiaeresis ssharp minus Shift_L quotedbl button-272 a'
)
INPUT_SHORTCUT_SEEN='Control_L a'

# input_setup: config.ini's profile 1 with the macro on button 6, Ctrl+A on button 5 and, on
# button 4, a second macro that holds Shift down for a minute; Macro.dat holding both macros.
input_setup() {
  "$CTL" ini set "$T/bin/config.ini" Config1 K6 41 || e2e_abort "could not set K6"
  "$CTL" ini set "$T/bin/config.ini" Config1 K5 33 || e2e_abort "could not set K5"
  "$CTL" ini set "$T/bin/config.ini" Config1 K4 42 || e2e_abort "could not set K4"
  printf '[Macros]\r\nmacroNum=2\r\n0=%s\r\n1=%s\r\n' \
    "$(macro_value keys "${INPUT_MACRO_STEPS[@]}")" "$(macro_value held A0:1:60000 A0:2:0)" \
    >"$T/bin/Macro.dat"
  check "the test's macros as riveloctl reads them" "macroNum 2" \
    "$("$CTL" macros "$T/bin/Macro.dat" | head -n 1)"
}

# input_held_then_end LOG END...: plays the macro that holds Shift, waits for the client to get
# the press, then ends the program by END (a command); the client must get the release.
input_held_then_end() {
  local log=$1 mark
  shift
  mark=$(log_lines "$log")
  mouse_do "press 4" "$sim"
  mouse_do "release 4" "$sim"
  input_pressed() { [ "$(input_downs "$log" "$mark")" = Shift_L ]; }
  wait_for "$E2E_WAIT" "Shift held by the second macro" input_pressed
  "$@"
  input_released() { [ "$(input_ups "$log" "$mark")" -ge 1 ]; }
  wait_for "$E2E_WAIT" "Shift released when the program ended" input_released
}

# input_focused LOG: the client's last word on the keyboard focus is that it has it.
input_focused() { [ "$(grep '^keyboard ' "$1" | tail -n 1)" = "keyboard enter" ]; }

# input_downs LOG MARK: the presses logged after line MARK ("key NAME down", "button N down"),
# space-separated as in INPUT_MACRO_SEEN.
input_downs() {
  tail -n +"$(($2 + 1))" "$1" | awk '$3 == "down" {
    name = $2; if ($1 == "button") name = "button-" $2
    printf "%s%s", sep, name; sep = " " }'
}
# input_ups LOG MARK: how many releases were logged after line MARK.
input_ups() { tail -n +"$(($2 + 1))" "$1" | grep -c '^[a-z]* [^ ]* up'; }

# input_play LOG BUTTON WHAT WANT: presses BUTTON of the simulated mouse and checks that LOG gets
# the presses WANT in order, each released; then waits until the program (on the test's bus) says
# it plays nothing.
input_play() {
  local log=$1 button=$2 what=$3 want=$4 mark n
  mark=$(log_lines "$log")
  read -ra n <<<"$want"
  mouse_do "press $button" "$sim"
  mouse_do "release $button" "$sim"
  input_played() { [ "$(input_ups "$log" "$mark")" -ge "${#n[@]}" ]; }
  wait_for "$E2E_WAIT" "$what in the client" input_played
  check "$what" "$want" "$(input_downs "$log" "$mark")"
  # Played to its end (its last pause too): a press while it plays would be dropped.
  input_idle() { [ "$(bus_property MacroPlaying)" = "b false" ]; }
  wait_for "$E2E_WAIT" "the end of $what" input_idle
}
