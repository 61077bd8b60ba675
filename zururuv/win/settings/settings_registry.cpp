/*
 * Moves the global settings record g_settings to and from one registry key of the current user.
 * The table kSettingsValues drives this: each entry gives a value's name, type, size, field and
 * save group. Loading needs the key's default value to exist. It then reads every table entry, and
 * after that the clipboard, recent-file and filter values through the hooks installed with
 * SetSettingsStorageHooks. Saving writes the default value first and then the groups whose flags
 * are set. The filter keys are read and rewritten only while holding a named mutex shared by
 * running instances, and each side list is skipped while its hooks are unset.
 */
#include "win/settings/settings_registry.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Value-initialised, so every hook starts null and each side list is skipped until
// SetSettingsStorageHooks installs hooks.
SettingsStorageHooks g_hooks{};

// Sizes of the buffers for the default value and for texts stored beside the record.
constexpr DWORD kDefaultValueBytes = 2048;
// One more than the stored clipboard length, so a text of exactly kExtClipboardStoredChars
// characters fits with its terminator. A longer stored text is refused by QueryRegistryText.
constexpr DWORD kClipReadChars = kExtClipboardStoredChars + 1;

// Widens each UTF-16 unit one by one; the header's static_assert makes both units the same size,
// so the text is unchanged.
std::wstring Wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

void WriteDword(HKEY key, const wchar_t* name, int32_t value) {
  // The int32_t is stored as its unsigned bit pattern, so negative settings come back unchanged
  // when read as four raw bytes.
  DWORD data = static_cast<DWORD>(value);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
}

// length excludes the terminator and the byte count adds one character for it, so the value is a
// REG_SZ whose size counts its zero. Returns the registry error code.
LONG WriteText(HKEY key, const wchar_t* name, const wchar_t* text, size_t length) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>((length + 1) * sizeof(wchar_t)));
}

LONG WriteText(HKEY key, const wchar_t* name, const wchar_t* text) {
  return WriteText(key, name, text, std::wcslen(text));
}

// A text field's length comes from wcsnlen capped at one character less than the field, so the
// bytes written, terminator slot included, never pass readSize. For example, a 512-byte field
// gives at most 255 characters and 512 bytes. Binary fields are written whole at readSize bytes.
void WriteTableValue(HKEY key, EditorSettings& s, const SettingsValue& v) {
  void* field = SettingsField(s, v);
  const wchar_t* name = AsWide(v.name);
  switch (v.type) {
  case SettingsValueType::Dword: WriteDword(key, name, *static_cast<int32_t*>(field)); break;
  case SettingsValueType::Text: {
    const wchar_t* text = static_cast<const wchar_t*>(field);
    WriteText(key, name, text, wcsnlen(text, v.readSize / sizeof(wchar_t) - 1));
    break;
  }
  case SettingsValueType::Binary:
    RegSetValueExW(key, name, 0, REG_BINARY, static_cast<const BYTE*>(field), v.readSize);
    break;
  }
}

// Scans the whole table on each call and writes the entries of one group in table order.
void WriteGroup(HKEY key, EditorSettings& s, SettingsSaveGroup group) {
  for (size_t i = 0; i < kSettingsValueCount; ++i)
    if (kSettingsValues[i].group == group) WriteTableValue(key, s, kSettingsValues[i]);
}

// Texts go through QueryRegistryText with the field's capacity in characters. Every other type
// goes through QueryRegistryExact, so a DWORD or binary value of any other size leaves the field
// untouched. Returns 1 only when the field was filled.
int ReadTableValue(HKEY key, EditorSettings& s, const SettingsValue& v) {
  void* field = SettingsField(s, v);
  const wchar_t* name = AsWide(v.name);
  if (v.type == SettingsValueType::Text)
    return QueryRegistryText(key, name, static_cast<wchar_t*>(field), v.readSize / sizeof(wchar_t));
  return QueryRegistryExact(key, name, field, v.readSize);
}

