#!/usr/bin/env bash
# Macro timing per input path: bench_macro_timing --session played into each path this machine can
# run, each in a session of its own: XTest under a private Xvfb, a wlroots compositor's virtual
# keyboard and pointer under sway's headless backend, KWin's fake input under kwin_wayland
# --virtual (the benchmark's own desktop entry asking KWin for it). Prints for each path P
# (xtest, wlr_virtual, kwin_fake_input) the figures of bench_macro_timing --session:
#   macro_timing_error_P_ms_max, _median   the playback's error, each event stamped once sent
#   send_P_us_median, _max                 how long the sink takes to send one event
#   sleep_floor_ms_max_P, _median_P        the floor measured in the same session
# A path whose compositor is missing or does not start is left out (said on stderr).
# usage: bench/input_paths.sh BIN_DIR [BENCH]
set -euo pipefail
bin=$(cd "$1" && pwd)
bench=${2:-$bin/../bench/bench_macro_timing}
[ -x "$bench" ] || { echo "input_paths: no $bench" >&2; exit 0; }
bench=$(readlink -f "$bench")
work=$(mktemp -d)
chmod 0711 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "${RIVELO_BENCH_KEEP:-}" ] && echo "kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE SESSION_MANAGER
unset DBUS_SESSION_BUS_ADDRESS
waitfor() { # TRIES COMMAND...: every 0.1 s
  local n=$1
  shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}
# Only the figures of the path the session really got (the name says which).
run() { # WANT
  "$bench" --session | grep -E "_$1[_ ]" || echo "input_paths: no $1 path here" >&2
}

# ---- XTest.
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x800x24 3>"$work/display" \
    >/dev/null 2>&1 &
  pids+=("$!")
  if waitfor 100 grep -q . "$work/display"; then
    DISPLAY=":$(head -n1 "$work/display")" XDG_SESSION_TYPE=x11 run xtest
  fi
fi

# ---- sway, headless (as nobody when root: it refuses to run as root).
if command -v sway >/dev/null; then
  swaydir=$work/sway
  mkdir -p "$swaydir"
  printf 'xwayland disable\noutput HEADLESS-1 resolution 1280x800\n' >"$swaydir/config"
  as_sway=()
  if [ "$(id -u)" = 0 ]; then
    chown -R 65534 "$swaydir"
    as_sway=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  chmod 0700 "$swaydir"
  XDG_RUNTIME_DIR=$swaydir WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${as_sway[@]}" sway -c "$swaydir/config" >"$work/sway.log" 2>&1 &
  pids+=("$!")
  if waitfor 100 compgen -G "$swaydir/wayland-*[0-9]" >/dev/null; then
    WAYLAND_DISPLAY=$(compgen -G "$swaydir/wayland-*[0-9]" | head -n 1) \
      XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway run wlr_virtual
  else
    echo "input_paths: sway did not start" >&2
  fi
fi

# ---- KWin with a virtual output, on a bus of its own; the benchmark's desktop entry asks it for
# fake input.
if command -v kwin_wayland >/dev/null && command -v dbus-daemon >/dev/null; then
  mkdir -p "$work/share/applications"
  printf '[Desktop Entry]\nType=Application\nName=bench\nExec=%s\nX-KDE-Wayland-Interfaces=%s\n' \
    "$bench" org_kde_kwin_fake_input >"$work/share/applications/bench.desktop"
  dbus-daemon --session --nofork --address="unix:path=$work/bus" >/dev/null 2>&1 &
  pids+=("$!")
  waitfor 100 test -S "$work/bus"
  # A copy without the file capability a container may not grant (see tests/e2e/lib.sh).
  cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
  DBUS_SESSION_BUS_ADDRESS=unix:path=$work/bus XDG_DATA_DIRS=$work/share:/usr/share \
    QT_QPA_PLATFORM=offscreen "$work/kwin_wayland" --virtual --socket bench-kwin --width 1280 \
    --height 800 --no-lockscreen >"$work/kwin.log" 2>&1 &
  pids+=("$!")
  if waitfor 300 test -S "$XDG_RUNTIME_DIR/bench-kwin"; then
    sleep 1
    DBUS_SESSION_BUS_ADDRESS=unix:path=$work/bus WAYLAND_DISPLAY=bench-kwin \
      XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE run kwin_fake_input
  else
    echo "input_paths: KWin did not start" >&2
  fi
fi
