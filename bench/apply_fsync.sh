#!/usr/bin/env bash
# Synced writes of one full send (what Apply does): `riveloctl send` of the shipped profile on the
# simulated mouse under strace. Prints "figure value" lines: the fsync and fdatasync calls of the
# send, and the floor, those of one atomic replacement of config.ini (`riveloctl ini set` of one
# key), so the send's figure reads as a number of replacements.
# usage: bench/apply_fsync.sh BIN_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
command -v strace >/dev/null || { echo "apply_fsync: strace is not installed" >&2; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
cp "$bin/config.ini" "$work/config.ini"

# The fsync and fdatasync calls of one command.
fsyncs() {
  strace -f -qq -c -e trace=fsync,fdatasync -o "$work/strace" "$@" >/dev/null
  awk '$NF == "fsync" || $NF == "fdatasync" { n += $4 } END { print n + 0 }' "$work/strace"
}

echo "apply_fsyncs_per_send $(fsyncs "$bin/riveloctl" send --config "$work/config.ini" --simulated-mouse)"
echo "apply_fsyncs_one_replace $(fsyncs "$bin/riveloctl" ini set "$work/config.ini" Init CurConfig 1)"
