// Settings through the real registry (under Wine) in a sandboxed HKEY_CURRENT_USER.
#include "win/settings/settings_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "registry_sandbox.h"

namespace {

// The settings key inside the sandboxed HKEY_CURRENT_USER; it must equal the path the settings
// code opens.
const wchar_t kKey[] = L"Software\\Brenlow\\NIB Zururuv";

// The lists stored beside the settings, as the tests want them.
struct FakeLists {
  // An empty optional makes the hook return null, modelling an empty slot; an empty string is a
  // text that is present but empty.
  std::optional<std::wstring> filterName[kFilterSlots], filterCommand[kFilterSlots], filterDescription[kFilterSlots];
  std::vector<std::wstring> appended; // name|command|description
  // appendFilter refuses once appended reaches this count, so a test can make the list report
  // itself full.
  size_t appendCapacity = kFilterSlots;
  // An empty string makes isExtClipboardUsed report the slot unused.
  std::wstring clips[kExtClipboardCount];
  // One entry per setExtClipboard call, as slot and text, in call order.
  std::vector<std::pair<int, std::wstring>> clipsSet;
  std::optional<std::wstring> recent[kRecentFileCount];
  std::vector<std::wstring> recentAdded;
  std::vector<std::wstring> messages;
  // Returned by the mainWindow hook; null makes the save skip the rectangle.
  HWND window = nullptr;
};
// The hooks are captureless lambdas converted to plain function pointers, so they reach the
// fixture's lists through this pointer. SetUp sets it and TearDown clears it.
FakeLists* g_lists;

const wchar_t* Opt(const std::optional<std::wstring>& s) { return s ? s->c_str() : nullptr; }

// Every hook is set, so each side list takes part in every save and load of the tests.
SettingsStorageHooks FakeHooks() {
  SettingsStorageHooks h{};
  h.getFilterName = [](int i) { return Opt(g_lists->filterName[i]); };
  h.getFilterCommand = [](int i) { return Opt(g_lists->filterCommand[i]); };
  h.getFilterDescription = [](int i) { return Opt(g_lists->filterDescription[i]); };
  // Entries are joined with |, so one string compares all three texts of a loaded filter at once.
  h.appendFilter = [](const wchar_t* n, const wchar_t* c, const wchar_t* d) {
    if (g_lists->appended.size() >= g_lists->appendCapacity) return 0;
    g_lists->appended.push_back(std::wstring(n) + L"|" + c + L"|" + d);
    return 1;
  };
  h.isExtClipboardUsed = [](int i) { return g_lists->clips[i].empty() ? 0 : 1; };
  h.getExtClipboardText = [](int i) { return g_lists->clips[i].c_str(); };
  h.getExtClipboardLength = [](int i) { return static_cast<int>(g_lists->clips[i].size()); };
  h.setExtClipboard = [](const wchar_t* t, int i) { g_lists->clipsSet.emplace_back(i, t); };
  h.addRecentFile = [](const wchar_t* p) { g_lists->recentAdded.push_back(p); };
  h.getRecentFile = [](int i) { return Opt(g_lists->recent[i]); };
  h.mainWindow = [] { return g_lists->window; };
  h.showAppMessage = [](const wchar_t* t) { g_lists->messages.push_back(t); };
  return h;
}

// Raw access to the sandboxed key.
struct RawValue {
  DWORD type = 0;
  std::vector<BYTE> data;
};

// Asks for the size first and then the data, so a value of any type and length comes back byte for
// byte. A missing key or value gives no result.
std::optional<RawValue> ReadRaw(const std::wstring& subkey, const wchar_t* name) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  RawValue v;
  DWORD size = 0;
  LONG rc = RegQueryValueExW(key, name, nullptr, &v.type, nullptr, &size);
  if (rc == ERROR_SUCCESS) {
    v.data.resize(size);
    rc = RegQueryValueExW(key, name, nullptr, &v.type, v.data.data(), &size);
  }
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return {};
  return v;
}

// Only a REG_DWORD of exactly 4 bytes counts, so a value written with another type fails the
// expectation.
std::optional<DWORD> ReadDword(const wchar_t* name) {
  auto v = ReadRaw(kKey, name);
  if (!v || v->type != REG_DWORD || v->data.size() != 4) return {};
  DWORD d;
  std::memcpy(&d, v->data.data(), 4);
  return d;
}

