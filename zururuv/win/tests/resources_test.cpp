// Loads the menu and accelerator table of the built zururuv.exe and compares every item, id and
// key with the editor's command table.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Each row gives one command id, its menu text with the shortcut after a tab, and the keys its
// accelerators must bind. A row with a null text, such as 41302 for Esc, expects accelerators
// only. A row with "" keys, such as 41301 Exit, expects a menu item only.
struct CommandRow {
  int id;
  const wchar_t* text; // nullptr: no menu item
  const char* keys;    // comma-separated, "" for none
};

// The command table of the editor, as the menu and the accelerators must give it.
const CommandRow kCommands[] = {
    {41011, L"&New\tCtrl+N", "Ctrl+N"},
    {41012, L"&Open ...\tCtrl+O", "Ctrl+O"},
    {41013, L"&Save\tCtrl+S", "Ctrl+S"},
    {41014, L"Save &As ...\tCtrl+B", "Ctrl+B"},
    {41021, L"Save in &Unicode\tCtrl+U", "Ctrl+U"},
    {41022, L"Save in Un&ix\tCtrl+H", "Ctrl+H"},
    {41031, L"&Print\tCtrl+P", "Ctrl+P"},
    {41032, L"&Minimize To Tray\tCtrl+M", "Ctrl+M"},
    {41041, L"&Recent Files", ""},
    {41301, L"E&xit\tEsc", ""},
    {41302, nullptr, "Esc"},
    {41303, nullptr, "Shift+Esc"},
    {42001, L"&Undo\tCtrl+Z", "Ctrl+Z, Alt+Backspace"},
    {42011, L"Cu&t\tCtrl+X", ""},
    {42012, L"&Copy\tCtrl+C", ""},
    {42013, L"&Paste\tCtrl+V", ""},
    {42014, L"De&lete\tDel", ""},
    {42021, L"&Find ...\tCtrl+F", "Ctrl+F"},
    {42022, L"Find &Next\tF3", "F3"},
    {42023, L"&Replace ...\tCtrl+R", "Ctrl+R"},
    {42031, L"&Go To ...\tCtrl+G", "Ctrl+G"},
    {42041, L"Select &All\tCtrl+A", "Ctrl+A"},
    {42042, L"Select &Word\tCtrl+Space", "Ctrl+Space"},
    {42051, L"Smart Return\tCtrl+Enter", "Ctrl+Enter"},
    {42052, L"Delete Word\tCtrl+Del", "Ctrl+Del"},
    {42053, L"BkSpace Word\tCtrl+BkSpace", "Ctrl+Backspace"},
    {43001, L"Last Used Tool\tCtrl+L", "Ctrl+L"},
    {43011, L"Case &Inversion\tCtrl+Shift+I", "Ctrl+Shift+I"},
    {43012, L"All &Upper Case\tCtrl+Shift+U", "Ctrl+Shift+U"},
    {43013, L"All &Lower Case\tCtrl+Shift+L", "Ctrl+Shift+L"},
    {43014, L"&Title Case\tCtrl+Shift+T", "Ctrl+Shift+T"},
    {43015, L"&Sentence Case\tCtrl+Shift+S", "Ctrl+Shift+S"},
    {43021, L"Convert &from UNIX\tAlt+Ctrl+H", "Ctrl+Alt+H"},
    {43022, L"Convert &to UNIX\tAlt+Ctrl+U", "Ctrl+Alt+U"},
    {43031, L"&Enclose Selection\tAlt+Ctrl+E", "Ctrl+Alt+E, Ctrl+E"},
    {43032, L"Indent/&Quote Selection ...\tAlt+Ctrl+Q", "Ctrl+Alt+Q"},
    {43034, L"Close &Lines ...\tAlt+Ctrl+C", "Ctrl+Alt+C"},
    {43036, L"&Unique Lines\tAlt+Ctrl+X", "Ctrl+Alt+X"},
    {43037, L"U&nindent Selection\tCtrl+Shift+Tab", "Ctrl+Shift+Tab"},
    {43038, L"Unqu&ote Selection\tCtrl+Shift+Q", "Ctrl+Shift+Q"},
    {43041, L"Reverse &Text\tCtrl+Shift+J", "Ctrl+Shift+J"},
    {43042, L"Reverse &Lines\tCtrl+Shift+K", "Ctrl+Shift+K"},
    {43051, L"&Translate Characters ...\tAlt+Ctrl+T", "Ctrl+Alt+T"},
    {43053, L"E&xtended Replace ...\tAlt+Ctrl+R", "Ctrl+Alt+R"},
    {43061, L"S&ort ...\tAlt+Ctrl+S", "Ctrl+Alt+S"},
    {43063, L"Sort &Ascending\tAlt+Ctrl+A", "Ctrl+Alt+A"},
    {43064, L"Sort &Descending\tAlt+Ctrl+Z", "Ctrl+Alt+Z"},
    {43071, L"&Compare ...\tAlt+Ctrl+M", "Ctrl+Alt+M"},
    {43081, L"&Statistics ...\tF9", "F9"},
    {43091, L"Commit &Word Wrap\tAlt+Ctrl+W", "Ctrl+Alt+W"},
    {43092, L"&Unwrap Selection\tCtrl+Shift+W", "Ctrl+Shift+W"},
    {43101, L"&Time/&Date\tF5", "F5"},
    {43102, L"T&ime/Date (Long format)\tShift+F5", "Shift+F5"},
    {43103, L"&Date\tCtrl+F5", "Ctrl+F5"},
    {43104, L"D&ate (Long format)\tCtrl+Shift+F5", "Ctrl+Shift+F5"},
    {43201, L"&Indent Selection\tCtrl+Tab", "Ctrl+Tab"},
    {43202, L"Quote &Mail\tCtrl+Q", "Ctrl+Q"},
    {43301, L"Include from File\tAlt+Ctrl+I", "Ctrl+Alt+I"},
    {43302, L"Exclude to File\tAlt+Ctrl+D", "Ctrl+Alt+D"},
    {43400, L"Text F&ilters", ""},
    {44001, L"&Show Extended Clipboards\tCtrl+0", "Ctrl+0"},
    {44002, L"Clear &ALL Extended Clipboards", ""},
    {45001, L"Show &Status Bar", ""},
    {45002, L"Stay on &Top\tCtrl+T", "Ctrl+T"},
    {45003, L"&Word Wrap\tCtrl+W", "Ctrl+W"},
    {45004, L"&Fixed-width Font\tF8", "F8"},
    {45011, L"&Settings ...\tAlt+Enter", "Alt+Enter"},
    {46011, L"&Manual\tF1", "F1"},
    {46012, L"&On-line Manual\tCtrl+F1", "Ctrl+F1"},
    {46021, L"&Homepage", ""},
    {46031, L"&About NIB Zururuv ...", ""},
};

