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

# Wine draws a window's caption buttons with the symbol font Marlett. Debian's Wine 8 is built
# to look for its own fonts in its data folder's "../fonts" instead of its "fonts" (the text
# compiled into win32u.so is "\../fonts\"), so it never reads /usr/share/wine/fonts, where
# fonts-wine puts marlett.ttf: Marlett falls back to another font, whose letters 0, 1 and r
# then stand on the buttons. Wine does read the prefix's Windows font folder: a copy goes there
# (through a temporary name, since tests start side by side).
wine_fonts_ready() {
  local font=/usr/share/wine/fonts/marlett.ttf fonts=$WINEPREFIX/drive_c/windows/Fonts
  if [ -f "$font" ] && [ -d "$fonts" ] && [ ! -f "$fonts/marlett.ttf" ]; then
    cp "$font" "$fonts/.marlett.$$" && mv -f "$fonts/.marlett.$$" "$fonts/marlett.ttf"
  fi
}

# Creates the prefix once (under a lock, since ctest runs tests side by side)
# and selects the display driver: null (the default) so that windows work without a display,
# or the one named as argument (x11 for the prefix of programs that need real windows).
wine_prefix_ready() {
  local driver=${1:-null}
  if [ -f "$WINEPREFIX/.survey-ready" ]; then
    wine_fonts_ready
    return 0
  fi
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.survey-ready" ]; then
      "$SURVEY_WINE" wineboot -i >/dev/null 2>&1 </dev/null 9>&- || true
      "$SURVEY_WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$driver" /f >/dev/null 2>&1
      "$SURVEY_WINESERVER" -w
      wine_fonts_ready
      touch "$WINEPREFIX/.survey-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
}

# Makes sure a persistent wineserver runs for the prefix, then runs one program with its output
# sent nowhere. The first Wine program of a server starts Wine's background services, which
# inherit its output handles, and a test runner reading a test's output would otherwise wait
# for those services to end. The warm-up runs every time (about 0.3 s), so a server started
# by hand without it cannot make the next test hang.
wine_session_ready() {
  wine_prefix_ready
  (
    flock 9
    # The server and the services must not inherit the lock (descriptor 9).
    "$SURVEY_WINESERVER" -p >/dev/null 2>&1 </dev/null 9>&- || true
    "$SURVEY_WINE" cmd /c exit >/dev/null 2>&1 </dev/null 9>&- || true
  ) 9>"$WINEPREFIX.session.lock"
}