// A REG_SZ with its terminator counted in its size.
std::optional<std::wstring> ReadSz(const std::wstring& subkey, const wchar_t* name) {
  // Rejects anything but a REG_SZ with an even byte count of at least one character. It then
  // requires the last character to be the zero that WriteText counts in the size.
  auto v = ReadRaw(subkey, name);
  if (!v || v->type != REG_SZ || v->data.size() < 2 || v->data.size() % 2) return {};
  std::wstring s(reinterpret_cast<const wchar_t*>(v->data.data()), v->data.size() / 2);
  if (s.back() != 0) return {};
  s.pop_back();
  return s;
}
std::optional<std::wstring> ReadSz(const wchar_t* name) { return ReadSz(kKey, name); }

// The unnamed default value is listed as (default), so expected sets can name it. Names of up to
// 1023 characters are enumerated.
std::set<std::wstring> ValueNames(const std::wstring& subkey) {
  std::set<std::wstring> names;
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  wchar_t name[1024];
  for (DWORD i = 0;; ++i) {
    DWORD n = 1024;
    if (RegEnumValueW(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.insert(n ? std::wstring(name, n) : L"(default)");
  }
  RegCloseKey(key);
  return names;
}

bool KeyExists(const std::wstring& subkey) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// ASSERT_EQ inside a void helper only returns from the helper on failure, so the calling test goes
// on running.
void Put(const std::wstring& subkey, const wchar_t* name, DWORD type, const void* data, DWORD size) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}
void PutSz(const std::wstring& subkey, const wchar_t* name, const std::wstring& text) {
  // Counts the terminator in the size, the same form WriteText produces.
  Put(subkey, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2));
}
void PutDword(const wchar_t* name, DWORD value) { Put(kKey, name, REG_DWORD, &value, 4); }
// Writes the marker default value without which LoadSettingsFromRegistry reads nothing.
void PutVersion(const std::wstring& subkey) { PutSz(subkey, nullptr, L"Version 4.0.2"); }

std::wstring W(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

// Collects the names of all table entries in any of the given groups, for comparison with
// ValueNames.
std::set<std::wstring> NamesOfGroups(std::initializer_list<SettingsSaveGroup> groups) {
  std::set<std::wstring> names;
  for (size_t i = 0; i < kSettingsValueCount; ++i)
    for (SettingsSaveGroup g : groups)
      if (kSettingsValues[i].group == g) names.insert(AsWide(kSettingsValues[i].name));
  return names;
}

// Compares every table field byte for byte over its readSize, so text fields must also match past
// their terminator. The entry's name is printed on a mismatch.
void ExpectSameValues(EditorSettings& a, EditorSettings& b) {
  for (size_t i = 0; i < kSettingsValueCount; ++i) {
    const SettingsValue& v = kSettingsValues[i];
    EXPECT_EQ(std::memcmp(SettingsField(a, v), SettingsField(b, v), v.readSize), 0) << W(v.name).c_str();
  }
  EXPECT_EQ(a.fixedfontlogRead, b.fixedfontlogRead);
  EXPECT_EQ(a.proportfontlogRead, b.proportfontlogRead);
}

class SettingsRegistry : public ::testing::Test {
protected:
  // Each test starts with a private registry, the fake hooks and default settings. A sandbox that
  // could not be set up stops the test before the real key is touched.
  void SetUp() override {
    ASSERT_TRUE(sandbox_.ok());
    g_lists = &lists_;
    SetSettingsStorageHooks(FakeHooks());
    SetDefaultSettings();
  }
  void TearDown() override {
    // Clearing the hooks after destroying the window leaves nothing pointing at the fixture's
    // lists once it is gone.
    if (lists_.window) DestroyWindow(lists_.window);
    SetSettingsStorageHooks(SettingsStorageHooks{});
    g_lists = nullptr;
  }
  // Calls to RegisterClassW after the first fail because the class exists, but the first
  // registration still serves CreateWindowExW. The window is kept in lists_ so the mainWindow hook
  // returns it.
  HWND MakeWindow(int x, int y, int w, int h) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SettingsTestWindow";
    RegisterClassW(&wc);
    lists_.window = CreateWindowExW(0, wc.lpszClassName, L"test", WS_OVERLAPPEDWINDOW, x, y, w, h, nullptr, nullptr,
                                    wc.hInstance, nullptr);
    return lists_.window;
  }

  RegistrySandbox sandbox_;
  FakeLists lists_;
};

