#!/usr/bin/env bash
# Checks the two Debian packages: the desktop entry and AppStream file validate, lintian finds no
# error in either, the focus reporters (KWin script, both builds of the GNOME Shell extension) are
# in place, and rivelo installs into a fresh Debian root without the uinput rule: its mouse rule is
# where udev reads it, a new user runs `rivelo --version`, `riveloctl paths` and
# `riveloctl devices`, a first start of the window (on the simulated mouse, shown on a private
# Xvfb, the session taken for a Wayland one so that uinput would be the fallback) makes the user's
# files from the factory copies and plays a shortcut key, and none of these programs ever opens
# /dev/uinput (strace). Then rivelo-uinput installs the rule, and udev gives a made-up /dev/uinput
# to the user at the seat.
#
#   tests/package/check.sh build/rivelo_<version>_amd64.deb build/rivelo-uinput_<version>_all.deb
#
# The package is checked for the Debian release this runs on (where it was built: its dependencies
# are that release's), with that release's validators and lintian, and installed into a fresh root
# of that release, made by mmdebstrap from Debian's mirror with the package's dependencies (and
# udev, to test the rules with) already in it, and kept as a tarball in build/package-root/ (named
# after the release and the list of dependencies), so later runs unpack it instead of downloading. A screenshot of the window is
# left in build/package-root/window.png.
set -euo pipefail
# Making a root, chroot and mounts need root.
if [ "$(id -u)" != 0 ]; then exec sudo "$0" "$@"; fi
[ $# = 2 ] || { echo "usage: $0 RIVELO_DEB RIVELO_UINPUT_DEB" >&2; exit 2; }
deb=$(realpath "$1")
uinput_deb=$(realpath "$2")
cd "$(dirname "$0")/../.."
cache=$PWD/build/package-root
mkdir -p "$cache"
work=$(mktemp -d)
root=$work/root
xpid=""
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  for m in "$root/proc" "$root/dev"; do
    if mountpoint -q "$m" 2>/dev/null; then umount -l "$m"; fi
  done
  # --one-file-system: whatever is still mounted below the root is never descended into.
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
fail() {
  echo "package: FAIL: $*" >&2
  exit 1
}
step() { printf 'package: %s\n' "$*"; }
now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$release" ] || fail "no release codename in /etc/os-release"
step "for Debian $release: Depends: $(dpkg-deb -f "$deb" Depends)"

# --- Two packages: the uinput rule in rivelo-uinput alone, suggested by rivelo, its description
# saying plainly what it allows.
[ "$(dpkg-deb -f "$deb" Package)" = rivelo ] || fail "$deb is not rivelo"
[ "$(dpkg-deb -f "$uinput_deb" Package)" = rivelo-uinput ] || fail "$uinput_deb is not rivelo-uinput"
[ "$(dpkg-deb -f "$uinput_deb" Architecture)" = all ] || fail "rivelo-uinput is not Architecture: all"
dpkg-deb -f "$deb" Suggests | tr ',' '\n' | sed 's/ //g' | grep -qx rivelo-uinput ||
  fail "rivelo does not suggest rivelo-uinput"
! dpkg-deb -c "$deb" | grep -q 'uinput' || fail "rivelo holds a uinput file"
[ "$(dpkg-deb -c "$uinput_deb" | awk '{print $6}' | grep -v '/$' | sort | paste -sd' ')" = \
  "./usr/lib/udev/rules.d/71-rivelo-uinput.rules ./usr/share/doc/rivelo-uinput/changelog.gz ./usr/share/doc/rivelo-uinput/copyright" ] ||
  fail "rivelo-uinput holds: $(dpkg-deb -c "$uinput_deb" | awk '{print $6}' | paste -sd' ')"
dpkg-deb -f "$uinput_deb" Description | grep -q 'any program' ||
  fail "rivelo-uinput's description does not say what the rule allows"
step "two packages: rivelo (suggests rivelo-uinput, no uinput rule) and rivelo-uinput (the rule alone)"

# --- The faces the window paints with: the Song face (Chinese) and the Latin sans (English).
for font in fonts-arphic-uming fonts-dejavu-core; do
  dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/ //g' | grep -qx "$font" ||
    fail "the package does not depend on $font"
done
step "depends on both faces the window paints with"

# --- The files the desktop reads, as installed.
dpkg-deb -x "$deb" "$work/files"
usr=$work/files/usr
app_id=org.rivelo.Rivelo
bus_name=${app_id}1
desktop_entry=$usr/share/applications/$app_id.desktop
desktop-file-validate "$desktop_entry" || fail "desktop-file-validate"
grep -qx 'Actions=show;quit;' "$desktop_entry" || fail "the desktop entry's actions"
# KWin's fake input for the program: asked for in the entry, whose Exec names the installed path.
grep -qx 'X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input' "$desktop_entry" &&
  [ "$(grep -m1 '^Exec=' "$desktop_entry")" = Exec=/usr/bin/rivelo ] ||
  fail "the desktop entry does not ask KWin for fake input for /usr/bin/rivelo"
# English, with the Chinese of a zh_CN desktop.
for line in 'Name=Rivelo' 'Name[zh_CN]=Brenic宏编程游戏鼠' 'Name=Show window' 'Name[zh_CN]=显示界面' \
  'Name=Exit driver' 'Name[zh_CN]=退出驱动'; do
  grep -qxF "$line" "$desktop_entry" || fail "the desktop entry's $line"
done
appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "appstreamcli validate"
grep -q '<project_license>GPL-3.0-or-later</project_license>' \
  "$usr/share/metainfo/$app_id.metainfo.xml" || fail "AppStream project_license"
grep -q '<summary xml:lang="zh_CN">' "$usr/share/metainfo/$app_id.metainfo.xml" &&
  grep -q '<p xml:lang="zh_CN">' "$usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "AppStream's zh_CN texts"
# Both skin sets: the Chinese one in skins/, the English one in skins/en/.
for f in skin_main.ini skin_advance.ini skin_color.ini LBWarning.ini main_normal.jpg; do
  [ -f "$usr/share/rivelo/skins/$f" ] && [ -f "$usr/share/rivelo/skins/en/$f" ] ||
    fail "the skin sets' $f"
done
grep -qx 'License: GPL-3.0+' "$usr/share/doc/rivelo/copyright" || fail "the copyright file's licence"
step "desktop entry (with its actions), AppStream file (English and zh_CN), licence, both skin sets"

# --- On the session bus: the activation file, the user unit, the introspection file.
service=$usr/share/dbus-1/services/$bus_name.service
grep -qx "Name=$bus_name" "$service" && grep -qx 'Exec=/usr/bin/rivelo --tray' "$service" ||
  fail "the D-Bus service file"
grep -q "<interface name=\"$bus_name\">" "$usr/share/dbus-1/interfaces/$bus_name.xml" ||
  fail "the introspection file"
unit=$usr/lib/systemd/user/rivelo.service
grep -qx 'Type=dbus' "$unit" && grep -qx "BusName=$bus_name" "$unit" || fail "the user unit"
if command -v systemd-analyze >/dev/null 2>&1; then
  # Verified with the programs where the package was unpacked.
  mkdir -p "$work/unit" "$work/unit-runtime"
  chmod 0700 "$work/unit-runtime"
  sed "s|=/usr/bin/|=$usr/bin/|" "$unit" >"$work/unit/rivelo.service"
  XDG_RUNTIME_DIR=$work/unit-runtime systemd-analyze --user verify --man=no \
    "$work/unit/rivelo.service" || fail "systemd-analyze --user verify"
fi
step "D-Bus service file, user unit and introspection file installed and valid"

# --- The focus reporters: the KWin script the program loads from share/rivelo, and the GNOME Shell
# extension's two builds (43 and 44; 45 and later, an ES module) where the Shell finds the system's
# own, each in the folder of its UUID, all calling the program's bus name.
kwin_script=$usr/share/rivelo/focus/kwin/rivelo-focus.js
grep -q "\"$bus_name\"" "$kwin_script" || fail "the KWin script"
if command -v node >/dev/null 2>&1; then
  node --check "$kwin_script" || fail "the KWin script does not parse"
fi
for build in 'rivelo-focus@rivelo.org 43 44' 'rivelo-focus-45@rivelo.org 45 50'; do
  read -r uuid first last <<<"$build"
  extension=$usr/share/gnome-shell/extensions/$uuid
  [ "$(ls "$extension")" = "$(printf 'extension.js\nmetadata.json')" ] ||
    fail "the extension $uuid holds: $(ls "$extension" | paste -sd' ')"
  grep -q "'$bus_name'" "$extension/extension.js" || fail "the GNOME Shell extension $uuid"
  grep -q "\"uuid\": \"$uuid\"" "$extension/metadata.json" || fail "the metadata of $uuid"
  versions=$(seq "$first" "$last" | sed 's/.*/"&"/' | paste -sd, | sed 's/,/, /g')
  grep -qF "\"shell-version\": [$versions]" "$extension/metadata.json" ||
    fail "the metadata of $uuid does not name GNOME Shell $first to $last"
  if [ "$first" -ge 45 ]; then
    grep -q "^export default class .* extends Extension" "$extension/extension.js" ||
      fail "the extension $uuid is no ES module"
  else
    grep -q "^function init()" "$extension/extension.js" || fail "the extension $uuid has no init()"
  fi
  if command -v node >/dev/null 2>&1; then
    # Parsed as the Shell reads it: an ES module from 45 on (node takes a .mjs file for one).
    copy=$work/extension.js
    [ "$first" -ge 45 ] && copy=$work/extension.mjs
    cp "$extension/extension.js" "$copy"
    node --check "$copy" &&
      node -e 'JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"))' \
        "$extension/metadata.json" || fail "the extension $uuid does not parse"
  fi
  if command -v gnome-extensions >/dev/null 2>&1; then
    mkdir -p "$work/packs"
    gnome-extensions pack --force --out-dir="$work/packs" "$extension" &&
      [ -s "$work/packs/$uuid.shell-extension.zip" ] || fail "gnome-extensions pack $uuid"
  fi
done
step "KWin script and both GNOME Shell extensions (43-44, 45-50) installed"

# --- lintian: no error in either package (warnings and notes are printed).
for d in "$deb" "$uinput_deb"; do
  rc=0
  out=$(lintian --fail-on error --tag-display-limit 0 "$d" 2>&1) || rc=$?
  grep -v "^running with root privileges" <<<"$out" || true
  [ "$rc" = 0 ] || fail "lintian reports errors in $(basename "$d")"
done
step "lintian: no errors in either package"

# --- A fresh root with the package's dependencies, cached by their list.
depends=$( (dpkg-deb -f "$deb" Depends | tr ',' '\n'; echo udev) |
  sed -e 's/|.*//' -e 's/(.*)//' -e 's/ //g' | grep . | sort -u | paste -sd, -)
key=$(printf '%s' "$depends" | sha256sum | cut -c1-16)
base=$cache/$release-$key.tar
if [ ! -f "$base" ]; then
  step "making a fresh Debian root with $depends (cached as $base)"
  start=$(now)
  rm -f "$cache/$release"-*.tar
  mmdebstrap --quiet --variant=minbase --mode=root --format=tar --include="passwd,$depends" "$release" \
    "$base.part" http://deb.debian.org/debian || fail "mmdebstrap could not make a Debian root"
  mv "$base.part" "$base"
  step "fresh root made in $(seconds "$start" "$(now)") s"
fi
mkdir "$root"
tar -xf "$base" -C "$root"

# --- The install, and a new user.
cp "$deb" "$root/tmp/rivelo.deb"
start=$(now)
chroot "$root" dpkg -i /tmp/rivelo.deb >"$work/dpkg.log" 2>&1 || {
  cat "$work/dpkg.log" >&2
  fail "dpkg -i into the fresh root"
}
step "dpkg -i into the fresh root: $(seconds "$start" "$(now)") s"

chroot "$root" useradd --create-home --shell /bin/sh ann
# Mode and owner as the root's own user database names them.
owner_mode() { chroot "$root" stat -c '%a %U' "$1"; }

# --- The mouse's rule where udev reads it; the uinput rule nowhere.
rules=/usr/lib/udev/rules.d
[ "$(owner_mode "$rules/70-rivelo.rules")" = "644 root" ] ||
  fail "$rules/70-rivelo.rules: $(owner_mode "$rules/70-rivelo.rules")"
for folder in /usr/lib/udev/rules.d /lib/udev/rules.d /etc/udev/rules.d; do
  [ ! -e "$root$folder/71-rivelo-uinput.rules" ] || fail "rivelo installed $folder/71-rivelo-uinput.rules"
done
step "mouse rule in $rules; no uinput rule"

mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
ann=(chroot --userspec=ann:ann "$root" env -i HOME=/home/ann PATH=/usr/bin:/bin LANG=C.UTF-8)
as_ann() { "${ann[@]}" "$@"; }
# traced NAME COMMAND...: the command as ann, every file it and its children open (and every
# program they start) logged in $work/open-NAME.log.
traced() {
  local name=$1
  shift
  strace -f -qq -e trace=open,openat,openat2,creat,execve -o "$work/open-$name.log" "${ann[@]}" "$@"
}
# No program of the package opened /dev/uinput (nor asked udev's rules for it).
never_opened_uinput() {
  ! grep -n 'uinput' "$work/open-$1.log" || fail "$1 opened /dev/uinput (above)"
}
command -v strace >/dev/null || fail "strace is not installed"

version=$(traced version rivelo --version) || fail "rivelo --version"
[ "$version" = "rivelo $(dpkg-deb -f "$deb" Version)" ] || fail "rivelo --version said: $version"
paths=$(as_ann riveloctl paths) || fail "riveloctl paths: $paths"
grep -qx "mode: installed" <<<"$paths" || fail "riveloctl paths: $paths"
grep -qx "config: /home/ann/.config/rivelo/config.ini" <<<"$paths" || fail "riveloctl paths: $paths"
grep -qx "skins: /usr/share/rivelo/skins" <<<"$paths" || fail "riveloctl paths: $paths"
[ ! -e "$root/home/ann/.config/rivelo" ] || fail "riveloctl paths made files"
# No mouse in the root: the listing and the discovery's word on it, and no crash; the simulated
# mouse's two channels marked.
rc=0
devices=$(as_ann riveloctl devices 2>&1) || rc=$?
[ "$rc" = 1 ] && grep -q '^path  *vid:pid' <<<"$devices" ||
  fail "riveloctl devices without a mouse (exit status $rc): $devices"
devices=$(as_ann riveloctl devices --simulated-mouse) || fail "riveloctl devices --simulated-mouse"
grep -q 'read channel' <<<"$devices" && grep -q 'write channel' <<<"$devices" ||
  fail "riveloctl devices --simulated-mouse: $devices"
traced devices riveloctl devices >/dev/null 2>&1 || true # no mouse here: only its opens matter
never_opened_uinput version
never_opened_uinput devices
step "new user: $version; riveloctl paths: installed, files in ~/.config/rivelo; riveloctl devices; /dev/uinput never opened"

# --- The first start of the window: on a private Xvfb of this machine, reached from the root
# through its abstract socket. The session says it is a Wayland one (the window itself still goes
# to the X server), so that the input paths are chosen as on a Wayland desktop without a portal:
# uinput would come before XTest there, and without the rule it must not even be opened.
command -v Xvfb >/dev/null || fail "Xvfb is not installed"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$work/display" 2>/dev/null &
xpid=$!
for _ in $(seq 100); do grep -q . "$work/display" && break; sleep 0.1; done
display=":$(head -n1 "$work/display")"
chroot "$root" install -d -m 0700 -o ann -g ann /tmp/run-ann
traced window env DISPLAY="$display" XDG_RUNTIME_DIR=/tmp/run-ann RIVELO_REPORT_FIRST_PAINT=1 \
  XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-none QT_QPA_PLATFORM=xcb \
  rivelo --simulated-mouse >"$work/rivelo.log" 2>&1 &
rpid=$!
shown=""
for _ in $(seq 300); do
  if grep -q "^first_paint_realtime_us" "$work/rivelo.log" &&
    DISPLAY=$display xdotool search --onlyvisible --name 'Brenic' >/dev/null 2>&1; then
    shown=yes
    break
  fi
  kill -0 "$rpid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$shown" ] || { cat "$work/rivelo.log" >&2; fail "the window did not show"; }
