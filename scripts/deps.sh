#!/usr/bin/env bash
# Installs the Debian packages that are missing, without the packages they only recommend.
#   scripts/deps.sh run      what building and running the program need (./run.sh)
#   scripts/deps.sh package  that and what making the Debian package needs: dpkg-dev, whose
#                            dpkg-shlibdeps works out its Depends, and file, which that runs
#   scripts/deps.sh test     that and what the tests, benchmarks and package check need
#                            (./test.sh); the default
set -euo pipefail
run=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-multimedia-dev qt6-translations-l10n libqt6multimedia6 qt6-qpa-plugins
  libmspack-dev fonts-ipafont-gothic
  libxcb1-dev # the window placement asks the X server for the window manager's frame
  fp-utils # the help compiler; only its package, not the Pascal compiler it recommends
)
package=(dpkg-dev file)
test=(
  git xvfb xauth xdotool imagemagick x11-utils # git: the format check lists the tracked files
  libbenchmark-dev clang libclang-rt-14-dev clang-format
  python3 dbus-daemon libxcb-damage0-dev libxcb-xtest0-dev # bench/startup.sh and its X client
  fakeroot lintian appstream appstream-compose
  # the accessibility bus run: a session bus, the desktop's accessibility bus and a client
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  openbox xfwm4 wmctrl # tests/wm.sh: two real window managers and a maximise request
  weston xwayland qt6-wayland # tests/wayland.sh: a Wayland session with the toolkit's plugin
  # tests/orca.sh: the screen reader itself, speaking through espeak-ng to ALSA's null device
  orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng libasound2-plugins
)
case "${1:-test}" in
  run) pkgs=("${run[@]}") ;;
  package) pkgs=("${run[@]}" "${package[@]}") ;;
  test) pkgs=("${run[@]}" "${package[@]}" "${test[@]}") ;;
  *) echo "usage: $0 [run|package|test]" >&2; exit 2 ;;
esac
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
cannot() {
  printf 'deps.sh: cannot install the missing packages: %s.\nInstall them as root, then run this again:\n  apt-get install --no-install-recommends %s\n' \
    "$1" "${missing[*]}" >&2
  exit 1
}
asroot=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || cannot "this user is not root and sudo is not installed"
  # sudo asks for a password at a terminal; with none (a script, CI, ctest) it can only fail,
  # so say here what to do rather than leave it to sudo's own words.
  if ! sudo -n true 2>/dev/null && ! { : </dev/tty; } 2>/dev/null; then
    cannot "sudo wants a password and there is no terminal to ask for it"
  fi
  # sudo clears the environment: the setting that keeps debconf from asking goes on its line.
  asroot=(sudo DEBIAN_FRONTEND=noninteractive)
fi
export DEBIAN_FRONTEND=noninteractive
# A user sudo does not let in, or an archive out of reach, ends here with what to do next
# after the tool's own words.
{ "${asroot[@]}" apt-get update -q && "${asroot[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; } ||
  cannot "the install did not finish (the reason is above)"