TEST_F(SettingsRegistry, MissingKeyOrDefaultValueKeepsEveryDefault) {
  EditorSettings defaults;
  SetDefaultSettings(defaults);
  // The sandbox starts empty, so the key itself is missing.
  EXPECT_EQ(LoadSettingsFromRegistry(), 0);
  ExpectSameValues(g_settings, defaults);

  PutDword(L"tabsize", 3); // the key exists, but without its default value
  EXPECT_EQ(LoadSettingsFromRegistry(), 0);
  EXPECT_EQ(g_settings.tabsize, 8);
  PutVersion(kKey);
  // With the marker present, the stored tabsize is read. The font flag stays 0 because no LOGFONT
  // value exists.
  EXPECT_EQ(LoadSettingsFromRegistry(), 1);
  EXPECT_EQ(g_settings.tabsize, 3);
  EXPECT_EQ(g_settings.fixedfontlogRead, 0);
}

TEST_F(SettingsRegistry, FirstSaveWritesTheGroupsThatAreOnWithTheirTypes) {
  lists_.recent[9] = L"C:\\newest.txt";
  // With default flags, the expected names show which groups the defaults switch on. Clips and
  // recent files write all their slots even when empty.
  ASSERT_EQ(SaveSettingsToRegistry(0), 1);

  std::set<std::wstring> expected =
      NamesOfGroups({SettingsSaveGroup::Always, SettingsSaveGroup::WithSave, SettingsSaveGroup::Options,
                     SettingsSaveGroup::Settings, SettingsSaveGroup::Dialogs});
  expected.insert(L"(default)");
  for (int i = 0; i < kExtClipboardCount; ++i) expected.insert(W(IndexedValueName(u"clip", i)));
  for (int i = 0; i < kRecentFileCount; ++i) expected.insert(W(IndexedValueName(u"recent", i)));
  EXPECT_EQ(ValueNames(kKey), expected); // no top, left, width, height

  EXPECT_EQ(ReadSz(nullptr), L"Version 4.0.2");
  EXPECT_EQ(ReadDword(L"save"), 1u);
  EXPECT_EQ(ReadDword(L"textlimit"), 4194304u);
  EXPECT_EQ(ReadSz(L"filter"), L"Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
  EXPECT_EQ(ReadSz(L"sortdelim2"), L"\t");
  EXPECT_EQ(ReadSz(L"clip0"), L"");
  EXPECT_EQ(ReadSz(L"recent0"), L"");
  EXPECT_EQ(ReadSz(L"recent9"), L"C:\\newest.txt");
  auto font = ReadRaw(kKey, L"fixedfontlog");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->type, static_cast<DWORD>(REG_BINARY));
  // A LOGFONTW is stored as REG_BINARY at its exact structure size.
  EXPECT_EQ(font->data.size(), 92u);

  // An empty filter list still creates both filter keys with their default values.
  EXPECT_EQ(ValueNames(L"Software\\Brenlow\\NIB Zururuv\\Filter"), std::set<std::wstring>{L"(default)"});
  EXPECT_EQ(ReadSz(L"Software\\Brenlow\\NIB Zururuv\\Filter\\Shell", nullptr), L"Version 4.0.2");
}