using Accel = std::tuple<int, BYTE, WORD>; // command, modifier flags, virtual key

// Maps a key name to a virtual-key code. A single character is used as its own code, because the
// virtual keys for the letters A to Z and the digits 0 to 9 are their uppercase ASCII codes;
// letters must therefore be given in uppercase. An unknown name records a failure and gives 0,
// which no loaded accelerator is expected to carry, so the comparison fails as well.
WORD KeyCode(const std::string& name) {
  if (name.size() == 1) return static_cast<WORD>(name[0]); // letters and digits are their own codes
  if (name == "Esc") return VK_ESCAPE;
  if (name == "Backspace") return VK_BACK;
  if (name == "Del") return VK_DELETE;
  if (name == "Space") return VK_SPACE;
  if (name == "Enter") return VK_RETURN;
  if (name == "Tab") return VK_TAB;
  // Function keys are counted from VK_F1: "F9" gives VK_F1 + 9 - 1 and "F12" gives VK_F1 + 11.
  if (name[0] == 'F') return static_cast<WORD>(VK_F1 + std::stoi(name.substr(1)) - 1);
  ADD_FAILURE() << "unknown key " << name;
  return 0;
}

// "Ctrl+Alt+H, Ctrl+E" -> accelerator entries.
void AddKeys(int id, const std::string& keys, std::set<Accel>& out) {
  // Combos are split on ", " exactly. For "Ctrl+Alt+H, Ctrl+E", the first pass takes "Ctrl+Alt+H"
  // and gives FVIRTKEY|FCONTROL|FALT with 'H'. The second pass starts at 12 and takes "Ctrl+E". An
  // empty keys string never enters the loop and adds nothing.
  std::size_t start = 0;
  while (start < keys.size()) {
    std::size_t end = keys.find(", ", start);
    if (end == std::string::npos) end = keys.size();
    const std::string combo = keys.substr(start, end - start);
    // FVIRTKEY is always set because every key is given as a virtual-key code. The loaded entries
    // are masked to these same four flags before they are compared.
    BYTE flags = FVIRTKEY;
    std::size_t p = 0, plus;
    // Every part before the last '+' must name a modifier, and the text after the last '+' is the
    // key.
    while ((plus = combo.find('+', p)) != std::string::npos) {
      const std::string mod = combo.substr(p, plus - p);
      if (mod == "Ctrl") flags |= FCONTROL;
      else if (mod == "Alt") flags |= FALT;
      else if (mod == "Shift") flags |= FSHIFT;
      else ADD_FAILURE() << "unknown modifier " << mod;
      p = plus + 1;
    }
    out.insert({id, flags, KeyCode(combo.substr(p))});
    // Skips the ", " separator. After the last combo, end equals the size, so start passes the
    // size and the loop ends.
    start = end + 2;
  }
}

