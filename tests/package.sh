#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it: its file list and dependencies,
# lintian's findings, the icons, the command line without a display; installed into a
# throwaway root, the desktop entry and the AppStream component, and a teacher's edit kept
# through an upgrade.
# Usage: tests/package.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$out"
}
trap cleanup EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/miretona_*.deb)
fail() { echo "package: FAIL: $*" >&2; exit 1; }

# The sixth column is the path; a link's line goes on with "-> target".
listing=$(dpkg-deb -c "$deb")
files=$(awk '{print $6}' <<<"$listing")
for f in ./usr/bin/miretona ./usr/lib/miretona/miretona ./usr/lib/miretona/miretonadata.csv \
         ./usr/lib/miretona/miretona.chm ./usr/lib/miretona/modules/miretona_wave.so \
         ./usr/lib/miretona/atari.wav ./usr/lib/miretona/hazure.wav \
         ./usr/share/applications/miretona.desktop \
         ./usr/share/metainfo/org.miretona.Miretona.metainfo.xml \
         ./usr/share/doc/miretona/copyright ./usr/share/doc/miretona/changelog.gz \
         ./usr/share/man/man1/miretona.1.gz ./usr/share/man/ja/man1/miretona.1.gz; do
  grep -qx -- "$f" <<<"$files" || fail "$f is not in the package"
done
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6gui6 libqt6core6 libqt6multimedia6 qt6-qpa-plugins libmspack0 \
         fonts-ipafont-gothic qt6-translations-l10n; do
  grep -qE "(^|, )$d( |,|$)" <<<"$depends" || fail "Depends lacks $d: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = miretona ] || fail "package name"

# lintian: no error and no warning; the findings we judge not to apply are overridden in
# the package itself (packaging/debian/lintian-overrides), each with its reason.
lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' >"$out/lintian" || true
if grep -E '^[EW]: ' "$out/lintian"; then
  fail "lintian reports errors or warnings (above)"
fi
lintian --show-overrides "$deb" 2>&1 | grep -E '^O: ' | sed 's/ \[.*//' | sort -u >"$out/overridden" || true
diff <(printf 'O: miretona: national-encoding\n') "$out/overridden" >&2 || fail "lintian overrides differ from the justified list"
# The desktop entry starts the program in its own folder.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/miretona.desktop >"$out/entry"
grep -qx 'Path=/usr/lib/miretona' "$out/entry" || fail "desktop entry's working folder"
grep -qx 'Name=ミレトナ' "$out/entry" || fail "desktop entry's name"
grep -q '^Categories=.*Education;.*Science;' "$out/entry" || fail "desktop entry's categories"

# --- What teachers edit: conffiles under /etc, linked from the program's folder ---
for f in ./etc/miretona/atari.wav ./etc/miretona/hazure.wav \
         ./usr/share/miretona/miretonadata.csv ./usr/lib/miretona/miretona-data ./usr/bin/miretona-data \
         ./usr/share/applications/miretona-data.desktop ./usr/share/man/man1/miretona-data.1.gz \
         ./usr/share/man/ja/man1/miretona-data.1.gz; do
  grep -qx -- "$f" <<<"$files" || fail "$f is not in the package"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles >"$out/conffiles"
for f in atari.wav hazure.wav; do
  grep -qx "/etc/miretona/$f" "$out/conffiles" || fail "/etc/miretona/$f is not a conffile"
done
for f in miretonadata.csv atari.wav hazure.wav; do
  grep -q " ./usr/lib/miretona/$f -> /etc/miretona/$f\$" <<<"$listing" || fail "program folder's $f is no link to /etc"
done
# The data file is the maintainer scripts' to make and keep, never a conffile dpkg asks about.
! grep -qx ./etc/miretona/miretonadata.csv <<<"$files" || fail "the data file is shipped in /etc"
! grep -q miretonadata "$out/conffiles" || fail "the data file is a conffile"
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qx ./postinst || fail "no postinst"
# The data tool's manual: English by default, Japanese under ja, and the program's points to it.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man1/miretona-data.1.gz | zcat | grep -q '^\.SH SEE ALSO' ||
  fail "miretona-data(1) is not the English page"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/ja/man1/miretona-data.1.gz | zcat | grep -q '^\.SH 関連項目' ||
  fail "no Japanese miretona-data(1)"