// Every value of the record set to something other than its default survives
// a save and a load, also the restored window rectangle of a minimised window.
TEST_F(SettingsRegistry, EveryValueRoundTrips) {
  // Minimising makes the save go through the placement path of GetRestoredWindowRect, which must
  // still yield 50, 60, 300 by 200.
  HWND window = MakeWindow(50, 60, 300, 200);
  ASSERT_TRUE(window);
  ShowWindow(window, SW_SHOWNORMAL);
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window));

  EditorSettings& s = g_settings;
  for (size_t i = 0; i < kSettingsValueCount; ++i) {
    const SettingsValue& v = kSettingsValues[i];
    void* field = SettingsField(s, v);
    if (v.type == SettingsValueType::Dword) {
      // Each DWORD gets a distinct value, 1000 plus its table index, so a value landing in another
      // field is caught.
      int32_t value = 1000 + static_cast<int32_t>(i);
      std::memcpy(field, &value, 4);
    } else if (v.type == SettingsValueType::Text) {
      // The longest text the field holds, ending in the value's name.
      size_t capacity = v.readSize / 2;
      // Fills capacity - 1 characters with one letter and overwrites the tail with the entry's
      // name, so each text is distinct and as long as the field allows. A 4-character field, for
      // instance, gets 3 characters.
      std::u16string text(capacity - 1, u'a' + static_cast<char16_t>(i % 26));
      std::u16string name(v.name);
      text.replace(text.size() - std::min(name.size(), text.size()), std::u16string::npos, name.substr(0, text.size()));
      std::memcpy(field, text.c_str(), (text.size() + 1) * 2);
    } else {
      auto* bytes = static_cast<unsigned char*>(field);
      // The byte pattern depends on both position and table index, so shifted or swapped binary
      // fields differ.
      for (size_t b = 0; b < v.readSize; ++b) bytes[b] = static_cast<unsigned char>(b * 7 + i);
    }
  }
  s.save = 1;
  s.savewndpos = s.savewndsize = s.saveoptions = s.savesettings = s.savedialogs = 1;
  s.recent = 1;
  ASSERT_EQ(SaveSettingsToRegistry(0), 1);
  EXPECT_EQ(s.left, 50);
  EXPECT_EQ(s.top, 60);
  EXPECT_EQ(s.width, 300);
  EXPECT_EQ(s.height, 200);
  EditorSettings saved = s;

  // Resetting the record means the comparison can pass only if the load restored every field.
  SetDefaultSettings();
  ASSERT_EQ(LoadSettingsFromRegistry(), 1);
  // Both LOGFONTs were read, so the loaded record also has both flags set.
  saved.fixedfontlogRead = saved.proportfontlogRead = 1;
  ExpectSameValues(s, saved);
}

TEST_F(SettingsRegistry, ValuesOfTheWrongTypeOrSize) {
  PutVersion(kKey);
  auto put = [](const wchar_t* name, DWORD type, std::vector<BYTE> data) {
    Put(kKey, name, type, data.data(), static_cast<DWORD>(data.size()));
  };
  // Builds UTF-16 bytes with or without a trailing zero character.
  auto text = [](const std::wstring& s, bool terminator) {
    std::vector<BYTE> data((s.size() + (terminator ? 1 : 0)) * 2, 0);
    std::memcpy(data.data(), s.c_str(), s.size() * 2);
    return data;
  };
  // DWORDs: the type is not looked at, the size must be exactly 4.
  put(L"leftmargin", REG_BINARY, {4, 0, 0, 0});
  // Eight bytes are refused by size, so tabsize keeps its default.
  put(L"tabsize", REG_QWORD, {4, 0, 0, 0, 0, 0, 0, 0});
  // Only 2 bytes: refused, and textlimit stays at its default.
  put(L"textlimit", REG_BINARY, {4, 0});
  // Texts: always terminated, whatever the type; too long is not read.
  put(L"extension", REG_BINARY, text(L"abcdefghi", false));         // 9 characters, room for the zero
  put(L"quotetext", REG_DWORD, {'#', 0, ' ', 0});                   // 2 characters from a DWORD
  put(L"trfind", REG_BINARY, text(std::wstring(256, L'x'), false)); // fills the field: not read
  put(L"trreplace", REG_SZ, text(std::wstring(256, L'y'), true));   // one character too many
  put(L"closelnstext", REG_BINARY, {'a', 0, 'b'});                  // odd byte count
  std::wstring filter(1022, L'f');
  PutSz(kKey, L"filter", filter); // the longest filter text
  // LOGFONTs: only at their exact size.
  std::vector<BYTE> font(92, 1);
  // One byte short of a LOGFONT, so it is refused and fixedfontlogRead stays 0.
  put(L"fixedfontlog", REG_BINARY, std::vector<BYTE>(91, 1));
  // The right size with the REG_DWORD type is accepted, because QueryRegistryExact ignores the
  // type. With every byte 1, lfHeight reads 0x01010101.
  put(L"proportfontlog", REG_DWORD, font);

  ASSERT_EQ(LoadSettingsFromRegistry(), 1);
  const EditorSettings& s = g_settings;
  EXPECT_EQ(s.leftmargin, 4);
  EXPECT_EQ(s.tabsize, 8);
  EXPECT_EQ(s.textlimit, 4194304);
  EXPECT_EQ(std::wstring(s.extension), L"abcdefghi");
  EXPECT_EQ(std::wstring(s.quotetext), L"# ");
  EXPECT_EQ(std::wstring(s.trfind), L"");
  EXPECT_EQ(std::wstring(s.trreplace), L"");
  EXPECT_EQ(std::wstring(s.closelnstext), L"a");
  EXPECT_EQ(std::wstring(s.filter), filter);
  EXPECT_EQ(s.fixedfontlogRead, 0);
  EXPECT_EQ(s.fixedfontlog.lfHeight, 0);
  EXPECT_EQ(s.proportfontlogRead, 1);
  EXPECT_EQ(s.proportfontlog.lfHeight, 0x01010101);
}

