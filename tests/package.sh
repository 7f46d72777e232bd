#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks its file list and dependencies.
# Usage: tests/package.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/miretona_*.deb)
fail() { echo "package: FAIL: $*" >&2; exit 1; }

files=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in ./usr/bin/miretona ./usr/lib/miretona/miretona ./usr/lib/miretona/miretonadata.csv \
         ./usr/lib/miretona/miretona.chm ./usr/lib/miretona/miretona_wave.so ./usr/lib/miretona/atari.wav ./usr/lib/miretona/hazure.wav \
         ./usr/share/applications/miretona.desktop ./usr/share/icons/hicolor/32x32/apps/miretona.png \
         ./usr/share/metainfo/org.miretona.Miretona.metainfo.xml; do
  grep -qx -- "$f" <<<"$files" || fail "$f is not in the package"
done
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6gui6 libqt6core6 libqt6multimedia6 qt6-qpa-plugins libmspack0 \
         fonts-ipafont-gothic qt6-translations-l10n; do
  grep -qE "(^|, )$d( |,|$)" <<<"$depends" || fail "Depends lacks $d: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = miretona ] || fail "package name"
# The desktop entry starts the program in its own folder.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/miretona.desktop >"$out/entry"
grep -qx 'Path=/usr/lib/miretona' "$out/entry" || fail "desktop entry's working folder"
grep -qx 'Name=ミレトナ' "$out/entry" || fail "desktop entry's name"
grep -q '^Categories=.*Education;.*Science;' "$out/entry" || fail "desktop entry's categories"
echo "package: $(basename "$deb") ok; Depends: $depends"
