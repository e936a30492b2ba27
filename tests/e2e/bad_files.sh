#!/usr/bin/env bash
# Broken and hostile config.ini and Macro.dat on the real program under a private X server. For
# each case the program must show its window, send the mouse profile 1 as the user made it (or its
# factory values: never a blank profile, never a value the mouse does not define), say what was
# wrong (a message box for a Macro.dat that cannot be read, the status line and stderr otherwise,
# naming the file), end on SIGTERM, and leave the user's file as it was: not a byte written, a
# pipe or a folder still a pipe or a folder.
# Usage: bad_files.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_need xprop
e2e_start_x

# What the mouse must get in every case: profile 1 of the shipped config.ini, which is also the
# built-in factory profile 1.
profile1=$("$CTL" reports --config "$T/bin/config.ini" --profile 1 | padded)
[ "$(printf '%s\n' "$profile1" | wc -l)" = 9 ] || e2e_abort "no reports for profile 1"

# The user running the program: this one, or "nobody" where the test runs as root (root reads a
# file of mode 000; the case of an unreadable file needs a user who cannot).
as_user=()
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null 2>&1 && id nobody >/dev/null 2>&1; then
  as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
fi

# spoil FILE HOW: makes the file what the case needs.
spoil() {
  local f=$1
  case $2 in
  curconfig=*) sed -i "s/^CurConfig=[0-9-]*/CurConfig=${2#curconfig=}/" "$f" ;;
  no-curconfig) sed -i '/^CurConfig=/d' "$f" ;;
  empty) : >"$f" ;;
  nul) perl -pi -e 's/^CurConfig=/\0\0\0CurConfig=/' "$f" ;;
  value=*) # value=KEY=TEXT: the key of profile 1 (the first section that has it)
    local kv=${2#value=}
    sed -i "0,/^${kv%%=*}=[^\r]*/s//${kv}/" "$f" ;;
  fifo) rm "$f" && mkfifo "$f" ;;
  folder) rm "$f" && mkdir "$f" ;;
  devzero) rm "$f" && ln -s /dev/zero "$f" ;;
  random) head -c 10485760 /dev/urandom >"$f" ;;
  mode000) chmod 000 "$f" ;;
  macronum=*) sed -i "s/^macroNum=[0-9]*/macroNum=${2#macronum=}/" "$f" ;;
  macronum-utf8) sed -i "s/^macroNum=[0-9]*/macroNum=$(printf '\303\050')5/" "$f" ;;
  *) e2e_abort "no such spoiling: $2" ;;
  esac
}

# kind_of FILE: what is at the path now.
kind_of() {
  if [ -L "$1" ]; then echo "link to $(readlink "$1")"
  elif [ -p "$1" ]; then echo fifo
  elif [ -d "$1" ]; then echo folder
  elif [ -f "$1" ]; then echo "file $(stat -c %a "$1") $(sha256sum <"$1" | cut -c1-16)"
  else echo missing
  fi
}

# run_case NAME FILE HOW BOX: FILE is config.ini or Macro.dat; BOX is "box" when a message box
# must come first.
run_case() {
  local name=$1 file=$2 how=$3 box=$4 dir sim before pid win
  dir=$(folder "$name")
  sim=$T/sim-$name
  spoil "$dir/$file" "$how"
  before=$(kind_of "$dir/$file")
  local runner=()
  if [ "$how" = mode000 ]; then
    if [ "$(id -u)" = 0 ] && [ ${#as_user[@]} = 0 ]; then
      e2e_say "SKIP $name: running as root without setpriv"
      return
    fi
    runner=("${as_user[@]}")
    if [ ${#runner[@]} -gt 0 ]; then
      chmod 0755 "$T"
      mkdir -p "$sim" "$dir/home"
      chown -R "nobody:$(id -g nobody)" "$dir" "$sim"
      chown root "$dir/$file"
    fi
  fi
  e2e_spawn "$name" env HOME="$dir/home" XDG_RUNTIME_DIR= "${runner[@]}" "$dir/rivelo" \
    --simulated-mouse="$sim"
  pid=$SPAWNED
  [ "$box" = box ] && close_box "$name"
  win=$(main_window)
  if [ -z "$win" ]; then
    e2e_fail "$name: the main window was not mapped"
    kill -KILL "$pid"
    return
  fi
  wait_for "$E2E_WAIT" "$name: the start-up reports" log_has "$sim/reports.log" 9
  check "$name: the reports the mouse got" "$profile1" "$(head -n 9 "$sim/reports.log")"
  grep -qF "$dir/$file" "$T/$name.err" || e2e_fail "$name: stderr names no $dir/$file"
  [ -n "${RIVELO_E2E_SHOTS:-}" ] && import -window "$win" "$RIVELO_E2E_SHOTS/bad-$name.png"
  kill -TERM "$pid"
  wait_exit "$pid" "$name: the program after TERM"
  check "$name: exit status after TERM" 0 "$RC"
  check "$name: $file afterwards" "$before" "$(kind_of "$dir/$file")"
  check "$name: files beside it" "" "$(cd "$dir" && ls -d "$file".unreadable-* 2>/dev/null)"
  # The window screenshot goes with the test's folder when it fails.
  running "$pid" && e2e_fail "$name: still running"
  # Between two windows: the next case's window must be the one found.
  wait_for "$E2E_WAIT" "$name: the window gone" unmapped "$win"
}

e2e_watch_screen

for c in curconfig=0 curconfig=6 curconfig=999 curconfig=-2147483649 \
  curconfig=99999999999999999999 no-curconfig empty nul fifo folder devzero random mode000 \
  value=WHEEL_STATUS=9 value=K2=4294967297 value=DPI_SET1=-5; do
  run_case "config-${c//=/}" config.ini "$c" none
done
for c in fifo folder devzero random mode000; do
  run_case "macro-$c" Macro.dat "$c" box
done
for c in macronum=999 macronum-utf8; do
  run_case "macro-${c//=/}" Macro.dat "$c" none
done

e2e_end
