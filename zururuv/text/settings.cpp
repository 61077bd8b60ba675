/*
 * Describes every stored setting as a table row holding its value name, type, byte size, save
 * group and byte offset into EditorSettings. Through FindSettingsValue and SettingsField, generic
 * code can then reach any field. The macros take the field's own identifier as the stored name.
 * The remaining functions build indexed and filter value names, terminate text read into a buffer
 * by byte count, and bound what is stored of an extended clipboard.
 */
#include "text/settings.h"

EditorSettings g_settings;

const char16_t kSettingsKeyPath[] = u"Software\\Brenlow\\NIB Zururuv";
const char16_t kSettingsVersion[] = u"Version 4.0.2";
const char16_t kFilterKeyName[] = u"Filter";
const char16_t kFilterShellKeyName[] = u"Shell";
const char16_t kFilterMutexName[] = u"NIB Zururuv";

namespace {

using T = SettingsValueType;
using G = SettingsSaveGroup;

// Two levels make the argument expand and stringize before u is pasted onto it.
#define WIDE_NAME2(x) u##x
#define WIDE_NAME(x) WIDE_NAME2(x)
// The value name is the field identifier itself, for example savewndpos, so renaming a field
// renames its stored value.
#define DWORD_VALUE(field, group) \
  { WIDE_NAME(#field), T::Dword, 4, group, offsetof(EditorSettings, field) }
#define TEXT_VALUE(field, group) \
  { WIDE_NAME(#field), T::Text, sizeof(EditorSettings::field), group, offsetof(EditorSettings, field) }
#define FONT_VALUE(field) \
  { WIDE_NAME(#field), T::Binary, sizeof(SettingsLogFont), G::Options, offsetof(EditorSettings, field) }
// The name is two adjacent literals, which the formatter cannot settle on.
// clang-format off
#define SORT_VALUE(field, level) \
  { WIDE_NAME(#field) #level, T::Text, sizeof(EditorSettings::field[0]), G::Dialogs, \
    offsetof(EditorSettings, field) + (level) * sizeof(EditorSettings::field[0]) }
// clang-format on

} // namespace

// Sort rows take names such as sortdelim0 to sortignexc2 from the level digit, and each row points
// at one element of its array field.
const SettingsValue kSettingsValues[] = {
    DWORD_VALUE(save, G::Always),
    DWORD_VALUE(savewndpos, G::WithSave),
    DWORD_VALUE(savewndsize, G::WithSave),
    DWORD_VALUE(saveoptions, G::WithSave),
    DWORD_VALUE(savesettings, G::WithSave),
    DWORD_VALUE(savefilters, G::WithSave),
    DWORD_VALUE(savedialogs, G::WithSave),
    DWORD_VALUE(saveclips, G::WithSave),
    DWORD_VALUE(top, G::Position),
    DWORD_VALUE(left, G::Position),
    DWORD_VALUE(width, G::Size),
    DWORD_VALUE(height, G::Size),
    DWORD_VALUE(wordwrap, G::Options),
    DWORD_VALUE(status, G::Options),
    DWORD_VALUE(ontop, G::Options),
    DWORD_VALUE(leftmargin, G::Settings),
    DWORD_VALUE(tabsize, G::Settings),
    DWORD_VALUE(textlimit, G::Settings),
    DWORD_VALUE(unicode, G::Settings),
    DWORD_VALUE(unix, G::Settings),
    DWORD_VALUE(addextension, G::Settings),
    TEXT_VALUE(extension, G::Settings),
    TEXT_VALUE(filter, G::Settings),
    DWORD_VALUE(perselintools, G::Settings),
    DWORD_VALUE(selinfr, G::Settings),
    DWORD_VALUE(font, G::Options),
    DWORD_VALUE(fixedfont, G::Options),
    DWORD_VALUE(proportfont, G::Options),
    FONT_VALUE(fixedfontlog),
    FONT_VALUE(proportfontlog),
    TEXT_VALUE(quotetext, G::Dialogs),
    TEXT_VALUE(closelnstext, G::Dialogs),
    DWORD_VALUE(closelnsnnmpt, G::Dialogs),
    TEXT_VALUE(trfind, G::Dialogs),
    TEXT_VALUE(trreplace, G::Dialogs),
    TEXT_VALUE(exrfind, G::Dialogs),
    TEXT_VALUE(exrreplace, G::Dialogs),
    DWORD_VALUE(exrmatch, G::Dialogs),
    SORT_VALUE(sortdelim, 0),
    SORT_VALUE(sortignore, 0),
    SORT_VALUE(sortignexc, 0),
    SORT_VALUE(sortdelim, 1),
    SORT_VALUE(sortignore, 1),
    SORT_VALUE(sortignexc, 1),
    SORT_VALUE(sortdelim, 2),
    SORT_VALUE(sortignore, 2),
    SORT_VALUE(sortignexc, 2),
    DWORD_VALUE(recent, G::Settings),
    DWORD_VALUE(autounix, G::Settings),
    DWORD_VALUE(incundrsc, G::Settings),
    DWORD_VALUE(esc, G::Settings),
    DWORD_VALUE(wwgoto, G::Settings),
};
// Counted from the array itself, so the count follows added or removed rows.
const size_t kSettingsValueCount = sizeof(kSettingsValues) / sizeof(kSettingsValues[0]);

#undef DWORD_VALUE
#undef TEXT_VALUE
#undef FONT_VALUE
#undef SORT_VALUE
#undef WIDE_NAME
#undef WIDE_NAME2

void SetDefaultSettings(EditorSettings& s) { s = EditorSettings{}; }

void SetDefaultSettings() { SetDefaultSettings(g_settings); }

void* SettingsField(EditorSettings& s, const SettingsValue& v) {
  // The offset comes from the row, and the caller must treat the field by the row's type and size.
  return reinterpret_cast<unsigned char*>(&s) + v.offset;
}

const SettingsValue* FindSettingsValue(std::u16string_view name) {
  for (size_t i = 0; i < kSettingsValueCount; ++i)
    if (name == kSettingsValues[i].name) return &kSettingsValues[i];
  return nullptr;
}

std::u16string IndexedValueName(std::u16string_view base, int index) {
  std::u16string name(base);
  // Appends the decimal index: base and 2 give base2, and a negative index keeps its minus sign.
  std::string digits = std::to_string(index);
  name.append(digits.begin(), digits.end());
  return name;
}

std::u16string FilterValueName(int slot, char16_t suffix) {
  std::u16string name;
  std::string digits = std::to_string(slot);
  // Pads to three digits: slot 7 gives 007 followed by the suffix, and a suffix of zero adds
  // nothing.
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  name.append(digits.begin(), digits.end());
  if (suffix) name += suffix;
  return name;
}

bool TerminateRegistryText(SettingsChar* buffer, size_t capacity, size_t bytes) {
  if (capacity == 0) return false;
  // The byte count becomes a character count, dropping an odd byte. When that leaves room in the
  // buffer, a terminator is written there; otherwise the text counts as terminated only if a zero
  // already lies within it.
  size_t chars = bytes / sizeof(SettingsChar);
  if (chars < capacity) {
    buffer[chars] = 0;
    return true;
  }
  for (size_t i = 0; i < capacity; ++i)
    if (buffer[i] == 0) return true;
  return false;
}

std::u16string StoredExtClipboardText(std::u16string_view text, bool& truncated) {
  // Texts longer than kExtClipboardStoredChars are cut to that length and truncated is set;
  // shorter texts are copied whole.
  truncated = text.size() > static_cast<size_t>(kExtClipboardStoredChars);
  return std::u16string(truncated ? text.substr(0, kExtClipboardStoredChars) : text);
}

std::u16string ExtClipboardTruncatedMessage(int slot) {
  auto number = [](int n) {
    std::string d = std::to_string(n);
    return std::u16string(d.begin(), d.end());
  };
  // The slot is shown 1-based, so slot 0 appears as 1.
  return u"You have placed a large amount of text into the " + number(slot + 1) +
         u". ExtClipboard. The text has been truncated to " + number(kExtClipboardStoredChars) + u" characters.";
}