// Besides the table rows, three ranges are generated. The ids 43401 to 43412 get Ctrl+Alt+F1 to
// F12. The ids 44011 to 44019 get Alt plus a digit, and 44021 to 44029 get Ctrl plus a digit. A
// digit such as "3" is a single character, so KeyCode returns its own code.
std::set<Accel> ExpectedAccelerators() {
  std::set<Accel> out;
  for (const auto& row : kCommands) AddKeys(row.id, row.keys, out);
  for (int n = 1; n <= 12; ++n) AddKeys(43400 + n, "Ctrl+Alt+F" + std::to_string(n), out);
  for (int n = 1; n <= 9; ++n) {
    AddKeys(44010 + n, "Alt+" + std::to_string(n), out);
    AddKeys(44020 + n, "Ctrl+" + std::to_string(n), out);
  }
  return out;
}

// Only rows with a text expect a menu item, so ids 43401 to 43412 are expected as keys alone. Nine
// copy and nine paste items are added. For n = 3 these are 44013 "Copy to &3. Clipboard\tAlt+3"
// and 44023 "Paste from &3. Clipboard\tCtrl+3".
std::map<int, std::wstring> ExpectedMenuItems() {
  std::map<int, std::wstring> out;
  for (const auto& row : kCommands)
    if (row.text) out[row.id] = row.text;
  for (int n = 1; n <= 9; ++n) {
    out[44010 + n] = L"Copy to &" + std::to_wstring(n) + L". Clipboard\tAlt+" + std::to_wstring(n);
    out[44020 + n] = L"Paste from &" + std::to_wstring(n) + L". Clipboard\tCtrl+" + std::to_wstring(n);
  }
  return out;
}

// Reads the item by its position. cch is 255 so the 256-wide buffer keeps room for the terminator.
// If the call fails, the zeroed buffer gives an empty string.
std::wstring ItemText(HMENU menu, int pos) {
  wchar_t buffer[256] = {};
  MENUITEMINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  info.dwTypeData = buffer;
  info.cch = 255;
  GetMenuItemInfoW(menu, pos, TRUE, &info);
  return buffer;
}

// Results of one walk. items maps command ids to their texts. popups lists the popup names under
// each parent's text, and the menu bar is the parent "". barBreaks holds the command ids that
// carry MFT_MENUBARBREAK. duplicates counts ids met again; for those, emplace keeps the first
// text.
struct MenuWalk {
  std::map<int, std::wstring> items;
  std::map<std::wstring, std::vector<std::wstring>> popups; // popup name -> names of its popups
  std::set<int> barBreaks;
  int duplicates = 0;
};

