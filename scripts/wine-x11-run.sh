#!/usr/bin/env bash
# Runs a Windows program under wine64 with the X11 display driver, in a Wine prefix of its own
# (build/wine-prefix-x11), on the current display or, when there is none, on a private Xvfb server
# started for this run. Used for programs that need real windows: message boxes, dialogs, the tray.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEPREFIX=${SURVEY_X11_PREFIX:-$here/../build/wine-prefix-x11}
source "$here/wine-env.sh"

mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  if [ ! -f "$WINEPREFIX/.survey-ready" ]; then
    "$SURVEY_WINE" wineboot -i >/dev/null 2>&1 || true
    "$SURVEY_WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f >/dev/null 2>&1
    "$SURVEY_WINESERVER" -w
    touch "$WINEPREFIX/.survey-ready"
  fi
) 9>"$WINEPREFIX.lock"

xvfb_pid=
cleanup() {
  "$SURVEY_WINESERVER" -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  [ -n "${xvfb_fd_file:-}" ] && rm -f "$xvfb_fd_file"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  xvfb_fd_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$xvfb_fd_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$xvfb_fd_file" ] && break; sleep 0.1; done
  [ -s "$xvfb_fd_file" ] || { echo "wine-x11-run: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$(head -n1 "$xvfb_fd_file")
fi
"$SURVEY_WINE" "$@"
