/*
 * Tests the settings table. kSettingsValues lists each stored value with its name, type, read
 * size, save group and offset into EditorSettings, and SetDefaultSettings fills a record with
 * defaults. The tests compare the table row by row with kExpected, which must stay in the table's
 * order. They also check that fields fit before fixedfontlogRead without sharing offsets. Value
 * names built from an index, the terminating of registry text and the cut of extended-clipboard
 * text are covered too.
 */
#include "text/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

using T = SettingsValueType;
using G = SettingsSaveGroup;

// One expected table row: dword is checked only for Dword rows and text only for Text rows, while
// Binary rows must default to all zero bytes.
struct Expected {
  const char16_t* name;
  T type;
  uint32_t size;
  G group;
  int32_t dword;        // default of a DWORD
  const char16_t* text; // default of a text
};

// Short name for kSettingsUseDefault, the expected default of the top, left, width and height
// values.
constexpr int32_t D = kSettingsUseDefault;

// Every value of the record: name, type, read size, save group and default.
const Expected kExpected[] = {
    {u"save", T::Dword, 4, G::Always, 1, nullptr},
    {u"savewndpos", T::Dword, 4, G::WithSave, 0, nullptr},
    {u"savewndsize", T::Dword, 4, G::WithSave, 0, nullptr},
    {u"saveoptions", T::Dword, 4, G::WithSave, 1, nullptr},
    {u"savesettings", T::Dword, 4, G::WithSave, 1, nullptr},
    {u"savefilters", T::Dword, 4, G::WithSave, 1, nullptr},
    {u"savedialogs", T::Dword, 4, G::WithSave, 1, nullptr},
    {u"saveclips", T::Dword, 4, G::WithSave, 1, nullptr},
    {u"top", T::Dword, 4, G::Position, D, nullptr},
    {u"left", T::Dword, 4, G::Position, D, nullptr},
    {u"width", T::Dword, 4, G::Size, D, nullptr},
    {u"height", T::Dword, 4, G::Size, D, nullptr},
    {u"wordwrap", T::Dword, 4, G::Options, 0, nullptr},
    {u"status", T::Dword, 4, G::Options, 1, nullptr},
    {u"ontop", T::Dword, 4, G::Options, 0, nullptr},
    {u"leftmargin", T::Dword, 4, G::Settings, 10, nullptr},
    {u"tabsize", T::Dword, 4, G::Settings, 8, nullptr},
    {u"textlimit", T::Dword, 4, G::Settings, 4194304, nullptr},
    {u"unicode", T::Dword, 4, G::Settings, 0, nullptr},
    {u"unix", T::Dword, 4, G::Settings, 0, nullptr},
    {u"addextension", T::Dword, 4, G::Settings, 1, nullptr},
    {u"extension", T::Text, 20, G::Settings, 0, u"txt"},
    {u"filter", T::Text, 2046, G::Settings, 0, u"Text Files (*.txt)|*.txt|All Files (*.*)|*.*"},
    {u"perselintools", T::Dword, 4, G::Settings, 1, nullptr},
    {u"selinfr", T::Dword, 4, G::Settings, 1, nullptr},
    {u"font", T::Dword, 4, G::Options, 1, nullptr},
    {u"fixedfont", T::Dword, 4, G::Options, 0, nullptr},
    {u"proportfont", T::Dword, 4, G::Options, 0, nullptr},
    {u"fixedfontlog", T::Binary, 92, G::Options, 0, nullptr},
    {u"proportfontlog", T::Binary, 92, G::Options, 0, nullptr},
    {u"quotetext", T::Text, 1024, G::Dialogs, 0, u"> "},
    {u"closelnstext", T::Text, 1024, G::Dialogs, 0, u""},
    {u"closelnsnnmpt", T::Dword, 4, G::Dialogs, 0, nullptr},
    {u"trfind", T::Text, 512, G::Dialogs, 0, u""},
    {u"trreplace", T::Text, 512, G::Dialogs, 0, u""},
    {u"exrfind", T::Text, 10240, G::Dialogs, 0, u""},
    {u"exrreplace", T::Text, 10240, G::Dialogs, 0, u""},
    {u"exrmatch", T::Dword, 4, G::Dialogs, 0, nullptr},
    {u"sortdelim0", T::Text, 512, G::Dialogs, 0, u"\t"},
    {u"sortignore0", T::Text, 512, G::Dialogs, 0, u""},
    {u"sortignexc0", T::Text, 512, G::Dialogs, 0, u""},
    {u"sortdelim1", T::Text, 512, G::Dialogs, 0, u"\t"},
    {u"sortignore1", T::Text, 512, G::Dialogs, 0, u""},
    {u"sortignexc1", T::Text, 512, G::Dialogs, 0, u""},
    {u"sortdelim2", T::Text, 512, G::Dialogs, 0, u"\t"},
    {u"sortignore2", T::Text, 512, G::Dialogs, 0, u""},
    {u"sortignexc2", T::Text, 512, G::Dialogs, 0, u""},
    {u"recent", T::Dword, 4, G::Settings, 1, nullptr},
    {u"autounix", T::Dword, 4, G::Settings, 0, nullptr},
    {u"incundrsc", T::Dword, 4, G::Settings, 1, nullptr},
    {u"esc", T::Dword, 4, G::Settings, 1, nullptr},
    {u"wwgoto", T::Dword, 4, G::Settings, 0, nullptr},
};