// Walks the menu depth first. Each popup's text is recorded under its parent, and the walk then
// descends with that text as the new parent name, so two popups with the same text would share one
// list. Popups themselves never enter items. A failed ASSERT_TRUE returns from this call only, and
// the caller's loop goes on.
void Walk(HMENU menu, const std::wstring& name, MenuWalk& walk) {
  const int count = GetMenuItemCount(menu);
  for (int pos = 0; pos < count; ++pos) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
    ASSERT_TRUE(GetMenuItemInfoW(menu, pos, TRUE, &info));
    if (info.fType & MFT_SEPARATOR) continue;
    const std::wstring text = ItemText(menu, pos);
    if (info.hSubMenu) {
      walk.popups[name].push_back(text);
      Walk(info.hSubMenu, text, walk);
      continue;
    }
    // Bar breaks are recorded only for command items, never for popups.
    if (info.fType & MFT_MENUBARBREAK) walk.barBreaks.insert(static_cast<int>(info.wID));
    if (!walk.items.emplace(static_cast<int>(info.wID), text).second) ++walk.duplicates;
  }
}

// Each test loads zururuv.exe from the folder of the running test executable and frees it in
// TearDown.
class BuiltProgram : public ::testing::Test {
protected:
  void SetUp() override {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring exe(path);
    // If the path holds no separator, find_last_of gives npos, npos + 1 wraps to 0, and the name
    // alone is used.
    exe = exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"zururuv.exe";
    // Loaded as a data file, the program's resources can be read, but no code of it runs.
    module_ = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr) << "cannot load the built program";
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
};

TEST_F(BuiltProgram, MenuHoldsEveryCommandWithItsText) {
  HMENU menu = LoadMenuW(module_, L"NIB");
  ASSERT_NE(menu, nullptr);
  MenuWalk walk;
  Walk(menu, L"", walk);
  DestroyMenu(menu);

  // Comparing the maps checks ids and texts together, so a missing, extra or reworded item fails
  // the test.
  EXPECT_EQ(walk.items, ExpectedMenuItems());
  EXPECT_EQ(walk.duplicates, 0);
  const std::vector<std::wstring> bar = {L"&File", L"&Edit", L"&Tools", L"&Clipboards", L"&Options", L"&Help"};
  EXPECT_EQ(walk.popups[L""], bar);
  const std::vector<std::wstring> tools = {L"&Case Tools", L"&UNIX Tools",      L"&Text Tools",
                                           L"&File Tools", L"Re&verse Tools",   L"&Replacing Tools",
                                           L"&Sort Tools", L"Time/&Date Tools", L"&Word Wrap Tools"};
  EXPECT_EQ(walk.popups[L"&Tools"], tools);
  EXPECT_EQ(walk.popups[L"&Clipboards"], std::vector<std::wstring>{L"&Extended Clipboards"});
  // The paste items of the extended clipboards start a new column with a dividing bar.
  EXPECT_EQ(walk.barBreaks, std::set<int>{44021});
}

TEST_F(BuiltProgram, AcceleratorsGiveEveryKeyOfTheCommandTable) {
  HACCEL table = LoadAcceleratorsW(module_, L"NIB");
  ASSERT_NE(table, nullptr);
  // A null buffer makes the call return the number of entries, and the second call then fills that
  // many.
  const int count = CopyAcceleratorTableW(table, nullptr, 0);
  std::vector<ACCEL> entries(static_cast<std::size_t>(count));
  CopyAcceleratorTableW(table, entries.data(), count);
  DestroyAcceleratorTable(table);

  std::set<Accel> got;
  for (const ACCEL& a : entries)
    got.insert({a.cmd, static_cast<BYTE>(a.fVirt & (FVIRTKEY | FCONTROL | FALT | FSHIFT)), a.key});
  // The set merges identical entries, so a size below the entry count means the table lists some
  // accelerator twice.
  EXPECT_EQ(got.size(), entries.size()) << "an accelerator is listed twice";
  EXPECT_EQ(got, ExpectedAccelerators());
}

TEST_F(BuiltProgram, HasIconAndDialogs) {
  EXPECT_NE(FindResourceW(module_, L"NIB", RT_GROUP_ICON), nullptr);
  EXPECT_NE(FindResourceW(module_, L"ABOUTBOX", RT_DIALOG), nullptr);
  EXPECT_NE(FindResourceW(module_, L"PRINTDLGBOX", RT_DIALOG), nullptr);
}

} // namespace
