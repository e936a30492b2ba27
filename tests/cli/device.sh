#!/usr/bin/env bash
# riveloctl reports, send and devices: exact output formats, exit codes, and the nine reports of a
# factory-profile send in the simulated mouse's reports.log.
set -u
ctl=$1
bin=$3
# Messages in Chinese under a zh locale.
export LANG=zh_CN.UTF-8 LC_ALL= LC_MESSAGES= LANGUAGE=
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { # name expected actual
  if [ "$2" != "$3" ]; then
    echo "FAIL $1"; echo " expected: $(printf %q "$2")"; echo " actual:   $(printf %q "$3")"; fail=1
  fi
}

factory='07 10 01 01
07 10 02 02
07 10 03 03
07 10 05 05
07 10 04 04
07 10 09 09
07 10 06 1F
07 11 00 00
07 09 00 90'
padded=$(printf '%s\n' "$factory" | sed 's/$/ 00 00 00 00 00/')

cp "$bin/config.ini" "$work/config.ini"
before=$(cat "$work/config.ini")

# reports: the factory profile 1, by "CurConfig" and by --profile; no file is written.
check "reports" "$factory" "$("$ctl" reports --config "$work/config.ini")"
check "reports profile 1" "$factory" "$("$ctl" reports --config="$work/config.ini" --profile 1)"
check "reports writes nothing" "$before" "$(cat "$work/config.ini")"

# A file that cannot give the profile as it stands is refused, never sent as zeros.
mkfifo "$work/fifo.ini"
sed 's/^CurConfig=.*/CurConfig=999\r/' "$work/config.ini" >"$work/bad-cur.ini"
printf '[Init]\r\nCurConfig=2\r\n' >"$work/no-section.ini"
for f in fifo.ini bad-cur.ini no-section.ini none.ini; do
  out=$(timeout 10 "$ctl" reports --config "$work/$f" 2>"$work/err"); rc=$?
  check "reports $f exit" 1 $rc
  check "reports $f out" "" "$out"
  grep -qF "$work/$f" "$work/err" || { echo "FAIL reports $f message"; fail=1; }
  timeout 10 "$ctl" send --config "$work/$f" --simulated-mouse="$work/refused" 2>/dev/null
  check "send $f exit" 1 $?
done
check "refused sends reach no mouse" "" "$(cat "$work/refused/reports.log" 2>/dev/null)"
# With the profile named, a bad CurConfig does not matter.
check "reports bad CurConfig, profile 1" "$factory" \
  "$("$ctl" reports --config "$work/bad-cur.ini" --profile 1)"

# Code 19 is sent as 12 and the message goes to stderr.
printf '[Config3]\r\nK1=1\r\nK2=19\r\nK3=3\r\nK4=5\r\nK5=4\r\nK6=13\r\nK7=31\r\nDPI_LEVEL=2\r\nWHEEL_STATUS=1\r\nDPI_SET3=4\r\nLED_STATUS=3\r\nDPI_SPEED=9\r\n' >"$work/c19.ini"
check "reports code 19" '07 10 01 01
07 10 02 08
07 10 03 03
07 10 05 05
07 10 04 04
07 10 09 09
07 10 06 1F
07 11 01 00
07 09 02 C3' "$("$ctl" reports --config "$work/c19.ini" --profile 3 2>"$work/err")"
check "reports code 19 message" "取色键无效,请设置为其他键" "$(cat "$work/err")"
check "reports code 19 unchanged file" "19" "$("$ctl" ini get "$work/c19.ini" Config3 K2)"

# A value the mouse does not define: the reports carry the profile's factory value (profile 2's
# lighting mode 1, as stored in the shipped file), the message names the file, the profile and the
# key, the exit status is 1 and the file stays as it is; send refuses it.
awk '/^\[/ { s = $0 } s ~ /^\[Config2\]/ && /^LED_STATUS=/ { print "LED_STATUS=77\r"; next } { print }' \
  "$work/config.ini" >"$work/led.ini"
led_before=$(cat "$work/led.ini")
out=$("$ctl" reports --config "$work/led.ini" --profile 2 2>"$work/err"); rc=$?
check "reports out of range exit" 1 $rc
check "reports out of range" "$("$ctl" reports --config "$work/config.ini" --profile 2)" "$out"
check "reports out of range message" \
  "riveloctl: $work/led.ini, profile 2 ([Config2]): out of range: LED_STATUS=77; replaced by the factory values of profile 2: LED_STATUS=1" \
  "$(cat "$work/err")"
check "reports out of range unchanged file" "$led_before" "$(cat "$work/led.ini")"
timeout 10 "$ctl" send --config "$work/led.ini" --profile 2 --simulated-mouse="$work/led" 2>/dev/null
check "send out of range exit" 1 $?
check "send out of range reaches no mouse" "" "$(cat "$work/led/reports.log" 2>/dev/null)"

"$ctl" reports --config "$work/none.ini" 2>/dev/null; check "reports missing file" 1 $?
"$ctl" reports --profile x 2>/dev/null; check "reports bad profile" 2 $?
"$ctl" reports --bogus 2>/dev/null; check "reports bad option" 2 $?

# send on the simulated mouse: the nine reports, printed and logged padded to the feature length;
# config.ini is written as the send writes it.
out=$("$ctl" send --config "$work/config.ini" --simulated-mouse="$work/sim"); rc=$?
check "send exit" 0 $rc
check "send prints" "$factory" "$out"
check "send reports.log" "$padded" "$(cat "$work/sim/reports.log")"
check "send CurConfig" "1" "$("$ctl" ini get "$work/config.ini" Init CurConfig)"
check "send Config6" "6" "$("$ctl" ini get "$work/config.ini" Config6 K7)"
"$ctl" send --config "$work/config.ini" --profile 2 --simulated-mouse="$work/sim" >/dev/null
check "send profile 2 CurConfig" "2" "$("$ctl" ini get "$work/config.ini" Init CurConfig)"
check "reports.log appends" 18 "$(wc -l <"$work/sim/reports.log" | tr -d ' ')"
"$ctl" send --config "$work/config.ini" --simulated-mouse >/dev/null; check "send no dir" 0 $?
"$ctl" send --config "$work/config.ini" --profile 6 --simulated-mouse 2>/dev/null
check "send profile out of range" 2 $?

# Without a mouse (no HID device is visible here, or none is the mouse).
if ! "$ctl" devices >/dev/null 2>&1; then
  "$ctl" send --config "$work/config.ini" >"$work/out" 2>"$work/err"; rc=$?
  check "send without mouse exit" 1 $rc
  check "send without mouse message" "请插入【Brenic】USB鼠标" "$(cat "$work/err")"
  check "send without mouse prints nothing" "" "$(cat "$work/out")"
fi

# devices on the simulated mouse: both channels marked.
devs=$("$ctl" devices --simulated-mouse); rc=$?
check "devices exit" 0 $rc
check "devices read" 1 "$(grep -c 'ff00:0001      9        0  read channel$' <<<"$devs")"
check "devices write" 1 "$(grep -c 'ff01:0001      0        9  write channel$' <<<"$devs")"
check "devices summary" "mouse: sim:/dev/hidraw-rivelo, both channels open" "$(tail -n1 <<<"$devs")"

exit $fail