TEST_F(SettingsRegistry, SaveGroupsAndTheForceFlag) {
  struct Case {
    const char* what;
    int save, force, position, size, options, settings, dialogs, clips, recent;
    std::set<std::wstring> expected;
  };
  std::set<std::wstring> flags = NamesOfGroups({SettingsSaveGroup::Always, SettingsSaveGroup::WithSave});
  flags.insert(L"(default)");
  auto with = [&](std::initializer_list<SettingsSaveGroup> groups, std::initializer_list<const wchar_t*> more) {
    std::set<std::wstring> names = flags;
    for (const auto& n : NamesOfGroups(groups)) names.insert(n);
    for (const wchar_t* n : more) names.insert(n);
    return names;
  };
  // Each case lists the save flags and the exact value names expected. With save off and no force,
  // only the Always group and the marker are written, even with every group flag on.
  const Case cases[] = {
      {"save off", 0, 0, 1, 1, 1, 1, 1, 1, 1, {L"(default)", L"save"}},
      {"save off, forced", 0, 1, 1, 1, 0, 0, 0, 0, 0, with({SettingsSaveGroup::Position, SettingsSaveGroup::Size}, {})},
      {"options only", 1, 0, 0, 0, 1, 0, 0, 0, 0, with({SettingsSaveGroup::Options}, {})},
      {"settings and dialogs", 1, 0, 0, 0, 0, 1, 1, 0, 0,
       with({SettingsSaveGroup::Settings, SettingsSaveGroup::Dialogs}, {})},
      {"position, clips and recent", 1, 0, 1, 0, 0, 0, 0, 1, 1,
       with({SettingsSaveGroup::Position}, {L"clip0", L"clip1", L"clip2", L"clip3", L"clip4", L"clip5", L"clip6",
                                            L"clip7", L"clip8", L"recent0", L"recent1", L"recent2", L"recent3",
                                            L"recent4", L"recent5", L"recent6", L"recent7", L"recent8", L"recent9"})},
  };
  // One window serves all cases, so the Position and Size cases have a rectangle to write.
  MakeWindow(10, 20, 400, 300);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Deleting the tree removes the key with its marker, so each case sees only what its own save
    // wrote.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Brenlow"); // a fresh key for each case
    SetDefaultSettings();
    EditorSettings& s = g_settings;
    s.save = c.save;
    s.savewndpos = c.position;
    s.savewndsize = c.size;
    s.saveoptions = c.options;
    s.savesettings = c.settings;
    // Filters stay off in every case, so the Filter key must never be created.
    s.savefilters = 0;
    s.savedialogs = c.dialogs;
    s.saveclips = c.clips;
    s.recent = c.recent;
    ASSERT_EQ(SaveSettingsToRegistry(c.force), 1);
    EXPECT_EQ(ValueNames(kKey), c.expected);
    EXPECT_FALSE(KeyExists(L"Software\\Brenlow\\NIB Zururuv\\Filter"));
  }
  // Values of groups that are off keep what an earlier save wrote.
  PutDword(L"tabsize", 3);
  SetDefaultSettings();
  // With savesettings off, the earlier tabsize survives, while savesettings itself is rewritten as
  // 0 by a group that is always saved.
  g_settings.savesettings = 0;
  ASSERT_EQ(SaveSettingsToRegistry(0), 1);
  EXPECT_EQ(ReadDword(L"tabsize"), 3u);
  EXPECT_EQ(ReadDword(L"savesettings"), 0u);
}

