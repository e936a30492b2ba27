#!/usr/bin/env bash
# The rules that follow the focused window, under load: the real program hidden in the tray on the
# simulated mouse under a private Xvfb and session bus, with 10, 100 and 1,000 rules in rules.ini
# (title rules that match none of the windows, so every rule is tried), while the focus moves
# among eight X windows 1,000 times a second for 5 s (bench/focus_flipper.cpp). Prints per count N:
#   focus_cpu_us_per_change_N   the program's CPU time (user + system) per focus change
#   focus_bus_longest_ms_N      the longest a property read over the bus waited during the load
#                               (one read every 20 ms): how long the window's thread was away
#   focus_bus_after_ms_N        from the end of the load to the program's next answer
# and the floor beside them: focus_cpu_us_idle_per_s, the program's CPU time per second over the
# same 5 s with no focus change.
# usage: bench/focus_rules.sh BIN_DIR [FLIPPER]
set -euo pipefail
bin=$(cd "$1" && pwd)
flipper=${2:-$bin/../bench/rivelo_focus_flipper}
for tool in Xvfb xprop dbus-daemon busctl; do
  command -v "$tool" >/dev/null || { echo "focus_rules: $tool is not installed" >&2; exit 0; }
done
[ -x "$flipper" ] || { echo "focus_rules: no $flipper" >&2; exit 0; }
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "${RIVELO_BENCH_KEEP:-}" ] && echo "kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE SESSION_MANAGER
export QT_QPA_PLATFORM=xcb

Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x800x24 3>"$work/display" >/dev/null 2>&1 &
pids+=("$!")
for _ in $(seq 200); do grep -q . "$work/display" && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
# The window manager's part: the root window names the active window (none yet).
xprop -root -f _NET_ACTIVE_WINDOW 32c -set _NET_ACTIVE_WINDOW 0
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path=$work/runtime/bus</listen>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
CONF
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/runtime/bus
dbus-daemon --config-file="$work/bus.conf" --nofork >/dev/null 2>&1 &
pids+=("$!")
for _ in $(seq 200); do [ -S "$work/runtime/bus" ] && break; sleep 0.05; done

now_ms() { date +%s%3N; }
read_level() {
  timeout 60 busctl --user get-property org.rivelo.Rivelo1 /org/rivelo/Rivelo1 org.rivelo.Rivelo1 \
    DpiLevel >/dev/null 2>&1
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
tick_us=$((1000000 / $(getconf CLK_TCK)))

# run N: one start of the program with N rules, one load.
run() {
  local n=$1 dir=$work/bin$1 i pid
  cp -r "$bin" "$dir"
  {
    printf '[Rules]\r\nCount=%d\r\nDefault=0\r\n' "$n"
    for ((i = 1; i <= n; ++i)); do
      printf '[Rule%d]\r\nMatch=title\r\nPattern="no window has this title %d"\r\nProfile=%d\r\n' \
        "$i" "$i" $((i % 5 + 1))
    done
  } >"$dir/rules.ini"
  "$dir/rivelo" --tray --simulated-mouse >/dev/null 2>"$work/rivelo$n.err" &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 600); do read_level && break; sleep 0.05; done
  sleep 1
  local idle0 idle1
  idle0=$(cpu_ticks "$pid")
  sleep 5
  idle1=$(cpu_ticks "$pid")
  [ "$n" = 10 ] && echo "focus_cpu_us_idle_per_s $(((idle1 - idle0) * tick_us / 5))"

  local before after changes longest=0 t0 t1 spent
  before=$(cpu_ticks "$pid")
  "$flipper" 8 1000 5 >"$work/changes" &
  local flip=$!
  while kill -0 "$flip" 2>/dev/null; do
    t0=$(now_ms)
    read_level
    t1=$(now_ms)
    spent=$((t1 - t0))
    ((spent > longest)) && longest=$spent
    sleep 0.02
  done
  wait "$flip"
  changes=$(cat "$work/changes")
  t0=$(now_ms)
  read_level
  t1=$(now_ms)
  after=$(cpu_ticks "$pid")
  echo "focus_cpu_us_per_change_$n $(((after - before) * tick_us / changes))"
  echo "focus_bus_longest_ms_$n $longest"
  echo "focus_bus_after_ms_$n $((t1 - t0))"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

for n in ${RIVELO_FOCUS_COUNTS:-10 100 1000}; do run "$n"; done
