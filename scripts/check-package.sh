#!/usr/bin/env bash
# Checks a built Debian package: it holds exactly the files packaging/tests/installed-files.txt
# names (under /usr) and depends on what Sonvia links, starts and loads.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$1

expected=$(sed -e '/^#/d' -e '/^$/d' -e 's|^|./usr/|' packaging/tests/installed-files.txt | sort)
actual=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
if [ "$expected" != "$actual" ]; then
  echo "$deb: files differ from packaging/tests/installed-files.txt (< expected, > packaged):"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi

depends=$(dpkg-deb --field "$deb" Depends)
for p in libqt6widgets6 libavformat59 libavcodec59 libswresample4 libavutil57 \
  lame vorbis-tools libtag1v5 qt6-qpa-plugins qt6-translations-l10n; do
  if ! grep -Eq "(^|, )$p( |,|$)" <<<"$depends"; then
    echo "$deb: Depends lacks $p: $depends"
    exit 1
  fi
done
echo "$deb: $(wc -l <<<"$actual") files, dependencies complete"
