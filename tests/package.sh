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

# The sixth column is the path; a link's line goes on with "-> target".
listing=$(dpkg-deb -c "$deb")
files=$(awk '{print $6}' <<<"$listing")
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

# --- What teachers edit: conffiles under /etc, linked from the program's folder ---
for f in ./etc/miretona/miretonadata.csv ./etc/miretona/atari.wav ./etc/miretona/hazure.wav \
         ./usr/share/miretona/miretonadata.csv ./usr/lib/miretona/miretona-data ./usr/bin/miretona-data \
         ./usr/share/applications/miretona-data.desktop ./usr/share/man/man1/miretona-data.1.gz; do
  grep -qx -- "$f" <<<"$files" || fail "$f is not in the package"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles >"$out/conffiles"
for f in miretonadata.csv atari.wav hazure.wav; do
  grep -qx "/etc/miretona/$f" "$out/conffiles" || fail "/etc/miretona/$f is not a conffile"
  grep -q " ./usr/lib/miretona/$f -> /etc/miretona/$f\$" <<<"$listing" || fail "program folder's $f is no link to /etc"
done
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/miretona-data.desktop >"$out/data-entry"
grep -qx 'Name=ミレトナ データ編集' "$out/data-entry" || fail "data editor's desktop entry name"
grep -qx 'Categories=Education;' "$out/data-entry" || fail "data editor's desktop entry category"

# An edit survives an upgrade and a purge removes it: the package installed into a throwaway
# root (dpkg --root, maintainer scripts run outside a chroot with DPKG_ROOT set; under
# fakeroot when not root), the data file edited as a teacher would, then a rebuilt package of
# a higher version installed over it non-interactively.
root="$out/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
asroot=()
[ "$(id -u)" -eq 0 ] || asroot=(fakeroot)
dpkg_root() {
  "${asroot[@]}" dpkg --root="$root" --log=/dev/null --force-script-chrootless --force-depends \
    --force-bad-path "$@" >"$out/dpkg.log" 2>&1 || { cat "$out/dpkg.log" >&2; fail "dpkg $*"; }
}
dpkg_root --install "$deb"
[ "$(readlink "$root/usr/lib/miretona/miretonadata.csv")" = /etc/miretona/miretonadata.csv ] ||
  fail "installed data file is no link to /etc"
cmp -s "$root/etc/miretona/miretonadata.csv" "$root/usr/share/miretona/miretonadata.csv" ||
  fail "the pristine copy differs from the installed data file"
printf '"予備","a","b","c","d","e","f","g","h","i"\r\n' >>"$root/etc/miretona/miretonadata.csv"
cp "$root/etc/miretona/miretonadata.csv" "$out/edited.csv"
version=$(dpkg-deb -f "$deb" Version)
mkdir "$out/next"
(cd "$build" && cpack -G DEB -B "$out/next" -D CPACK_PACKAGE_VERSION="$version.1" >/dev/null 2>&1)
next=$(ls "$out"/next/miretona_*.deb)
dpkg_root --force-confold --install "$next"
[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Version}' miretona)" = "$version.1" ] ||
  fail "the upgrade did not install"
cmp -s "$out/edited.csv" "$root/etc/miretona/miretonadata.csv" || fail "the upgrade lost the teacher's edit"
[ "$(readlink "$root/usr/lib/miretona/miretonadata.csv")" = /etc/miretona/miretonadata.csv ] ||
  fail "the upgrade broke the program folder's link"
# What the data editor leaves beside the file goes with a purge too.
cp "$out/edited.csv" "$root/etc/miretona/miretonadata.csv.bak"
dpkg_root --purge miretona
[ ! -e "$root/etc/miretona" ] || fail "purge left $(ls -A "$root/etc/miretona")"
[ ! -e "$root/usr/lib/miretona" ] || fail "purge left the program folder"

echo "package: $(basename "$deb") ok (edit kept through an upgrade to $version.1, purge removed it); Depends: $depends"