sleep 1 # the simulated mouse's window opens after the main window's first paint
DISPLAY=$display import -window root "$cache/window.png" 2>/dev/null || true
# The program itself (strace's pid is $rpid): the first rivelo strace saw started.
ppid_rivelo=$(awk '/execve\("\/usr\/bin\/rivelo"/ { print $1; exit }' "$work/open-window.log")
[ -n "$ppid_rivelo" ] && kill "$ppid_rivelo" 2>/dev/null
wait "$rpid" 2>/dev/null || true
never_opened_uinput window
grep -q "^rivelo: host-played keys and buttons go through XTest" "$work/rivelo.log" ||
  { cat "$work/rivelo.log" >&2; fail "the window did not say which input path it took"; }
grep -q "reach no native Wayland program.*rivelo-uinput" "$work/rivelo.log" ||
  { cat "$work/rivelo.log" >&2; fail "the window did not say what to install for Wayland programs"; }
# The program said which files it made; Macro.dat is still the factory copy (config.ini is not:
# the start-up send records what it sent).
for f in config.ini Macro.dat; do
  grep -qx "rivelo: made /home/ann/.config/rivelo/$f from the factory copy" "$work/rivelo.log" ||
    { cat "$work/rivelo.log" >&2; fail "the first start did not make ~/.config/rivelo/$f"; }
  [ "$(owner_mode "/home/ann/.config/rivelo/$f")" = "600 ann" ] ||
    fail "~/.config/rivelo/$f: $(owner_mode "/home/ann/.config/rivelo/$f")"
