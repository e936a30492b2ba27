#!/usr/bin/env bash
# riveloctl runs where there is no display: it must not need X11, xcb or Qt to load.
set -u
ctl=$1
libs=$(ldd "$ctl") || { echo "FAIL ldd $ctl"; exit 1; }
if grep -E 'libX|libxcb|libQt' <<<"$libs"; then
  echo "FAIL riveloctl needs the libraries above"
  exit 1
fi