// The default value is the marker that every save writes first. A default value larger than
// kDefaultValueBytes counts as missing, because QueryRegistryValue refuses values that do not fit.
bool HasDefaultValue(HKEY key) {
  std::vector<BYTE> buffer(kDefaultValueBytes);
  return QueryRegistryValue(key, nullptr, buffer.data(), kDefaultValueBytes) != 0;
}

// The mutex that guards the filter keys between running instances, owned on return.
HANDLE AcquireFilterMutex() {
  // When another process made the mutex first, CreateMutexW opens the existing one, so every
  // instance waits on the same object.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, AsWide(kFilterMutexName));
  if (!mutex) return nullptr;
  DWORD wait = WaitForSingleObject(mutex, INFINITE);
  // WAIT_ABANDONED still grants ownership when the previous owner exited without releasing. Any
  // other result means the mutex is not held, so the handle is closed and null returned.
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return nullptr;
  }
  return mutex;
}

// Ownership is given up before the handle is closed. Callers pair each non-null AcquireFilterMutex
// with exactly one call.
void ReleaseFilterMutex(HANDLE mutex) {
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

// Loads filters only when the Filter key and its Shell subkey both open and both carry a default
// value. The mutex is held for the whole read, so another instance's SaveFilters cannot delete the
// keys midway.
void LoadFilters(HKEY appKey) {
  if (!g_hooks.appendFilter) return;
  HANDLE mutex = AcquireFilterMutex();
  if (!mutex) return;
  HKEY filterKey = nullptr, shellKey = nullptr;
  if (RegOpenKeyExW(appKey, AsWide(kFilterKeyName), 0, KEY_READ, &filterKey) == ERROR_SUCCESS &&
      RegOpenKeyExW(filterKey, AsWide(kFilterShellKeyName), 0, KEY_READ, &shellKey) == ERROR_SUCCESS &&
      HasDefaultValue(filterKey) && HasDefaultValue(shellKey)) {
    std::vector<wchar_t> name(kFilterValueNameChars);
    std::vector<wchar_t> command(kFilterCommandChars);
    std::vector<wchar_t> description(kFilterDescriptionChars);
    // Enumerates the Filter key's values by index until RegEnumValueW fails. Each value name is
    // the base of the Shell key's command value (base plus c) and description value (base plus d).
    for (DWORD index = 0;; ++index) {
      wchar_t filterName[kFilterNameChars];
      DWORD nameChars = kFilterValueNameChars;
      // Both sizes are reset on every pass because RegEnumValueW overwrites them. A name or data
      // too large for its buffer makes the call fail and ends the loop.
      DWORD dataBytes = sizeof filterName;
      if (RegEnumValueW(filterKey, index, name.data(), &nameChars, nullptr, nullptr,
                        reinterpret_cast<BYTE*>(filterName), &dataBytes) != ERROR_SUCCESS)
        break;
      if (nameChars == 0) continue; // the default value
      // A name that cannot be terminated within kFilterNameChars ends the whole load instead of
      // being skipped.
      if (!TerminateRegistryText(filterName, kFilterNameChars, dataBytes)) break;
      std::wstring base(name.data(), nameChars);
      // Cleared before the queries because QueryRegistryText leaves the buffer unchanged on
      // failure. A missing command or description is therefore passed as empty text, not as the
      // previous filter's.
      command[0] = description[0] = 0;
      QueryRegistryText(shellKey, (base + L"c").c_str(), command.data(), kFilterCommandChars);
      QueryRegistryText(shellKey, (base + L"d").c_str(), description.data(), kFilterDescriptionChars);
      // appendFilter returning 0 ends the load; filters already appended stay in the list.
      if (!g_hooks.appendFilter(filterName, command.data(), description.data())) break;
    }
  }
  if (shellKey) RegCloseKey(shellKey);
  if (filterKey) RegCloseKey(filterKey);
  ReleaseFilterMutex(mutex);
}

// Under the mutex, both keys are deleted and recreated with a default value, and each filled slot
// is then written. Values of filters no longer in the list therefore disappear.
void SaveFilters(HKEY appKey) {
  // Without a filter list there is nothing to replace the stored filters with.
  if (!g_hooks.getFilterName || !g_hooks.getFilterCommand || !g_hooks.getFilterDescription) return;
  HANDLE mutex = AcquireFilterMutex();
  if (!mutex) return;
  // The Shell subkey goes first because RegDeleteKeyW cannot remove a key that still has subkeys.
  RegDeleteKeyW(appKey, L"Filter\\Shell");
  RegDeleteKeyW(appKey, AsWide(kFilterKeyName));
  HKEY filterKey = nullptr, shellKey = nullptr;
  // Slot values are written only after both keys were created and both default values written.
  if (RegCreateKeyExW(appKey, AsWide(kFilterKeyName), 0, nullptr, 0, KEY_WRITE, nullptr, &filterKey, nullptr) ==
          ERROR_SUCCESS &&
      RegCreateKeyExW(filterKey, AsWide(kFilterShellKeyName), 0, nullptr, 0, KEY_WRITE, nullptr, &shellKey, nullptr) ==
          ERROR_SUCCESS &&
      WriteText(filterKey, nullptr, AsWide(kSettingsVersion)) == ERROR_SUCCESS &&
      WriteText(shellKey, nullptr, AsWide(kSettingsVersion)) == ERROR_SUCCESS) {
    for (int slot = 0; slot < kFilterSlots; ++slot) {
      const wchar_t* name = g_hooks.getFilterName(slot);
      const wchar_t* command = g_hooks.getFilterCommand(slot);
      const wchar_t* description = g_hooks.getFilterDescription(slot);
      // A slot lacking any one of its three texts is skipped entirely, so a name is only written
      // together with its command and description.
      if (!name || !command || !description) continue;
      WriteText(filterKey, Wide(FilterValueName(slot)).c_str(), name);
      WriteText(shellKey, Wide(FilterValueName(slot, u'c')).c_str(), command);
      WriteText(shellKey, Wide(FilterValueName(slot, u'd')).c_str(), description);
    }
  }
  if (shellKey) RegCloseKey(shellKey);
  if (filterKey) RegCloseKey(filterKey);
  ReleaseFilterMutex(mutex);
}

// Every slot is written, empty ones included, so an unused slot overwrites an earlier text with an
// empty string.
void SaveClips(HKEY key) {
  if (!g_hooks.isExtClipboardUsed || !g_hooks.getExtClipboardText || !g_hooks.getExtClipboardLength) return;
  for (int slot = 0; slot < kExtClipboardCount; ++slot) {
    std::wstring name = Wide(IndexedValueName(u"clip", slot));
    const wchar_t* text = g_hooks.isExtClipboardUsed(slot) ? g_hooks.getExtClipboardText(slot) : nullptr;
    // An unused slot, or a negative length from the hook, gives length 0 and an empty value.
    int length = text ? g_hooks.getExtClipboardLength(slot) : 0;
    if (length < 0) length = 0;
    if (length <= kExtClipboardStoredChars) {
      WriteText(key, name.c_str(), text ? std::wstring(text, length).c_str() : L"");
      continue;
    }
    // A longer text keeps its first kExtClipboardStoredChars characters, and the user is told
    // which slot was cut if a message hook is set. In the tests, 1500 characters are stored as
    // 1023.
    WriteText(key, name.c_str(), std::wstring(text, kExtClipboardStoredChars).c_str());
    if (g_hooks.showAppMessage) {
      std::u16string message = ExtClipboardTruncatedMessage(slot);
      g_hooks.showAppMessage(Wide(message).c_str());
    }
  }
}

// One buffer serves every slot. setExtClipboard is called only for slots whose value was read,
// empty texts included.
void LoadClips(HKEY key) {
  if (!g_hooks.setExtClipboard) return;
  std::vector<wchar_t> text(kClipReadChars);
  for (int slot = 0; slot < kExtClipboardCount; ++slot)
    if (QueryRegistryText(key, Wide(IndexedValueName(u"clip", slot)).c_str(), text.data(), kClipReadChars))
      g_hooks.setExtClipboard(text.data(), slot);
}

// Always writes kRecentFileCount values, empty for missing entries. Each is cut to
// kRecentFileChars - 1 characters so it fits the fixed buffer of LoadRecentFiles when read back.
void SaveRecentFiles(HKEY key) {
  if (!g_hooks.getRecentFile) return;
  for (int i = 0; i < kRecentFileCount; ++i) {
    const wchar_t* path = g_hooks.getRecentFile(i);
    std::wstring stored = path ? std::wstring(path, wcsnlen(path, kRecentFileChars - 1)) : L"";
    WriteText(key, Wide(IndexedValueName(u"recent", i)).c_str(), stored.c_str());
  }
}

// Adds entries from index 0 upward and skips empty or unreadable ones, so the editor receives them
// oldest first.
void LoadRecentFiles(HKEY key) {
  if (!g_hooks.addRecentFile) return;
  wchar_t path[kRecentFileChars];
  for (int i = 0; i < kRecentFileCount; ++i)
    if (QueryRegistryText(key, Wide(IndexedValueName(u"recent", i)).c_str(), path, kRecentFileChars) && path[0])
      g_hooks.addRecentFile(path);
}

// Reads a value into a scratch buffer; bytes is what was read.
bool ReadValue(HKEY key, const wchar_t* name, std::vector<BYTE>& data, DWORD size, DWORD* bytes) {
  // At least one byte is allocated so data.data() points at a buffer even for size 0. A value
  // larger than size fails the query, and got is checked as well so no more than size bytes are
  // ever copied.
  data.assign(size ? size : 1, 0);
  DWORD got = size;
  if (RegQueryValueExW(key, name, nullptr, nullptr, data.data(), &got) != ERROR_SUCCESS || got > size) return false;
  *bytes = got;
  return true;
}

} // namespace

