#!/usr/bin/env bash
# Runs a Windows program under wine64 in the project's private prefix.
# Used as CMAKE_CROSSCOMPILING_EMULATOR, so ctest runs every Windows test through it.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-env.sh"
wine_session_ready
exec "$SURVEY_WINE" "$@"