for page in man1/miretona.1.gz ja/man1/miretona.1.gz; do
  dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/man/$page" | zcat | grep -q '^\.BR miretona-data (1)' ||
    fail "$page does not point to miretona-data(1)"
done
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/miretona-data.desktop >"$out/data-entry"
grep -qx 'Name=ミレトナ データ編集' "$out/data-entry" || fail "data editor's desktop entry name"
grep -qx 'Categories=Education;' "$out/data-entry" || fail "data editor's desktop entry category"

# An edit survives an upgrade and a purge removes it: the package installed into a throwaway
# root (dpkg --root, maintainer scripts run outside a chroot with DPKG_ROOT set; under
# fakeroot when not root), the data file edited as a teacher would, then a rebuilt package of
# a higher version installed over it non-interactively.
root="$out/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers" "$root/etc"
# The root's own user and group files, which the package's group goes into.
printf 'root:x:0:\n' >"$root/etc/group"
printf 'root:*::\n' >"$root/etc/gshadow"
printf 'root:x:0:0:root:/root:/bin/sh\n' >"$root/etc/passwd"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
asroot=()
if [ "$(id -u)" -ne 0 ]; then
  # One fakeroot state for every step, so that the owners and modes dpkg and the maintainer
  # scripts set are the ones read back below.
  : >"$out/fakeroot.state"
  asroot=(fakeroot -i "$out/fakeroot.state" -s "$out/fakeroot.state")
fi
# A file's mode and group ("%a %g"), as dpkg left them.
modeGroup() { "${asroot[@]}" stat -c "${2:-%a %g}" "$1"; }
# dpkg and the maintainer scripts (groupadd) want root's PATH, which a normal user's lacks.
dpkg_root() {
  PATH=/usr/local/sbin:/usr/sbin:/sbin:$PATH "${asroot[@]}" dpkg --root="$root" --log=/dev/null --force-script-chrootless --force-depends \
    --force-bad-path "$@" >"$out/dpkg.log" 2>&1 || { cat "$out/dpkg.log" >&2; fail "dpkg $*"; }
}
dpkg_root --install "$deb"

# Icons: every size of the desktop's icon theme, and a scalable one.
for size in 16 32 48 64 128; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/miretona.png
  file "$icon" | grep -q "PNG image data, $size x $size," || fail "icon ${size}x$size: $(file "$icon")"
done
grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/miretona.svg" || fail "no scalable icon"

# The command line answers without a display.
run_bare() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$root/usr/bin/miretona" "$@"; }
help=$(run_bare --help) || fail "--help exited with $?"
grep -q '^使い方: miretona' <<<"$help" || fail "--help: $help"
grep -q '不具合の報告先: .*@' <<<"$help" || fail "--help names no address to report to: $help"
version=$(run_bare --version) || fail "--version exited with $?"
grep -qx "ミレトナ (miretona) Ver.$(dpkg-deb -f "$deb" Version)" <<<"$(head -n 1 <<<"$version")" ||
  fail "--version: $version"
set +e
run_bare --no-such-option >/dev/null 2>"$out/err"; rc=$?
set -e
[ "$rc" -eq 2 ] || fail "an unknown option exited with $rc"
grep -q '^使い方: ' "$out/err" || fail "an unknown option printed no usage"
set +e
run_bare >/dev/null 2>"$out/err"; rc=$?
set -e
[ "$rc" -eq 1 ] && [ "$(wc -l <"$out/err")" -eq 1 ] || fail "without a display: exit $rc, $(cat "$out/err")"