// Copies the whole set, so any hook left null in the argument switches its list off.
void SetSettingsStorageHooks(const SettingsStorageHooks& hooks) { g_hooks = hooks; }
// Returns the stored set by reference, so single hooks can be changed in place.
SettingsStorageHooks& SettingsStorage() { return g_hooks; }

// Reads into a scratch buffer first, so the caller's buffer is written only on success and only
// with the bytes that were read.
int QueryRegistryValue(HKEY key, const wchar_t* name, void* buffer, DWORD size) {
  std::vector<BYTE> data;
  DWORD bytes = 0;
  if (!ReadValue(key, name, data, size, &bytes)) return 0;
  std::memcpy(buffer, data.data(), bytes);
  return 1;
}

// Like QueryRegistryValue, but a value of any other length, shorter ones included, is refused. A
// 2-byte value therefore cannot fill half of a DWORD field.
int QueryRegistryExact(HKEY key, const wchar_t* name, void* buffer, DWORD size) {
  std::vector<BYTE> data;
  DWORD bytes = 0;
  if (!ReadValue(key, name, data, size, &bytes) || bytes != size) return 0;
  std::memcpy(buffer, data.data(), bytes);
  return 1;
}

// Works on a zeroed scratch buffer of capacity characters, so the caller's buffer is untouched on
// failure. On success the whole capacity is copied, so the characters after the terminator come
// from that scratch buffer.
int QueryRegistryText(HKEY key, const wchar_t* name, wchar_t* buffer, DWORD capacity) {
  std::vector<BYTE> data;
  DWORD bytes = 0;
  if (capacity == 0 || !ReadValue(key, name, data, capacity * sizeof(wchar_t), &bytes)) return 0;
  if (!TerminateRegistryText(reinterpret_cast<wchar_t*>(data.data()), capacity, bytes)) return 0;
  std::memcpy(buffer, data.data(), capacity * sizeof(wchar_t));
  return 1;
}

