#!/usr/bin/env bash
# riveloctl ini and macros: exact output formats and exit codes.
set -u
ctl=$1
bin=$3
# Messages in Chinese under a zh locale (English outside; checked at the end).
export LANG=zh_CN.UTF-8 LC_ALL= LC_MESSAGES= LANGUAGE=
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { # name expected actual
  if [ "$2" != "$3" ]; then
    echo "FAIL $1"; echo " expected: $(printf %q "$2")"; echo " actual:   $(printf %q "$3")"; fail=1
  fi
}

printf '[Config1]\r\nK1 = 12345 \r\nName="宏定义"\r\n' >"$work/c.ini"
check "get" "12345" "$("$ctl" ini get "$work/c.ini" config1 k1)"
check "get limit" "1234" "$("$ctl" ini get "$work/c.ini" Config1 K1 --limit 4)"
check "get utf8 limit" "宏定" "$("$ctl" ini get "$work/c.ini" Config1 Name --limit 2)"
check "get missing key" "" "$("$ctl" ini get "$work/c.ini" Config1 nope)"
check "get missing file" "" "$("$ctl" ini get "$work/none.ini" Config1 K1)"
"$ctl" ini get "$work/none.ini" A B; check "get missing exit" 0 $?

"$ctl" ini set "$work/c.ini" Config1 K1 7; check "set exit" 0 $?
check "set keeps lines" "$(printf '[Config1]\r\nK1=7\r\nName="宏定义"\r\n')" "$(cat "$work/c.ini")"
"$ctl" ini set "$work/no/such/dir.ini" A B C 2>"$work/err"; check "set failure exit" 1 $?
[ -s "$work/err" ] || { echo "FAIL set failure message"; fail=1; }

"$ctl" ini 2>/dev/null; check "wrong call exit" 2 $?
"$ctl" bogus 2>/dev/null; check "unknown command exit" 2 $?
"$ctl" ini get "$work/c.ini" A B --limit x 2>/dev/null; check "bad limit exit" 2 $?
"$ctl" --help | grep -q "macros \[FILE\]" || { echo "FAIL help"; fail=1; }

out=$("$ctl" macros "$work/none.dat" 2>"$work/err"); rc=$?
check "macros missing out" "macroNum 0" "$out"
check "macros missing err" "$(printf '找不到配置文件\n%s' "$work/none.dat")" "$(cat "$work/err")"
check "macros missing exit" 1 $rc

# Files that are no macro files end at once with a message naming them, never hang.
mkfifo "$work/fifo.dat"
ln -s /dev/zero "$work/zero.dat"
mkdir "$work/folder.dat"
for f in fifo.dat zero.dat folder.dat; do
  out=$(timeout 10 "$ctl" macros "$work/$f" 2>"$work/err"); rc=$?
  check "macros $f exit" 1 $rc
  check "macros $f out" "macroNum 0" "$out"
  grep -qF "无法读取文件 $work/$f：" "$work/err" || { echo "FAIL macros $f message"; fail=1; }
done

# The shipped table, as the step list shows it.
out=$("$ctl" macros "$bin/Macro.dat")
check "macros head" "$(printf 'macroNum 5\nmacro 0 连点左键\nrepeat 1 10\nsteps 2\n[↓]Left_Key\n    40ms\n[↑]Left_Key\nmacro 1 复制粘贴')" "$(echo "$out" | head -8)"
out=$(cd "$bin" && ./riveloctl macros 2>&1 | head -1)
check "macros default file" "macroNum 5" "$out"

# A file that cannot be read is no missing key: said, exit 1.
mkfifo "$work/fifo.ini"
mkdir "$work/dir.ini"
head -c 2000000 /dev/zero >"$work/huge.ini"
for f in fifo.ini dir.ini huge.ini; do
  out=$(timeout 10 "$ctl" ini get "$work/$f" A B 2>"$work/err")
  check "get $f exit" "1 " "$? $out"
  [ -s "$work/err" ] || { echo "FAIL get $f message"; fail=1; }
done

# Outside a zh locale the command line speaks English.
check "macros missing err, English" "$(printf 'Configuration file not found\n%s' "$work/none.dat")" \
  "$(LANG=C "$ctl" macros "$work/none.dat" 2>&1 >/dev/null)"

[ $fail = 0 ] && echo "cli ini/macros: all passed"
exit $fail
