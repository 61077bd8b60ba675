// The editor's settings record: every persistent option, its defaults and
// the names, types and sizes under which it is stored in the registry.
// Pure code: the Win32 side (zururuv/win/settings/) reads and writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Same layout as the wide-character LOGFONT of Windows (92 bytes); the Win32
// side checks the layout and copies it byte for byte.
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
static_assert(sizeof(SettingsLogFont) == 92);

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
constexpr int kExtClipboardStoredChars = 1023;  // clip%d: read size 2048 bytes
constexpr int kRecentFileCount = 10;
constexpr int kRecentFileChars = 261;           // recent%d: read size 522 bytes
constexpr int kFilterSlots = 50;
constexpr int kFilterNameChars = 32;            // at most 31 characters
constexpr int kFilterCommandChars = 1024;       // at most 1023
constexpr int kFilterDescriptionChars = 4096;   // at most 4095
constexpr int kFilterValueNameChars = 1024;     // name capacity when enumerating "Filter"

struct EditorSettings {
  int32_t save;
  int32_t savewndpos;
  int32_t savewndsize;
  int32_t saveoptions;
  int32_t savesettings;
  int32_t savefilters;
  int32_t savedialogs;
  int32_t saveclips;
  int32_t top;
  int32_t left;
  int32_t width;
  int32_t height;
  int32_t wordwrap;
  int32_t status;
  int32_t ontop;
  int32_t leftmargin;
  int32_t tabsize;
  int32_t textlimit;
  int32_t unicode;
  int32_t unix;
  int32_t addextension;
  char16_t extension[kExtensionChars];
  char16_t filter[kFilterChars];
  int32_t perselintools;
  int32_t selinfr;
  int32_t font;
  int32_t fixedfont;
  int32_t proportfont;
  SettingsLogFont fixedfontlog;
  SettingsLogFont proportfontlog;
  char16_t quotetext[kQuoteTextChars];
  char16_t closelnstext[kCloseLinesTextChars];
  int32_t closelnsnnmpt;
  char16_t trfind[kTranslateChars];
  char16_t trreplace[kTranslateChars];
  char16_t exrfind[kExtReplaceChars];
  char16_t exrreplace[kExtReplaceChars];
  int32_t exrmatch;
  char16_t sortdelim[kSortLevels][kSortTextChars];
  char16_t sortignore[kSortLevels][kSortTextChars];
  char16_t sortignexc[kSortLevels][kSortTextChars];
  int32_t recent;
  int32_t autounix;
  int32_t incundrsc;
  int32_t esc;
  int32_t wwgoto;
  // Not stored: whether fixedfontlog and proportfontlog came from the registry.
  int32_t fixedfontlogRead;
  int32_t proportfontlogRead;
};

// The one settings record of the program.
extern EditorSettings AppSettings;

// Every field of the record to its default; both LOGFONTs zeroed and not read.
void SetDefaultSettings(EditorSettings& s);
void SetDefaultSettings();

enum class SettingsValueType { Dword, Text, Binary };

// When SaveSettingsToRegistry writes a value.
enum class SettingsSaveGroup { Always, WithSave, Position, Size, Options, Settings, Dialogs };

struct SettingsValue {
  const char16_t* name;
  SettingsValueType type;
  uint32_t readSize;  // bytes
  SettingsSaveGroup group;
  size_t offset;      // of the field in EditorSettings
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
extern const char16_t kAppTitle[];  // also the name of the mutex guarding the filter keys

// "clip3", "recent9": a base name followed by a decimal index.
std::u16string IndexedValueName(std::u16string_view base, int index);
// "000", "002c", "049d": a filter slot in three digits with an optional suffix letter.
std::u16string FilterValueName(int slot, char16_t suffix = 0);

// Makes a text read from the registry a terminated string in a buffer of
// capacity characters of which bytes bytes were filled: terminates after the
// data when there is room; data that fill the whole buffer must hold a zero
// character themselves, else the text is longer than the buffer and the
// function returns false (the caller keeps its old text).
bool TerminateRegistryText(char16_t* buffer, size_t capacity, size_t bytes);

// What is written for an extended clipboard: at most 1023 characters;
// truncated is set when the text was longer.
std::u16string StoredExtClipboardText(std::u16string_view text, bool& truncated);
// The message shown when clipboard slot (0 to 8) was truncated on saving.
std::u16string ExtClipboardTruncatedMessage(int slot);