# The desktop entry starts the program in its own folder: started the way a desktop starts
# it (in the entry's Path, the entry's Exec), under the root, it runs there.
entry=$root/usr/share/applications/miretona.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry")
path_line=$(sed -n 's/^Path=//p' "$entry")
[ "$path_line" = /usr/lib/miretona ] || fail "desktop entry's working folder: $path_line"
grep -qx 'Name=ミレトナ' "$entry" || fail "desktop entry's name"
grep -q '^Categories=.*Education;.*Science;' "$entry" || fail "desktop entry's categories"
mkdir -m 700 "$out/runtime"
(cd "$root$path_line" && exec env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$out/runtime" \
  XDG_CACHE_HOME="$out/cache" XDG_CONFIG_HOME="$out/config" "$root$exec_line" >"$out/run.log" 2>&1) &
pids+=($!)
started=""
for _ in $(seq 100); do
  cwd=$(readlink "/proc/${pids[0]}/cwd" 2>/dev/null || true)
  [ "$cwd" = "$root/usr/lib/miretona" ] && [ "$(readlink "/proc/${pids[0]}/exe")" = "$root/usr/lib/miretona/miretona" ] &&
    started=yes && break
  sleep 0.05
done
[ -n "$started" ] || fail "the desktop entry did not start the program in $path_line (cwd ${cwd:-none})"
sleep 1
kill -0 "${pids[0]}" 2>/dev/null || fail "the program ended at once: $(cat "$out/run.log")"

# A software centre lists it: appstreamcli compose finds the component with its icon and its
# Japanese name and summary.
appstreamcli compose --no-color --origin=miretona --result-root="$out/as" --prefix=/usr "$root" \
  >"$out/compose.log" 2>&1 || { cat "$out/compose.log" >&2; fail "appstreamcli compose"; }
catalog=$(zcat "$out"/as/usr/share/swcatalog/xml/miretona.xml.gz)
grep -q '<id>org.miretona.Miretona</id>' <<<"$catalog" || fail "compose lists no component: $(cat "$out/compose.log")"
grep -q '<icon type="cached" width="64" height="64">' <<<"$catalog" || fail "the component has no icon"
grep -q '<name xml:lang="ja">ミレトナ</name>' <<<"$catalog" || fail "no Japanese name"
grep -q '<summary xml:lang="ja">7つの水溶液の性質を学ぶ理科の学習ソフト</summary>' <<<"$catalog" || fail "no Japanese summary"

# The teacher's files: the data file made from the pristine copy, in a folder the group
# miretona may write (setgid, so that what a teacher saves there stays the group's).
data=$root/etc/miretona/miretonadata.csv
[ "$(readlink "$root/usr/lib/miretona/miretonadata.csv")" = /etc/miretona/miretonadata.csv ] ||
  fail "installed data file is no link to /etc"
cmp -s "$data" "$root/usr/share/miretona/miretonadata.csv" ||
  fail "the pristine copy differs from the installed data file"
gid=$(awk -F: '$1 == "miretona" { print $3 }' "$root/etc/group")
[ -n "$gid" ] || fail "no group miretona: $(cat "$root/etc/group")"
[ "$(modeGroup "$root/etc/miretona")" = "2775 $gid" ] || fail "data folder: $(modeGroup "$root/etc/miretona")"
[ "$(modeGroup "$data")" = "664 $gid" ] || fail "data file: $(modeGroup "$data")"

# Upgrades with changed shipped texts, unattended: no --force-conf* option, no terminal. A
# package like the built one, with other shipped texts and a higher version.
version=$(dpkg-deb -f "$deb" Version)
repack() { # version, text appended to the shipped file
  local tree=$out/tree-$1
  dpkg-deb -R "$deb" "$tree"
  printf '%s\r\n' "$2" | iconv -f UTF-8 -t CP932 >>"$tree/usr/share/miretona/miretonadata.csv"
  sed -i "s/^Version: .*/Version: $1/" "$tree/DEBIAN/control"
  (cd "$tree" && find usr -type f -exec md5sum {} + >DEBIAN/md5sums)
  "${asroot[@]}" dpkg-deb -b "$tree" "$out/miretona_$1.deb" >/dev/null
}
unattended() {
  DEBIAN_FRONTEND=noninteractive dpkg_root --install "$1" </dev/null
  [ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Version} ${Status}' miretona)" = "$2 install ok installed" ] ||
    fail "the upgrade to $2 did not finish: $(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' miretona)"
}
# An edited file is kept byte for byte; the new texts wait beside it.
printf '"予備","a","b","c","d","e","f","g","h","i"\r\n' | iconv -f UTF-8 -t CP932 >>"$data"
cp "$data" "$out/edited.csv"
repack "$version.1" '"新しい","1","2","3","4","5","6","7","8","9"'
unattended "$out/miretona_$version.1.deb" "$version.1"
cmp -s "$out/edited.csv" "$data" || fail "the upgrade lost the teacher's edit"
cmp -s "$root/usr/share/miretona/miretonadata.csv" "$data.dpkg-dist" || fail "the new shipped texts are not beside the edit"
[ "$(modeGroup "$data")" = "664 $gid" ] || fail "the upgrade changed the data file's mode or group"
[ "$(readlink "$root/usr/lib/miretona/miretonadata.csv")" = /etc/miretona/miretonadata.csv ] ||
  fail "the upgrade broke the program folder's link"
# A file nobody edited takes the new texts.
cp "$root/usr/share/miretona/miretonadata.csv" "$data"
repack "$version.2" '"もっと新しい","1","2","3","4","5","6","7","8","9"'
unattended "$out/miretona_$version.2.deb" "$version.2"
cmp -s "$root/usr/share/miretona/miretonadata.csv" "$data" || fail "an unedited data file kept the old texts"
# What the data editor and the upgrades leave beside the file goes with a purge too.
cp "$out/edited.csv" "$data.bak"
: >"$root/etc/miretona/.miretonadata.csv.AbC123"
dpkg_root --purge miretona
[ ! -e "$root/etc/miretona" ] || fail "purge left $(ls -A "$root/etc/miretona")"
[ ! -e "$root/usr/lib/miretona" ] || fail "purge left the program folder"

# Upgrades from the versions that shipped the data file as a dpkg conffile: such a package,
# made from this one (the file in /etc and in conffiles, no postinst), installed, then this
# package's successors over it, unattended.
tree=$out/tree-old
dpkg-deb -R "$deb" "$tree"
rm "$tree/DEBIAN/postinst"
cp "$tree/usr/share/miretona/miretonadata.csv" "$tree/etc/miretona/miretonadata.csv"
printf '/etc/miretona/miretonadata.csv\n' >>"$tree/DEBIAN/conffiles"
sed -i "s/^Version: .*/Version: $version~old/" "$tree/DEBIAN/control"
"${asroot[@]}" dpkg-deb -b "$tree" "$out/miretona_old.deb" >/dev/null
for edit in yes no; do
  root="$out/root-old-$edit"
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers" "$root/etc"
  : >"$root/var/lib/dpkg/status"
  : >"$root/var/lib/dpkg/available"
  printf 'root:x:0:\n' >"$root/etc/group"
  printf 'root:*::\n' >"$root/etc/gshadow"
  dpkg_root --install "$out/miretona_old.deb"
  data=$root/etc/miretona/miretonadata.csv
  [ "$edit" = no ] || printf '"予備","a","b","c","d","e","f","g","h","i"\r\n' | iconv -f UTF-8 -t CP932 >>"$data"
  cp "$data" "$out/before.csv"
  unattended "$out/miretona_$version.1.deb" "$version.1"
  if [ "$edit" = yes ]; then
    cmp -s "$out/before.csv" "$data" || fail "the upgrade from a conffile version lost the teacher's edit"
    cmp -s "$root/usr/share/miretona/miretonadata.csv" "$data.dpkg-dist" || fail "no new texts beside the kept edit"
  else
    cmp -s "$root/usr/share/miretona/miretonadata.csv" "$data" || fail "an unedited conffile kept the old texts"
  fi
  gid=$(awk -F: '$1 == "miretona" { print $3 }' "$root/etc/group")
  [ "$(modeGroup "$root/etc/miretona")" = "2775 $gid" ] || fail "data folder after the upgrade from a conffile version"
  [ "$(modeGroup "$data" %g)" = "$gid" ] || fail "data file's group after the upgrade from a conffile version"
done

echo "package: $(basename "$deb") ok (group miretona, edit kept unattended through changed shipped texts in $version.1, unedited file updated in $version.2, purge removed it, upgrades from a conffile version kept an edit and updated an unedited file); Depends: $depends"