// Returns 0 without touching g_settings when the key or its default value is missing. Otherwise
// each table entry that reads successfully overwrites its field, and the others keep their current
// values.
int LoadSettingsFromRegistry() {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, AsWide(kSettingsKeyPath), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  if (!HasDefaultValue(key)) {
    RegCloseKey(key);
    return 0;
  }
  EditorSettings& s = g_settings;
  for (size_t i = 0; i < kSettingsValueCount; ++i) {
    const SettingsValue& v = kSettingsValues[i];
    if (!ReadTableValue(key, s, v)) continue;
    // The flags are set only when a LOGFONT value was accepted at its exact size; a 91-byte value
    // leaves them as they were.
    if (v.offset == offsetof(EditorSettings, fixedfontlog)) s.fixedfontlogRead = 1;
    if (v.offset == offsetof(EditorSettings, proportfontlog)) s.proportfontlogRead = 1;
  }
  // The side lists are read after the record, each only when its hooks are set; the filters also
  // wait for the mutex.
  LoadClips(key);
  LoadRecentFiles(key);
  LoadFilters(key);
  RegCloseKey(key);
  return 1;
}

bool GetRestoredWindowRect(HWND window, RECT* rect) {
  if (!window || !IsWindow(window)) return false;
  // A window that is neither minimised nor maximised already has its restored rectangle, so
  // GetWindowRect is enough.
  if (!IsIconic(window) && !IsZoomed(window)) return GetWindowRect(window, rect) != 0;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(window, &placement)) return false;
  *rect = placement.rcNormalPosition;
  // The restored rectangle counts from the work area unless the window is a tool window.
  if (!(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // rcNormalPosition counts from the work area. Shifting by the work area's offset within the
    // monitor gives screen coordinates: with a 40-pixel bar along the top, a top of 80 becomes
    // 120.
    if (GetMonitorInfoW(MonitorFromRect(rect, MONITOR_DEFAULTTOPRIMARY), &monitor))
      OffsetRect(rect, monitor.rcWork.left - monitor.rcMonitor.left, monitor.rcWork.top - monitor.rcMonitor.top);
  }
  return true;
}