TEST_F(SettingsRegistry, MaximisedWindowSavesItsRestoredRectangle) {
  // Shown maximised, the window fills the work area, but the saved values must be the restored 70,
  // 80, 320 by 240.
  HWND window = MakeWindow(70, 80, 320, 240);
  ShowWindow(window, SW_SHOWMAXIMIZED);
  ASSERT_TRUE(IsZoomed(window));
  g_settings.savewndpos = g_settings.savewndsize = 1;
  ASSERT_EQ(SaveSettingsToRegistry(0), 1);
  EXPECT_EQ(ReadDword(L"left"), 70u);
  EXPECT_EQ(ReadDword(L"top"), 80u);
  EXPECT_EQ(ReadDword(L"width"), 320u);
  EXPECT_EQ(ReadDword(L"height"), 240u);
}

TEST_F(SettingsRegistry, FiltersAreStoredBySlotAndLoadedInOrder) {
  lists_.filterName[0] = L"Sort";
  lists_.filterCommand[0] = L"sort.exe";
  lists_.filterDescription[0] = L"sorts lines";
  lists_.filterName[2] = L"Upper";
  lists_.filterCommand[2] = L"upper.exe /x";
  lists_.filterDescription[2] = L"";
  lists_.filterName[3] = L"incomplete"; // no command nor description: not stored
  // Values of an earlier save that the list no longer holds go away.
  PutVersion(L"Software\\Brenlow\\NIB Zururuv\\Filter");
  // A stale slot under the Filter key; the save deletes and recreates the key, so it must be gone
  // afterwards.
  PutSz(L"Software\\Brenlow\\NIB Zururuv\\Filter", L"007", L"old");
  ASSERT_EQ(SaveSettingsToRegistry(0), 1);

  const std::wstring filterKey = L"Software\\Brenlow\\NIB Zururuv\\Filter";
  const std::wstring shellKey = filterKey + L"\\Shell";
  // Slot indexes become value names such as 000, and slots 1 and 3 leave no values.
  EXPECT_EQ(ValueNames(filterKey), (std::set<std::wstring>{L"(default)", L"000", L"002"}));
  EXPECT_EQ(ValueNames(shellKey), (std::set<std::wstring>{L"(default)", L"000c", L"000d", L"002c", L"002d"}));
  EXPECT_EQ(ReadSz(filterKey, L"002"), L"Upper");
  EXPECT_EQ(ReadSz(shellKey, L"002c"), L"upper.exe /x");
  EXPECT_EQ(ReadSz(shellKey, L"000d"), L"sorts lines");

  // A missing description loads as empty; a name of 32 characters ends the loading.
  PutSz(filterKey, L"005", L"no description");
  PutSz(shellKey, L"005c", L"cmd");
  PutSz(filterKey, L"006", std::wstring(32, L'n'));
  PutSz(filterKey, L"008", L"after the long one");
  ASSERT_EQ(LoadSettingsFromRegistry(), 1);
  EXPECT_EQ(lists_.appended,
            (std::vector<std::wstring>{L"Sort|sort.exe|sorts lines", L"Upper|upper.exe /x|", L"no description|cmd|"}));

  // A full list ends the loading too.
  lists_.appended.clear();
  // With room for one filter, the second appendFilter returns 0 and the filter loading stops.
  lists_.appendCapacity = 1;
  ASSERT_EQ(LoadSettingsFromRegistry(), 1);
  EXPECT_EQ(lists_.appended.size(), 1u);

  // Without the default value of "Shell" no filter is loaded.
  lists_.appended.clear();
  lists_.appendCapacity = kFilterSlots;
  HKEY shell;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, shellKey.c_str(), 0, KEY_ALL_ACCESS, &shell), ERROR_SUCCESS);
  // Without Shell's default value, HasDefaultValue fails for it, so no filter loads while the rest
  // of the load still returns 1.
  RegDeleteValueW(shell, nullptr);
  RegCloseKey(shell);
  ASSERT_EQ(LoadSettingsFromRegistry(), 1);
  EXPECT_TRUE(lists_.appended.empty());
}

