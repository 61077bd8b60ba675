# Wine with the X11 display driver, for programs that need real windows (message boxes, dialogs,
# the tray, screenshots). Sourced by wine-x11-run.sh and run-editor.sh.
#   x11_prefix_ready : a Wine prefix of its own (build/wine-prefix-x11) with the X11 driver
#   x11_display_ready: keeps DISPLAY, or starts a private Xvfb server when there is none
#   x11_cleanup      : stops that prefix's wineserver and the Xvfb server started here
here_x11=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEPREFIX=${SURVEY_X11_PREFIX:-$here_x11/../build/wine-prefix-x11}
source "$here_x11/wine-env.sh"
x11_xvfb_pid=
x11_fd_file=

x11_prefix_ready() { wine_prefix_ready x11; }

x11_display_ready() {
  [ -n "${DISPLAY:-}" ] && return 0
  x11_fd_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$x11_fd_file" >/dev/null 2>&1 &
  x11_xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$x11_fd_file" ] && break; sleep 0.1; done
  if [ ! -s "$x11_fd_file" ]; then echo "Xvfb did not start" >&2; return 1; fi
  export DISPLAY=:$(head -n1 "$x11_fd_file")
}

x11_cleanup() {
  "$SURVEY_WINESERVER" -k 2>/dev/null || true
  if [ -n "$x11_xvfb_pid" ]; then
    kill "$x11_xvfb_pid" 2>/dev/null || true
    wait "$x11_xvfb_pid" 2>/dev/null || true
  fi
  [ -z "$x11_fd_file" ] || rm -f "$x11_fd_file"
}