// Returns 0 only when the key cannot be opened or its default value cannot be written; failures of
// the later writes are not reported.
int SaveSettingsToRegistry(int force) {
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, AsWide(kSettingsKeyPath), 0, nullptr, 0, KEY_WRITE | KEY_READ, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return 0;
  if (WriteText(key, nullptr, AsWide(kSettingsVersion)) != ERROR_SUCCESS) {
    RegCloseKey(key);
    return 0;
  }
  EditorSettings& s = g_settings;
  // The Always group is written even when saving is off, so the switched-off save flag itself is
  // stored.
  WriteGroup(key, s, SettingsSaveGroup::Always);
  // force only overrides the save setting; the individual group flags still decide below.
  if (!s.save && !force) {
    RegCloseKey(key);
    return 1;
  }
  WriteGroup(key, s, SettingsSaveGroup::WithSave);

  RECT rect;
  // The rectangle is copied into the record before the Position and Size groups are written.
  // Without a window, left, top, width and height keep their earlier values.
  if (g_hooks.mainWindow && GetRestoredWindowRect(g_hooks.mainWindow(), &rect)) {
    s.left = rect.left;
    s.top = rect.top;
    s.width = rect.right - rect.left;
    s.height = rect.bottom - rect.top;
  }
  if (s.savewndpos) WriteGroup(key, s, SettingsSaveGroup::Position);
  if (s.savewndsize) WriteGroup(key, s, SettingsSaveGroup::Size);
  if (s.saveoptions) WriteGroup(key, s, SettingsSaveGroup::Options);
  if (s.savesettings) WriteGroup(key, s, SettingsSaveGroup::Settings);
  // SaveFilters can block on another instance's mutex after everything above is already written,
  // which the cross-process test observes.
  if (s.savefilters) SaveFilters(key);
  if (s.savedialogs) WriteGroup(key, s, SettingsSaveGroup::Dialogs);
  if (s.saveclips) SaveClips(key);
  if (s.recent) SaveRecentFiles(key);
  RegCloseKey(key);
  return 1;
}
