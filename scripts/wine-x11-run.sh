#!/usr/bin/env bash
# Runs a Windows program under wine64 with the X11 display driver in its own prefix, on the current
# display or on a private Xvfb server when there is none. Used by the editor's robot test.
set -euo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-x11-env.sh"
trap x11_cleanup EXIT
x11_prefix_ready
x11_display_ready
"$SURVEY_WINE" "$@"
