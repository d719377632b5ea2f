#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages Sonvia needs to build, run and test. Run as root.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libtag1-dev
  libsoxr-dev libtwolame-dev libebur128-dev loudgain
  libsqlite3-dev libxxhash-dev
  lame vorbis-tools ffmpeg
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  xvfb xauth imagemagick fonts-dejavu-core fonts-dejavu-extra
  qt6-translations-l10n
  librsvg2-bin desktop-file-utils appstream dpkg-dev lintian devscripts bash-completion
  python3
  flac
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
