// Reading and writing the editor's settings in the registry of the current
// user ("Software\Brenlow\NIB Zururuv"), with the text filters in the
// subkeys "Filter" and "Filter\Shell" under the mutex "NIB Zururuv".
#pragma once

#include <windows.h>

#include "text/settings.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

inline const wchar_t* AsWide(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
inline wchar_t* AsWide(char16_t* s) { return reinterpret_cast<wchar_t*>(s); }

// The parts of the editor whose contents are stored beside the settings: the
// text filters, the extended clipboards, the recent files, and the shell.
// A part that is not set is neither read nor written.
struct SettingsStorageHooks {
  // Text filters: a slot's texts, null when that slot is empty.
  const wchar_t* (*getFilterName)(int slot);
  const wchar_t* (*getFilterCommand)(int slot);
  const wchar_t* (*getFilterDescription)(int slot);
  // 0 when the list is full or memory is short.
  int (*appendFilter)(const wchar_t* name, const wchar_t* command, const wchar_t* description);
  // Extended clipboards 0 to 8.
  int (*isExtClipboardUsed)(int slot);
  const wchar_t* (*getExtClipboardText)(int slot);
  int (*getExtClipboardLength)(int slot);
  void (*setExtClipboard)(const wchar_t* text, int slot);
  // Recent files 0 (oldest) to 9 (newest); null or empty when there is none.
  void (*addRecentFile)(const wchar_t* path);
  const wchar_t* (*getRecentFile)(int index);
  // The main window (its rectangle is saved) and the message box of the program.
  HWND (*mainWindow)();
  void (*showAppMessage)(const wchar_t* text);
};

void SetSettingsStorageHooks(const SettingsStorageHooks& hooks);
SettingsStorageHooks& SettingsStorage();

// 1 when the value exists and fits into size bytes (copied into buffer), else 0
// and the buffer is left as it was. The value's type is not looked at.
int QueryRegistryValue(HKEY key, const wchar_t* name, void* buffer, DWORD size);
// A value that must have exactly size bytes (a DWORD, a LOGFONT).
int QueryRegistryExact(HKEY key, const wchar_t* name, void* buffer, DWORD size);
// A text into a buffer of capacity characters, always terminated; a text
// that does not fit with its terminator is not read.
int QueryRegistryText(HKEY key, const wchar_t* name, wchar_t* buffer, DWORD capacity);

// 1 when the key and its default value were found.
int LoadSettingsFromRegistry();
// 1 when the key could be opened for writing and its default value written;
// force writes the groups also when the "save" setting is off.
int SaveSettingsToRegistry(int force);

// The outer rectangle of a window as it is when restored, also while it is
// minimised or maximised, in screen coordinates.
bool GetRestoredWindowRect(HWND window, RECT* rect);
