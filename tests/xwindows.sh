# Sourced by the scripts that find the program's windows on an X server and read their places
# back from it. Every wait is bounded: a window that never comes (or never goes) is a failure
# the caller reports, not a hang.

# window TITLE: waits up to 10 s for a visible window with exactly this title; prints its id.
window() {
  local id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) && [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}

# gone TITLE: waits up to 5 s until no visible window has this title.
gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.05
  done
  return 1
}

# client ID: the window's place on the screen as the X server has it, "x y width height".
client() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /^ *Width:/{w=$2} /^ *Height:/{h=$2} END{print x, y, w, h}'
}

# sized WIDTH HEIGHT [SECONDS]: waits (2 s unless told) for a visible window of the program
# without a title (the splash, a popup), found by its size to a pixel (a scaled size is
# rounded); prints its id.
sized() {
  local id w h
  for _ in $(seq $((${3:-2} * 50))); do
    for id in $(xdotool search --onlyvisible --classname miretona 2>/dev/null); do
      read -r _ _ w h <<<"$(client "$id" 2>/dev/null)"
      [ -n "$w" ] && [ $((w - $1)) -ge -1 ] && [ $((w - $1)) -le 1 ] &&
        [ $((h - $2)) -ge -1 ] && [ $((h - $2)) -le 1 ] && { echo "$id"; return 0; }
    done
    sleep 0.02
  done
  return 1
}
