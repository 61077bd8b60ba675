#!/usr/bin/env bash
# Builds zururuv.exe and starts it under Wine on a file (default: zururuv/samples/sample.txt).
# With a display the editor stays open until you close it; without one it runs on a private Xvfb
# server and is closed again. Either way a screenshot of the screen goes to
# build/zururuv-screenshot.png (or the path in $ZURURUV_SCREENSHOT).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
file=$(realpath "${1:-zururuv/samples/sample.txt}")
shot=${ZURURUV_SCREENSHOT:-$top/build/zururuv-screenshot.png}
bash scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j4 --target zururuv >/dev/null

source scripts/wine-x11-env.sh
trap x11_cleanup EXIT
had_display=${DISPLAY:-}
x11_prefix_ready
x11_display_ready
# Without a window manager (Xvfb) the editor runs inside a Wine desktop, which draws the captions.
if [ -n "$had_display" ]; then
  "$SURVEY_WINE" build/windows/bin/zururuv.exe "Z:${file//\//\\}" &
  pattern=' - NIB Zururuv$'
else
  "$SURVEY_WINE" explorer /desktop=zururuv,1024x768 build/windows/bin/zururuv.exe "Z:${file//\//\\}" &
  pattern='Wine desktop'
fi
editor=$!
window=
for _ in $(seq 150); do
  window=$(xdotool search --name "$pattern" 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
if [ -z "$window" ]; then echo "run-editor: the editor window did not appear" >&2; exit 1; fi
sleep 3  # let it paint
mkdir -p "$(dirname "$shot")"
import -window "$window" "$shot"
echo "run-editor: screenshot of the editor in $shot"
if [ -n "$had_display" ]; then
  wait "$editor" || true
fi
# Without a display, leaving ends the Wine desktop and the editor with it (x11_cleanup).