// Truncates each character unit to a char for readable trace and failure output; only ASCII comes
// through unchanged.
template <typename C>
std::string Narrow(const C* s) {
  std::basic_string_view<C> v(s);
  return std::string(v.begin(), v.end());
}

TEST(Settings, EveryValueHasItsNameTypeSizeGroupAndDefault) {
  // Rows are matched by index, so both tables must have the same length and order.
  ASSERT_EQ(kSettingsValueCount, std::size(kExpected));
  EditorSettings s;
  // A nonzero byte pattern fills the record first, so any field SetDefaultSettings leaves alone
  // shows up as a mismatch.
  std::memset(static_cast<void*>(&s), 0x5a, sizeof s); // defaults must overwrite everything
  SetDefaultSettings(s);
  for (size_t i = 0; i < kSettingsValueCount; ++i) {
    const SettingsValue& v = kSettingsValues[i];
    const Expected& e = kExpected[i];
    SCOPED_TRACE(Narrow(e.name));
    EXPECT_EQ(std::u16string_view(v.name), std::u16string_view(e.name));
    EXPECT_EQ(v.type, e.type);
    EXPECT_EQ(v.readSize, e.size);
    EXPECT_EQ(v.group, e.group);
    // Lookup must return the table row itself; two rows with one name would make the later row
    // fail here.
    EXPECT_EQ(FindSettingsValue(e.name), &v);
    const void* field = SettingsField(s, v);
    if (e.type == T::Dword) {
      int32_t value;
      // memcpy reads the four bytes without depending on the field's alignment or declared type.
      std::memcpy(&value, field, 4);
      EXPECT_EQ(value, e.dword);
    } else if (e.type == T::Text) {
      EXPECT_EQ(Narrow(static_cast<const SettingsChar*>(field)), Narrow(e.text));
    } else {
      // A value-initialised SettingsLogFont is all zero bytes, so Binary defaults are compared
      // byte for byte against it.
      SettingsLogFont zero{};
      EXPECT_EQ(std::memcmp(field, &zero, sizeof zero), 0);
    }
  }
  // These flags lie outside the table but must be reset by the defaults too.
  EXPECT_EQ(s.fixedfontlogRead, 0);
  EXPECT_EQ(s.proportfontlogRead, 0);
  // Indexed names such as "clip0" are built at run time and have no table row.
  EXPECT_EQ(FindSettingsValue(u"clip0"), nullptr);
}