TEST_F(SettingsRegistry, ExtendedClipboardsAndRecentFiles) {
  lists_.clips[0] = L"short";
  // Longer than the stored limit, so the save cuts it and shows exactly one message naming the
  // slot.
  lists_.clips[4] = std::wstring(1500, L'x');
  lists_.recent[0] = L"C:\\old.txt";
  lists_.recent[5] = L"C:\\new.txt";
  ASSERT_EQ(SaveSettingsToRegistry(0), 1);
  EXPECT_EQ(ReadSz(L"clip0"), L"short");
  EXPECT_EQ(ReadSz(L"clip1"), L"");
  EXPECT_EQ(ReadSz(L"clip4"), std::wstring(1023, L'x'));
  EXPECT_EQ(lists_.messages,
            std::vector<std::wstring>{L"You have placed a large amount of text into the 5. ExtClipboard. "
                                      L"The text has been truncated to 1023 characters."});

  // A clipboard text of 1024 characters or more in the registry is not read.
  PutSz(kKey, L"clip8", std::wstring(1024, L'z'));
  ASSERT_EQ(LoadSettingsFromRegistry(), 1);
  // Nine slots were saved and clip8 is now too long to read, so eight calls remain. Empty slots
  // still call setExtClipboard with an empty text.
  ASSERT_EQ(lists_.clipsSet.size(), 9u - 1u);
  EXPECT_EQ(lists_.clipsSet[0], (std::pair<int, std::wstring>{0, L"short"}));
  EXPECT_EQ(lists_.clipsSet[4], (std::pair<int, std::wstring>{4, std::wstring(1023, L'x')}));
  // Empty recent values are skipped, so only the two set entries come back, lowest index first.
  EXPECT_EQ(lists_.recentAdded, (std::vector<std::wstring>{L"C:\\old.txt", L"C:\\new.txt"}));

  // With "recent" off, the recent values are left as they are.
  lists_.recent[0] = L"C:\\changed.txt";
  g_settings.recent = 0;
  // The record groups are still saved, but SaveRecentFiles is not called, so recent0 keeps its old
  // text.
  ASSERT_EQ(SaveSettingsToRegistry(0), 1);
  EXPECT_EQ(ReadSz(L"recent0"), L"C:\\old.txt");
}

// A second instance that saves its filters waits while this one holds the mutex.
TEST_F(SettingsRegistry, FilterKeysAreGuardedByTheNamedMutexAcrossProcesses) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring peer(exe);
  // The peer executable is looked for beside the test executable.
  peer.resize(peer.find_last_of(L"\\/") + 1);
  peer += L"zururuv_settings_peer.exe";

  // Uses the same name as the filter mutex, so holding it here makes the peer's SaveFilters wait.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"NIB Zururuv");
  ASSERT_TRUE(mutex);
  ASSERT_EQ(WaitForSingleObject(mutex, 20000), static_cast<DWORD>(WAIT_OBJECT_0));
  // Passes the sandbox path, so the peer puts the same key in place of its own HKEY_CURRENT_USER.
  std::wstring commandLine = L"\"" + peer + L"\" \"" + sandbox_.path() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(peer.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process));

  // The peer writes its other values first and then waits for the mutex.
  for (int i = 0; i < 200 && !ReadDword(L"saveclips"); ++i) Sleep(50);
  EXPECT_TRUE(ReadDword(L"saveclips"));
  // The peer is still running 300 ms later and has not created the Filter key, so it is waiting
  // for the mutex.
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 300), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_FALSE(KeyExists(L"Software\\Brenlow\\NIB Zururuv\\Filter"));

  // Releasing lets the peer take the mutex, write its filter and exit with 0.
  ReleaseMutex(mutex);
  ASSERT_EQ(WaitForSingleObject(process.hProcess, 20000), static_cast<DWORD>(WAIT_OBJECT_0));
  DWORD code = 99;
  GetExitCodeProcess(process.hProcess, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(ReadSz(L"Software\\Brenlow\\NIB Zururuv\\Filter", L"000"), L"peer");
  EXPECT_EQ(ReadSz(L"Software\\Brenlow\\NIB Zururuv\\Filter\\Shell", L"000c"), L"peer-command");
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  // And this instance loads them under the same mutex, now free.
  ASSERT_EQ(LoadSettingsFromRegistry(), 1);
  EXPECT_EQ(lists_.appended, std::vector<std::wstring>{L"peer|peer-command|peer-description"});
  CloseHandle(mutex);
}

} // namespace
