#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Tries the Debian package on a fresh Debian 12 (bookworm) made with debootstrap in build-chroot/
# (run as root; not part of the test suite; needs Debian's archive). In the new system it:
# installs the package with "apt install ./sonvia_*.deb", checks the menu entry and MIME types,
# converts files to AAC and MP2 with the installed program (the window's tests run from
# /usr/bin beside it, offscreen), starts the installed sonvia under Xvfb with a file given on
# its command line and saves a picture of its window to build-chroot-shot.png, then removes the
# package and checks that nothing of it is left.
# Uses build-package/*.deb (scripts/package.sh) and build/packaging/tests/installed_program_tests.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD/build-chroot
deb=$(ls build-package/sonvia_*.deb)
tests=build/packaging/tests/installed_program_tests
[ -x "$tests" ] || { echo "build $tests first (cmake --build build)"; exit 1; }
command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap

cleanup() {
  for m in "$root/dev/pts" "$root/dev" "$root/proc"; do
    if mountpoint -q "$m"; then umount "$m"; fi
  done
}
trap cleanup EXIT

# A fresh system each time, from a kept copy of debootstrap's result.
base=$PWD/build-chroot-base.tar
if [ ! -e "$base" ]; then
  rm -rf "$root"
  debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
  tar -C "$root" -cf "$base.part" . && mv "$base.part" "$base"
fi
rm -rf "$root" && mkdir -p "$root" && tar -C "$root" -xf "$base"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mkdir -p "$root/tmp/try"
cp "$deb" "$tests" "$root/tmp/try/"

in_root() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive bash -euo pipefail -c "$1"
}

echo "== install on the fresh system"
in_root 'apt-get update -qq && cd /tmp/try && apt-get install -y ./sonvia_*.deb'
echo "== what a desktop has (desktop-file-utils, shared-mime-info) and the tests need (ffmpeg, Xvfb)"
in_root 'apt-get install -y -qq --no-install-recommends desktop-file-utils shared-mime-info \
  ffmpeg xvfb xauth x11-apps imagemagick >/dev/null'

echo "== menu entry, MIME types, installed files"
in_root 'dpkg -L sonvia | grep -v "/$" | sort
  desktop-file-validate /usr/share/applications/sonvia.desktop
  grep -c "sonvia.desktop" /usr/share/applications/mimeinfo.cache
  grep "^audio/flac=.*sonvia.desktop" /usr/share/applications/mimeinfo.cache
  grep ":\*\.mp1$" /usr/share/mime/globs2
  sonvia -platform offscreen --version'

echo "== conversions with the installed program"
in_root 'cp /tmp/try/installed_program_tests /usr/bin/
  mkdir -p /tmp/try/work && cd /tmp/try/work
  QT_QPA_PLATFORM=offscreen /usr/bin/installed_program_tests
  rm /usr/bin/installed_program_tests'

echo "== the installed sonvia under Xvfb, started as the menu entry starts it, with a file"
in_root 'cd /root && ffmpeg -v error -y -f lavfi -i sine=duration=2 -metadata artist=Anna \
    -metadata title=Lied /tmp/try/Lied.mp3
  xvfb-run -a -s "-screen 0 800x600x24" bash -c "sonvia --xdg-settings /tmp/try/Lied.mp3 &
    sleep 5; xwd -root -silent | convert xwd:- /tmp/try/shot.png; kill %1"
  test ! -e /root/settings.ini && test ! -e /root/.config/sonvia
  echo "no settings.ini in the start folder, no settings folder before a save"'
cp "$root/tmp/try/shot.png" build-chroot-shot.png

echo "== remove"
in_root 'apt-get purge -y sonvia
  ! dpkg -L sonvia 2>/dev/null
  left=$(find / -xdev \( -path /proc -o -path /tmp \) -prune -o -iname "*sonvia*" -print)
  [ -z "$left" ] || { echo "left behind: $left"; exit 1; }
  ! grep -q sonvia /usr/share/applications/mimeinfo.cache
  ! grep -q "\*\.mp1" /usr/share/mime/globs2
  echo "nothing of sonvia is left"'
echo "Package tried: installs, converts, removes cleanly."
