#!/usr/bin/env bash
# riveloctl paths, and the files a first use makes: portable beside the program in the build tree;
# installed in a prefix of its own, where each user's files are made in that user's folders.
set -u
ctl=$1
bin=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { # name expected actual
  if [ "$2" != "$3" ]; then
    echo "FAIL $1"; echo " expected: $(printf %q "$2")"; echo " actual:   $(printf %q "$3")"; fail=1
  fi
}
has() { # name text output
  case "$3" in *"$2"*) ;; *) echo "FAIL $1: no '$2' in:"; echo "$3"; fail=1 ;; esac
}
mode() { stat -c %a "$1"; }

# The build tree: everything beside the program.
out=$("$ctl" paths); check "portable exit" 0 $?
has "portable mode" "mode: portable" "$out"
has "portable config" "config: $bin/config.ini" "$out"
has "portable skins" "skins: $bin/skins" "$out"

# An installed copy: <prefix>/bin/riveloctl with the factory files in <prefix>/share/rivelo.
prefix=$work/usr
mkdir -p "$prefix/bin" "$prefix/share/rivelo/skins" "$work/ann" "$work/bob"
cp "$ctl" "$prefix/bin/riveloctl"
cp "$bin/config.ini" "$prefix/share/rivelo/config.ini"
cp "$bin/skins/defMacro.dat" "$prefix/share/rivelo/Macro.dat"
cp "$bin/skins/defMacro.dat" "$prefix/share/rivelo/skins/defMacro.dat"
ictl=$prefix/bin/riveloctl
as_ann() { env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/ann" "$@"; }

out=$(as_ann "$ictl" paths); check "installed exit" 0 $?
has "installed mode" "mode: installed" "$out"
has "installed config" "config: $work/ann/.config/rivelo/config.ini" "$out"
has "installed macros" "macros: $work/ann/.config/rivelo/Macro.dat" "$out"
has "shared skins" "skins: $prefix/share/rivelo/skins" "$out"
has "why" "holds no config.ini: installed" "$out"
has "not yet" "config.ini: not there yet" "$out"
[ -e "$work/ann/.config" ] && { echo "FAIL paths made files"; fail=1; }

# A first use makes the user's files, private to the user, from the factory copies.
as_ann "$ictl" macros >/dev/null; check "first use exit" 0 $?
check "folder mode" 700 "$(mode "$work/ann/.config/rivelo")"
check "config mode" 600 "$(mode "$work/ann/.config/rivelo/config.ini")"
cmp -s "$bin/config.ini" "$work/ann/.config/rivelo/config.ini" || { echo "FAIL config copy"; fail=1; }
cmp -s "$bin/skins/defMacro.dat" "$work/ann/.config/rivelo/Macro.dat" || { echo "FAIL macro copy"; fail=1; }
out=$(as_ann "$ictl" paths)
has "own files" "config.ini: the user's own" "$out"

# The user's files are never replaced; an edit survives the next use.
as_ann "$ictl" ini set "$work/ann/.config/rivelo/config.ini" Init CurConfig 3
as_ann "$ictl" reports >/dev/null
check "edit kept" 3 "$("$ctl" ini get "$work/ann/.config/rivelo/config.ini" Init CurConfig)"

# Another user, and the XDG folders.
env HOME="$work/bob" XDG_CONFIG_HOME="$work/bob/cfg" XDG_DATA_HOME="$work/bob/data" \
  "$ictl" reports >/dev/null; check "bob exit" 0 $?
[ -f "$work/bob/cfg/rivelo/config.ini" ] || { echo "FAIL bob's config"; fail=1; }
check "ann untouched" 3 "$("$ctl" ini get "$work/ann/.config/rivelo/config.ini" Init CurConfig)"
mkdir -p "$work/bob/data/rivelo/skins"
out=$(env HOME="$work/bob" XDG_CONFIG_HOME="$work/bob/cfg" XDG_DATA_HOME="$work/bob/data" "$ictl" paths)
has "user skins" "skins: $work/bob/data/rivelo/skins" "$out"

# No factory files: said, and nothing made.
rm "$prefix/share/rivelo/config.ini"
out=$(env -u XDG_CONFIG_HOME HOME="$work/cid" "$ictl" paths); check "no factory exit" 1 $?
has "no factory" "error: no config.ini in $work/cid/.config/rivelo and no factory copy" "$out"
[ ! -e "$work/cid/.config/rivelo" ] || { echo "FAIL no factory: made the folder"; fail=1; }

"$ctl" paths extra 2>/dev/null; check "wrong call exit" 2 $?
exit $fail
