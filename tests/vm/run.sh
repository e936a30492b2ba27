#!/usr/bin/env bash
# The kernel path: boots Debian's current kernel in qemu (TCG) with a small initramfs holding
# busybox, riveloctl, vm_mouse and the libraries they use, runs vm_mouse against riveloctl there
# and exits with its result. The kernel and busybox packages are downloaded once into WORK/cache.
# Exit 77 (skipped) when qemu is not installed or the packages cannot be downloaded.
#   bash run.sh RIVELOCTL VM_MOUSE BINDIR WORK
# BINDIR holds the config.ini and Macro.dat the program ships.
set -euo pipefail
ctl=$1
mouse=$2
bindir=$3
case $4 in
  /*) work=$4 ;;
  *) work=$PWD/$4 ;;
esac
cache=$work/cache
# The modules to load, in this order (each one's dependencies are loaded before it).
modules=(hid hid-generic uhid uinput evdev)

skip() {
  echo "vm: SKIPPED: $*"
  exit 77
}
command -v qemu-system-x86_64 >/dev/null ||
  skip "qemu-system-x86_64 is not installed (scripts/setup installs qemu-system-x86)"
SECONDS=0
mkdir -p "$cache"

# --- The kernel, its modules and busybox, downloaded and unpacked once.
download() { # PACKAGE
  (cd "$cache" && apt-get download "$1" >/dev/null 2>"$cache/apt.log") ||
    skip "cannot download $1: $(tail -n 1 "$cache/apt.log")"
  ls "$cache/$1"_*.deb
}

if [ ! -x "$cache/busybox" ]; then
  deb=$(download busybox-static)
  dpkg-deb --fsys-tarfile "$deb" | tar -x -O ./bin/busybox >"$cache/busybox.tmp"
  chmod +x "$cache/busybox.tmp"
  mv "$cache/busybox.tmp" "$cache/busybox"
  rm -f "$deb"
fi

# The name a module is loaded by, for the dependency list (hid-generic and hid_generic alike).
modname() { basename "${1%%.ko*}" | tr - _; }
if [ ! -f "$cache/kernel/modules.order" ]; then
  pkg=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-/ { print $2; exit }')
  [ -n "$pkg" ] || skip "apt knows no linux-image-amd64 (run apt-get update)"
  deb=$(download "$pkg")
  rm -rf "$cache/kernel" "$cache/unpack"
  mkdir -p "$cache/unpack" "$cache/kernel/modules"
  dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$cache/unpack" --wildcards './boot/vmlinuz-*'
  mv "$cache"/unpack/boot/vmlinuz-* "$cache/kernel/vmlinuz"
  # Each pass unpacks the modules wanted so far; a module's dependencies join the next pass.
  wanted=$(printf '%s\n' "${modules[@]}" | tr - _)
  while :; do
    patterns=()
    for m in $wanted; do
      patterns+=("./lib/modules/*/${m}.ko*" "./lib/modules/*/$(tr _ - <<<"$m").ko*")
    done
    dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$cache/unpack" --wildcards "${patterns[@]}" 2>/dev/null || true
    more=
    while IFS= read -r -d '' ko; do
      case "$ko" in
        *.ko.xz) xz -d -f "$ko" && ko=${ko%.xz} ;;
        *.ko.zst) zstd -q -d --rm -f "$ko" && ko=${ko%.zst} ;;
      esac
      name=$(modname "$ko")
      mv "$ko" "$cache/kernel/modules/$name.ko"
      deps=$(tr '\0' '\n' <"$cache/kernel/modules/$name.ko" | sed -n 's/^depends=//p' | tr ,- ' _')
      echo "$deps" >"$cache/kernel/modules/$name.deps"
      for d in $deps; do
        [ -f "$cache/kernel/modules/$d.ko" ] || more+=" $d"
      done
    done < <(find "$cache/unpack/lib" -name '*.ko*' -print0 2>/dev/null)
    [ -z "$more" ] && break
    wanted=$more
  done
  # The load order: each module after its dependencies.
  order=()
  add() {
    local m=$1 d
    [[ " ${order[*]} " == *" $m "* ]] && return
    [ -f "$cache/kernel/modules/$m.ko" ] || { echo "vm: the kernel package has no module $m" >&2; exit 1; }
    for d in $(cat "$cache/kernel/modules/$m.deps"); do add "$d"; done
    order+=("$m")
  }
  for m in "${modules[@]}"; do add "$(tr - _ <<<"$m")"; done
  printf '%s\n' "${order[@]}" >"$cache/kernel/modules.order"
  echo "vm: $pkg, modules: ${order[*]}"
  rm -rf "$cache/unpack" "$deb"
fi

# --- The initramfs: busybox, the two programs with their libraries, the program's files.
root=$work/root
rm -rf "$root"
mkdir -p "$root"/{bin,dev,proc,sys,tmp,etc/rivelo,lib/modules}
cp "$cache/busybox" "$root/bin/busybox"
cp "$cache"/kernel/modules/*.ko "$cache/kernel/modules.order" "$root/lib/modules/"
cp "$ctl" "$root/bin/riveloctl"
cp "$mouse" "$root/bin/vm_mouse"
cp "$bindir/config.ini" "$bindir/Macro.dat" "$root/etc/rivelo/"
# The user installed the uinput rule (riveloctl listen opens /dev/uinput only then); the VM runs
# as root with no udev, so only its presence matters.
mkdir -p "$root/etc/udev/rules.d"
cp "$(dirname "$0")/../../resources/71-rivelo-uinput.rules" "$root/etc/udev/rules.d/"
for lib in $(for f in "$ctl" "$mouse"; do ldd "$f"; done | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }' | sort -u); do
  mkdir -p "$root$(dirname "$lib")"
  cp -L "$lib" "$root$lib"
done
cat >"$root/init" <<'EOF'
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t devtmpfs devtmpfs /dev
mount -t proc proc /proc
mount -t sysfs sysfs /sys
for m in $(cat /lib/modules/modules.order); do
  insmod "/lib/modules/$m.ko" || echo "vm: insmod $m failed"
done
echo "vm: booted in $(cut -d' ' -f1 /proc/uptime) s"
/bin/vm_mouse /bin/riveloctl /etc/rivelo/config.ini
# qemu's isa-debug-exit ends qemu with exit code (value << 1) | 1: 3 passed, 5 failed.
if [ $? = 0 ]; then printf '\001'; else printf '\002'; fi | dd of=/dev/port bs=1 seek=244 2>/dev/null
poweroff -f
EOF
chmod +x "$root/init"
(cd "$root" && find . | "$cache/busybox" cpio -o -H newc -R 0:0 2>/dev/null | gzip -1) >"$work/initrd.gz"

# --- The VM, emulated (TCG): a /dev/kvm that is there is not always one that works (inside
# another virtual machine it may hang before the kernel prints a line), and the test is small
# enough for TCG. RIVELO_VM_KVM=1 asks for KVM. A kernel panic or a hang ends qemu without the
# device's exit code.
accel=tcg
if [ "${RIVELO_VM_KVM:-}" = 1 ] && [ -w /dev/kvm ]; then accel=kvm; fi
set +e
timeout 300 qemu-system-x86_64 -nodefaults -no-user-config -machine pc -accel $accel -cpu max \
  -m 256 -smp 1 -display none -monitor none -serial stdio -no-reboot \
  -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
  -kernel "$cache/kernel/vmlinuz" -initrd "$work/initrd.gz" \
  -append "console=ttyS0 panic=-1 quiet loglevel=3" </dev/null
rc=$?
set -e
case $rc in
  3) echo "vm: passed (wall time $SECONDS s)"; exit 0 ;;
  5) echo "vm: failed"; exit 1 ;;
  124) echo "vm: the VM did not end within 300 s"; exit 1 ;;
  *) echo "vm: the VM ended without a result (qemu exit $rc)"; exit 1 ;;
esac
