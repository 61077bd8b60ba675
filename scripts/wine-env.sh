# Shared Wine settings; sourced by the scripts that run Windows programs.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$top/build/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=win64
# No desktop integration, no Mono or Gecko download prompts.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d}
if [ -x /usr/lib/wine/wine64 ]; then SURVEY_WINE=/usr/lib/wine/wine64; else SURVEY_WINE=$(command -v wine64 || command -v wine); fi
if [ -x /usr/lib/wine/wineserver64 ]; then SURVEY_WINESERVER=/usr/lib/wine/wineserver64; else SURVEY_WINESERVER=$(command -v wineserver); fi
export SURVEY_WINE SURVEY_WINESERVER

# Creates the prefix once (under a lock, since ctest runs tests side by side)
# and selects the null display driver so that windows work without a display.
wine_prefix_ready() {
  [ -f "$WINEPREFIX/.survey-ready" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.survey-ready" ]; then
      "$SURVEY_WINE" wineboot -i >/dev/null 2>&1 </dev/null 9>&- || true
      "$SURVEY_WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
      "$SURVEY_WINESERVER" -w
      touch "$WINEPREFIX/.survey-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
}

# Makes sure a persistent wineserver runs for the prefix. When this call starts it, one
# program is run first with its output sent nowhere: the first Wine program of a server
# starts Wine's background services, which inherit its output handles, and a test runner
# reading a test's output would otherwise wait for those services to end.
wine_session_ready() {
  wine_prefix_ready
  (
    flock 9
    # The server and the services must not inherit the lock (descriptor 9).
    if "$SURVEY_WINESERVER" -p >/dev/null 2>&1 </dev/null 9>&-; then
      "$SURVEY_WINE" cmd /c exit >/dev/null 2>&1 </dev/null 9>&- || true
    fi
  ) 9>"$WINEPREFIX.session.lock"
}
