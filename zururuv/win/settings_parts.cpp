// The settings routines as the shell calls them: reset, load before the window exists, save when
// it is destroyed. The registry code saves the main window's rectangle and shows its messages
// through the shell.
#include "editor.h"
#include "view_settings.h"
#include "win/settings/settings_registry.h"

namespace {

HWND MainWindow() { return g_shell.mainWindow; }

[[maybe_unused]] const bool g_storageHooked = [] {
  SettingsStorage().mainWindow = MainWindow;
  SettingsStorage().showAppMessage = ShowAppMessage;
  return true;
}();

} // namespace

// Defaults, and the run-time state that goes with them.
void ResetSettings() {
  SetDefaultSettings();
  g_document.unicode = g_settings.unicode;
  g_document.bigEndian = 0;
  g_document.unix = g_settings.unix;
  g_shell.findDialog = nullptr;
  g_shell.recentPopup = nullptr;
  g_shell.startLine = g_shell.startChar = g_shell.selectionStart = g_shell.selectionEnd = 0;
  DeleteEditFont();
}

ZURURUV_PROVIDE(ResetSettings);
ZURURUV_PROVIDE(LoadSettingsFromRegistry);
ZURURUV_PROVIDE(SaveSettingsToRegistry);
