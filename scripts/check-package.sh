#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks a built Debian package: it holds exactly the files packaging/tests/installed-files.txt
# names (under /usr), depends on what Sonvia links, starts and loads (each package once), passes
# lintian --pedantic without an error or a warning (informational tags are printed; each known
# one is fixed or overridden in packaging/lintian-overrides) and hardening-check on every
# program.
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
  lame vorbis-tools libtag1v5 qt6-qpa-plugins qt6-translations-l10n fonts-dejavu-extra \
  libsqlite3-0 libxxhash0; do
  if ! grep -Eq "(^|, )$p( |,|$)" <<<"$depends"; then
    echo "$deb: Depends lacks $p: $depends"
    exit 1
  fi
done
twice=$(tr ',' '\n' <<<"$depends" | sed -E 's/^ *([^ (]+).*/\1/' | sort | uniq -d)
if [ -n "$twice" ]; then
  echo "$deb: Depends names these more than once: $twice"
  exit 1
fi

# lintian warns that it runs as root; that line is no finding.
if ! report=$(lintian --pedantic --info --fail-on error,warning "$deb" 2>&1); then
  grep -v 'root privileges' <<<"$report"
  echo "$deb: lintian found errors or warnings"
  exit 1
fi
grep -v 'root privileges' <<<"$report" || true

# Debian 12's startup files (Scrt1.o) carry no control-flow marking, so no program built on it
# has one, and its dpkg-buildflags does not ask for it: that check is left out.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
programs=$(sed -n -e 's|^\(bin/.*\)|usr/\1|p' -e 's|^\(lib/sonvia/.*\)|usr/\1|p' \
  packaging/tests/installed-files.txt)
for program in $programs; do
  if ! hardening-check --nocfprotection "$unpacked/$program" >"$unpacked/hardening.txt"; then
    cat "$unpacked/hardening.txt"
    echo "$deb: $program lacks hardening"
    exit 1
  fi
done
echo "$deb: $(wc -l <<<"$actual") files, dependencies complete, lintian and hardening-check clean"
