// The editor's settings record: every persistent option, its defaults and
// the names, types and sizes under which it is stored in the registry.
// Pure code: the Win32 side (zururuv/win/settings/) reads and writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Text of the record: the platform's wide character on Windows (UTF-16),
// char16_t elsewhere. The two fonts are the wide-character LOGFONT of Windows
// (92 bytes); natively a record of the same layout stands in for it.
#ifdef _WIN32
#include <windows.h>
using SettingsChar = wchar_t;
using SettingsLogFont = LOGFONTW;
#define SETTINGS_TEXT(s) L##s
#else
using SettingsChar = char16_t;
struct SettingsLogFont {
  int32_t lfHeight;
  int32_t lfWidth;
  int32_t lfEscapement;
  int32_t lfOrientation;
  int32_t lfWeight;
  uint8_t lfItalic;
  uint8_t lfUnderline;
  uint8_t lfStrikeOut;
  uint8_t lfCharSet;
  uint8_t lfOutPrecision;
  uint8_t lfClipPrecision;
  uint8_t lfQuality;
  uint8_t lfPitchAndFamily;
  char16_t lfFaceName[32];
};
#define SETTINGS_TEXT(s) u##s
#endif
static_assert(sizeof(SettingsChar) == 2, "settings texts are UTF-16");
static_assert(sizeof(SettingsLogFont) == 92);
using SettingsString = std::basic_string<SettingsChar>;
using SettingsStringView = std::basic_string_view<SettingsChar>;

// Window position and size value meaning "let the system choose" (CW_USEDEFAULT).
constexpr int32_t kSettingsUseDefault = INT32_MIN;

// Text capacities in characters (the registry read size in bytes divided by two).
constexpr int kExtensionChars = 10;
constexpr int kFilterChars = 1023;
constexpr int kQuoteTextChars = 512;
constexpr int kCloseLinesTextChars = 512;
constexpr int kTranslateChars = 256;
constexpr int kExtReplaceChars = 5120;
constexpr int kSortTextChars = 256;
constexpr int kSortLevels = 3;

// Texts that are not part of the record but stored beside it.
constexpr int kExtClipboardCount = 9;
constexpr int kExtClipboardStoredChars = 1023; // clip%d: read size 2048 bytes
constexpr int kRecentFileCount = 10;
constexpr int kRecentFileChars = 261; // recent%d: read size 522 bytes
constexpr int kFilterSlots = 50;
constexpr int kFilterNameChars = 32;          // at most 31 characters
constexpr int kFilterCommandChars = 1024;     // at most 1023
constexpr int kFilterDescriptionChars = 4096; // at most 4095
constexpr int kFilterValueNameChars = 1024;   // name capacity when enumerating "Filter"

// Each field is named by its registry value; the initial values are the defaults.
struct EditorSettings {
  int32_t save = 1;
  int32_t savewndpos = 0;
  int32_t savewndsize = 0;
  int32_t saveoptions = 1;
  int32_t savesettings = 1;
  int32_t savefilters = 1;
  int32_t savedialogs = 1;
  int32_t saveclips = 1;
  int32_t top = kSettingsUseDefault;
  int32_t left = kSettingsUseDefault;
  int32_t width = kSettingsUseDefault;
  int32_t height = kSettingsUseDefault;
  int32_t wordwrap = 0;
  int32_t status = 1; // status bar: its height in pixels when shown, 0 when hidden
  int32_t ontop = 0;
  int32_t leftmargin = 10;
  int32_t tabsize = 8;
  int32_t textlimit = 4194304;
  int32_t unicode = 0;
  int32_t unix = 0;
  int32_t addextension = 1;
  SettingsChar extension[kExtensionChars] = SETTINGS_TEXT("txt");
  SettingsChar filter[kFilterChars] = SETTINGS_TEXT("Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
  int32_t perselintools = 1;
  int32_t selinfr = 1;
  int32_t font = 1;
  int32_t fixedfont = 0;
  int32_t proportfont = 0;
  SettingsLogFont fixedfontlog = {};
  SettingsLogFont proportfontlog = {};
  SettingsChar quotetext[kQuoteTextChars] = SETTINGS_TEXT("> ");
  SettingsChar closelnstext[kCloseLinesTextChars] = {};
  int32_t closelnsnnmpt = 0;
  SettingsChar trfind[kTranslateChars] = {};
  SettingsChar trreplace[kTranslateChars] = {};
  SettingsChar exrfind[kExtReplaceChars] = {};
  SettingsChar exrreplace[kExtReplaceChars] = {};
  int32_t exrmatch = 0;
  SettingsChar sortdelim[kSortLevels][kSortTextChars] = {SETTINGS_TEXT("\t"), SETTINGS_TEXT("\t"), SETTINGS_TEXT("\t")};
  SettingsChar sortignore[kSortLevels][kSortTextChars] = {};
  SettingsChar sortignexc[kSortLevels][kSortTextChars] = {};
  int32_t recent = 1;
  int32_t autounix = 0;
  int32_t incundrsc = 1;
  int32_t esc = 1;
  int32_t wwgoto = 0;
  // Not stored: whether fixedfontlog and proportfontlog came from the registry.
  int32_t fixedfontlogRead = 0;
  int32_t proportfontlogRead = 0;
};

// The one settings record of the program.
extern EditorSettings g_settings;

// Every field of the record to its default; both LOGFONTs zeroed and not read.
void SetDefaultSettings(EditorSettings& s);
void SetDefaultSettings();

enum class SettingsValueType { Dword, Text, Binary };

// When SaveSettingsToRegistry writes a value.
enum class SettingsSaveGroup { Always, WithSave, Position, Size, Options, Settings, Dialogs };

struct SettingsValue {
  const char16_t* name;
  SettingsValueType type;
  uint32_t readSize; // bytes
  SettingsSaveGroup group;
  size_t offset; // of the field in EditorSettings
};

// The values of the record in the order of the value-name table.
extern const SettingsValue kSettingsValues[];
extern const size_t kSettingsValueCount;

// The field of a value in a record.
void* SettingsField(EditorSettings& s, const SettingsValue& v);
const SettingsValue* FindSettingsValue(std::u16string_view name);

// Name of the registry key under the current user, its default value, and
// the subkeys of the text filters.
extern const char16_t kSettingsKeyPath[];
extern const char16_t kSettingsVersion[];
extern const char16_t kFilterKeyName[];
extern const char16_t kFilterShellKeyName[];
extern const char16_t kFilterMutexName[]; // the application title

// "clip3", "recent9": a base name followed by a decimal index.
std::u16string IndexedValueName(std::u16string_view base, int index);
// "000", "002c", "049d": a filter slot in three digits with an optional suffix letter.
std::u16string FilterValueName(int slot, char16_t suffix = 0);

// Makes a text read from the registry a terminated string in a buffer of
// capacity characters of which bytes bytes were filled: terminates after the
// data when there is room; data that fill the whole buffer must hold a zero
// character themselves, else the text is longer than the buffer and the
// function returns false (the caller keeps its old text).
bool TerminateRegistryText(SettingsChar* buffer, size_t capacity, size_t bytes);

// What is written for an extended clipboard: at most 1023 characters;
// truncated is set when the text was longer.
std::u16string StoredExtClipboardText(std::u16string_view text, bool& truncated);
// The message shown when clipboard slot (0 to 8) was truncated on saving.
std::u16string ExtClipboardTruncatedMessage(int slot);
