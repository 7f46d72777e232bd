# Sourced by the scripts that run the program on a private X server of their own.
#
# xvfb_start [--log FILE] [--wait SECONDS] [--reset] [--close FD]... [--] [COMMAND PREFIX...]
#   Starts Xvfb (1280x800, 24 bits, no TCP) on a display it picks itself (-displayfd), so a
#   display another run holds cannot collide with this one, and waits until it accepts
#   connections. With -noreset it does not start afresh each time its last client (xdpyinfo,
#   xdotool) goes. On success it sets xvfb (the server's pid) and exports DISPLAY. On failure it
#   returns 1 with the reason in xvfb_error (no display within the wait, or the server ended,
#   with the last lines it wrote), and stops the server if it still runs.
#   --log FILE    the server's output goes there (else it is kept only to explain a failure)
#   --wait S      how long to wait for the display, 30 s unless told
#   --reset       let the server reset when its last client leaves (no -noreset), as a
#                 session's server does: what the start-up benchmark measures against
#   --close FD    a descriptor the server must not inherit (a lock that has to end with the
#                 script, not with the server)
#   PREFIX        a command the server runs under, such as taskset -c 0-1
xvfb_start() {
  local log="" wait=30 noreset=-noreset close=() own_log=""
  while [ $# -gt 0 ]; do
    case $1 in
      --log) log=$2; shift 2 ;;
      --wait) wait=$2; shift 2 ;;
      --reset) noreset=""; shift ;;
      --close) close+=("$2"); shift 2 ;;
      --) shift; break ;;
      *) break ;;
    esac
  done
  xvfb_error=""
  if [ -z "$log" ]; then
    log=$(mktemp "${TMPDIR:-/tmp}/xvfb.XXXXXX")
    own_log=$log
  fi
  # A pipe this shell holds open at both ends: Xvfb writes its display's number into it once
  # it accepts connections, and reading it never meets an end of file while the server starts.
  local fd number="" part fd_close
  exec {fd}<> <(:)
  (
    for fd_close in "${close[@]}"; do eval "exec $fd_close>&-"; done
    exec "$@" Xvfb -displayfd "$fd" $noreset -screen 0 1280x800x24 -nolisten tcp >"$log" 2>&1
  ) &
  xvfb=$!
  local tries=$((wait * 10))
  while [ "$tries" -gt 0 ]; do
    # The number and its newline come in two writes; a read that times out between them keeps
    # what it has read.
    if read -r -t 0.1 -u "$fd" part; then
      number+=$part
      break
    fi
    number+=$part
    kill -0 "$xvfb" 2>/dev/null || { number=""; break; }
    tries=$((tries - 1))
  done
  exec {fd}>&-
  if [ -z "$number" ]; then
    if kill -0 "$xvfb" 2>/dev/null; then
      xvfb_error="Xvfb did not start within $wait s: $(tail -n 3 "$log" | paste -sd' ')"
      kill "$xvfb" 2>/dev/null || true
    else
      xvfb_error="Xvfb ended without a display: $(tail -n 3 "$log" | paste -sd' ')"
    fi
    [ -z "$own_log" ] || rm -f "$own_log"
    return 1
  fi
  [ -z "$own_log" ] || rm -f "$own_log"
  export DISPLAY=:$number
}