done
cmp -s "$root/usr/share/rivelo/Macro.dat" "$root/home/ann/.config/rivelo/Macro.dat" ||
  fail "~/.config/rivelo/Macro.dat is not the factory copy"
[ "$(owner_mode /home/ann/.config/rivelo)" = "700 ann" ] || fail "~/.config/rivelo mode"
paths=$(as_ann riveloctl paths)
grep -q "config.ini: the user's own" <<<"$paths" || fail "riveloctl paths after the start: $paths"
step "first start: the window shows, ~/.config/rivelo made from the factory files, /dev/uinput never opened (screenshot $cache/window.png)"

# --- rivelo-uinput: the rule where udev reads it, and active. The root's /dev is let go first:
# udev's test run makes links in the root's own /dev.
umount -l "$root/dev"
cp "$uinput_deb" "$root/tmp/rivelo-uinput.deb"
chroot "$root" dpkg -i /tmp/rivelo-uinput.deb >"$work/dpkg-uinput.log" 2>&1 || {
  cat "$work/dpkg-uinput.log" >&2
  fail "dpkg -i rivelo-uinput into the fresh root"
}
# udev run over a /dev/uinput (a misc device 10:223 in a sysfs of the root's own, as the kernel
# shows it) tags it for the seat's user, before the seat's rules turn that tag into the user's
# access.
r=71-rivelo-uinput.rules
[ "$(owner_mode "$rules/$r")" = "644 root" ] || fail "$rules/$r: $(owner_mode "$rules/$r")"
uinput=$root/sys/devices/virtual/misc/uinput
mkdir -p "$uinput" "$root/sys/class/misc"
printf 'MAJOR=10\nMINOR=223\nDEVNAME=uinput\n' >"$uinput/uevent"
echo 10:223 >"$uinput/dev"
ln -s ../../../../class/misc "$uinput/subsystem"
# (SYSTEMD_DEVICE_VERIFY_SYSFS=0: udev takes that folder for sysfs.)
udev=$(chroot "$root" env SYSTEMD_DEVICE_VERIFY_SYSFS=0 \
  udevadm test --action=add /sys/devices/virtual/misc/uinput 2>&1) ||
  { echo "$udev" >&2; fail "udevadm test on /dev/uinput"; }
# (udev 252 prints the properties at the line's start, 257 indented below "Properties:".)
grep -qE "^ *TAGS=.*:uaccess:" <<<"$udev" || { echo "$udev" >&2; fail "/dev/uinput is not tagged uaccess"; }
grep -q "71-rivelo-uinput.rules" <<<"$udev" || { echo "$udev" >&2; fail "the uinput rule was not read"; }
# The seat's rules that act on the tag come after ours.
last=$(ls "$root$rules" "$root/etc/udev/rules.d" 2>/dev/null | grep -E '^7[0-9]-.*seat-late' |
  head -n1 || true)
[ -z "$last" ] || [[ "71-rivelo-uinput.rules" < "$last" ]] || fail "the uinput rule comes after $last"
step "rivelo-uinput: the rule in $rules; /dev/uinput tagged for the user at the seat (uaccess)"

step "all package checks passed"