TEST(Settings, FieldsOfTheTableDoNotOverlapAndFitTheRecord) {
  std::set<size_t> seen;
  for (size_t i = 0; i < kSettingsValueCount; ++i) {
    const SettingsValue& v = kSettingsValues[i];
    // Each field must end at or before fixedfontlogRead, and the set of seen offsets rejects any
    // offset that two rows share.
    EXPECT_LE(v.offset + v.readSize, offsetof(EditorSettings, fixedfontlogRead)) << Narrow(v.name);
    EXPECT_TRUE(seen.insert(v.offset).second) << Narrow(v.name);
  }
  // Writing a value through the table reaches the named field.
  EditorSettings s;
  SetDefaultSettings(s);
  // The 8 bytes are "xyz" and its terminator at two bytes per character; sortignexc[0] must stay
  // empty, which shows the offset points at index 1.
  std::memcpy(SettingsField(s, *FindSettingsValue(u"sortignexc1")), SETTINGS_TEXT("xyz"), 8);
  // These four bytes read as 7 only on a little-endian machine, which the check of wwgoto below
  // relies on.
  std::memcpy(SettingsField(s, *FindSettingsValue(u"wwgoto")), "\x07\0\0\0", 4);
  EXPECT_EQ(Narrow(s.sortignexc[1]), "xyz");
  EXPECT_EQ(s.sortignexc[0][0], 0);
  EXPECT_EQ(s.wwgoto, 7);
}

TEST(Settings, IndexedAndFilterValueNames) {
  // IndexedValueName appends the decimal index to the prefix. FilterValueName pads the slot number
  // to three digits and appends the optional letter, so 2 and 'c' give "002c", while 123 stays
  // "123".
  EXPECT_EQ(IndexedValueName(u"clip", 0), u"clip0");
  EXPECT_EQ(IndexedValueName(u"recent", 9), u"recent9");
  EXPECT_EQ(FilterValueName(0), u"000");
  EXPECT_EQ(FilterValueName(2, u'c'), u"002c");
  EXPECT_EQ(FilterValueName(49, u'd'), u"049d");
  EXPECT_EQ(FilterValueName(123), u"123");
}

TEST(Settings, RegistryTextIsAlwaysTerminated) {
  struct Case {
    const char* what;
    std::u16string data; // what the registry delivered (bytes = size * 2 + extra)
    size_t extraByte;    // an odd trailing byte
    bool accepted;
    std::u16string text;
  };
  const Case cases[] = {
      {"with its terminator", std::u16string(u"ab\0", 3), 0, true, u"ab"},
      {"without terminator, room left", u"abc", 0, true, u"abc"},
      {"odd byte count", u"ab", 1, true, u"ab"},
      {"empty data", u"", 0, true, u""},
      {"fills the buffer with a zero inside", std::u16string(u"a\0cd", 4), 0, true, u"a"},
      {"fills the buffer without a zero", u"abcd", 0, false, u"old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The buffer holds "old" with room for four units. Registry data is laid over a copy of it,
    // and only an accepted result is copied back, so a refused one leaves "old".
    SettingsChar buffer[4] = {'o', 'l', 'd', 0};
    SettingsChar incoming[4];
    std::memcpy(incoming, buffer, sizeof incoming);
    // The data may cover only part of the copy: "abc" overwrites "old" and leaves the zero in the
    // fourth unit.
    std::memcpy(incoming, c.data.data(), c.data.size() * 2);
    // The size in bytes is twice the data length plus the odd extra byte. Eight bytes with no zero
    // is the only refused case, and a zero inside the data ends the text there, so "a\0cd" gives
    // "a".
    bool ok = TerminateRegistryText(incoming, 4, c.data.size() * 2 + c.extraByte);
    EXPECT_EQ(ok, c.accepted);
    if (ok) std::memcpy(buffer, incoming, sizeof buffer);
    EXPECT_EQ(Narrow(buffer), Narrow(c.text.c_str()));
  }
}

TEST(Settings, ExtendedClipboardIsStoredUpTo1023Characters) {
  bool truncated = true;
  // Exactly 1023 characters fit, so nothing is cut and truncated is cleared.
  EXPECT_EQ(StoredExtClipboardText(std::u16string(1023, u'x'), truncated).size(), 1023u);
  EXPECT_FALSE(truncated);
  std::u16string big(1500, u'y');
  // Marking index 1022, the last kept character, shows the cut keeps the first 1023 characters.
  big[1022] = u'z';
  std::u16string stored = StoredExtClipboardText(big, truncated);
  EXPECT_TRUE(truncated);
  EXPECT_EQ(stored.size(), 1023u);
  EXPECT_EQ(stored.back(), u'z');
  // Slot index 4 appears as "5." in the message, so slots are counted from one for the user.
  EXPECT_EQ(ExtClipboardTruncatedMessage(4),
            u"You have placed a large amount of text into the 5. ExtClipboard. "
            u"The text has been truncated to 1023 characters.");
}

} // namespace
