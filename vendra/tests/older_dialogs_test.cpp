// The import dialogs of earlier deliveries, run through the plug-in's export:
// the DVD selection by municipality code, and the CD layout's tree of
// municipalities, divisions and sections over a folder of (empty) archives.
#include <algorithm>
#include "vendra_fixture.h"

namespace {

using RunFn = int (*)(int which, const ACHAR* input, void (*out)(const ACHAR*, void*), void* context);

// Callback handed to the plug-in's export: `context` must point to a std::vector<std::wstring>,
// and each line the dialog hands back is appended in call order (run sorts them afterwards).
void collect(const ACHAR* line, void* context) { static_cast<std::vector<std::wstring>*>(context)->push_back(line); }

} // namespace

// Sets up a plugin folder with both side files and a DATA folder of empty files, one subfolder per
// municipality code. The tests below drive the older dialogs against these files and compare the
// sorted lines each dialog hands back.
class OlderDialogsTest : public VendraTest {
protected:
  void SetUp() override {
    VendraTest::SetUp();
    writeSideFiles();
    // Semicolon-separated rows. The tree test expects the repeated 41003 row to give one division,
    // and the row with an empty second field to give no item at all.
    writeSideFile("NISCODE_FOLDERS.txt",
                  "41002;41002;AALST 1 AFD\r\n41002;41003;AALST 2 AFD/Erembodegem\r\n44021;44001;GENT\r\n"
                  "44021;;EMPTY\r\n41002;41003;AALST 2 AFD/Erembodegem\r\n");
    data = root / "DATA";
    // Only files named after a known division and ending in .zip show up in the tree. A1 and A2 of
    // 41002 both give the one section A, and 41002C1.txt adds no section C. 41099A1 has no
    // division row and is collected only when the whole municipality is chosen. 99999 has no
    // municipality row and never appears.
    for (const char* file : {"41002/41002A1.zip", "41002/41002B1.zip", "41002/41002A2.zip", "41002/41003A1.zip",
                             "41002/41099A1.zip", "41002/41002C1.txt", "44021/44001A.zip", "99999/99999A1.zip"})
      vendra_sample::writeText(data / file, "");
    // Sits directly in DATA, so it must not be taken for a municipality folder.
    vendra_sample::writeText(data / "41002.zip", ""); // a file, not a municipality folder
  }

  // Runs one dialog with the queued script; the lines it handed back, sorted.
  int run(int which, const std::wstring& input, std::vector<std::wstring>& lines) {
    // The export is looked up on every run. `which` is 0 for the older DVD selection and 1 for the
    // CD tree, as the tests below use it.
    auto fn = reinterpret_cast<RunFn>(simhost::applicationSymbol(app, "vendraRunOlderDialog"));
    EXPECT_NE(fn, nullptr);
    // Stays -2 when the symbol is missing, so it cannot match IDOK or IDCANCEL.
    int result = -2;
    // The host's counters must be the same after the dialog as before it, so the dialog leaves
    // nothing counted behind.
    const simhost::Counters before = simhost::counters();
    // dialogEvents reads only from this mark on, so each run sees its own events alone.
    mark = simhost::eventCount();
    lines.clear();
    if (fn) {
      EXPECT_TRUE(simhost::runAsApplication(app, [&] { result = fn(which, input.c_str(), collect, &lines); }));
    }
    EXPECT_EQ(simhost::counters(), before);
    // After the dialog closes, the resource handle must be the host's again.
    EXPECT_EQ(AfxGetResourceHandle(), simhost::hostResourceInstance());
    // The expected lists in the cases are written in sorted order, for example "archive …" before
    // "municipality=…", so the order in which archives are found does not matter.
    std::sort(lines.begin(), lines.end());
    return result;
  }
  // The `rfind(prefix, 0) == 0` test is a starts-with check; each matching event is returned with
  // the prefix cut off.
  std::vector<std::wstring> dialogEvents(const std::wstring& prefix) const {
    std::vector<std::wstring> out;
    for (const auto& e : simhost::events(mark))
      if (e.kind == simhost::EventKind::Dialog && e.text.rfind(prefix, 0) == 0)
        out.push_back(e.text.substr(prefix.size()));
    return out;
  }
  // The expected "archive <path>|<number>" line. make_preferred gives the path the platform's
  // separators, as the dialog writes it.
  std::wstring archive(const char* relative, const wchar_t* number) const {
    return L"archive " + (data / relative).make_preferred().wstring() + L"|" + number;
  }

  fs::path data;
  size_t mark = 0;
};

// The tree's image list holds the one image of the plug-in's bitmap 1003 (16 by 16
// pixels, 16 colours) that every item shows.
TEST_F(OlderDialogsTest, CdTreeListsMunicipalitiesDivisionsAndSectionsOfTheDataFolder) {
  // Two snapshots are queued: the tree over DATA, then over the plugin folder, which holds no
  // municipality folders. Closing the dialog then gives IDCANCEL.
  simhost::scriptType(1004, data.wstring());
  simhost::scriptSnapshot();
  simhost::scriptType(1004, (root / "plugin").wstring()); // no municipality folders: an empty tree
  simhost::scriptSnapshot();
  simhost::scriptClose();
  std::vector<std::wstring> lines;
  EXPECT_EQ(run(1, L"", lines), IDCANCEL);
  const auto states = dialogEvents(L"dialog 1000: state ");
  ASSERT_EQ(states.size(), 2u);
  // Children sit in braces and siblings are separated by '|'. The slash of "AALST 2
  // AFD/Erembodegem" shows as '_', and no item is added for the .txt file, 41099 or 99999.
  EXPECT_EQ(states[0],
            L"2=Cancel 1000=[1003 16x16 4-bit]{AALST{AALST 1 AFD{A|B}|AALST 2 AFD_Erembodegem{A}}|GENT{GENT{A}}} "
            L"1001=Import "
            L"1004=\"" +
                data.wstring() + L"\" 1005=Browse");
  EXPECT_NE(states[1].find(L"1000=[1003 16x16 4-bit]{}"), std::wstring::npos) << narrow(states[1]);
}

TEST_F(OlderDialogsTest, CdImportCollectsTheArchivesOfTheSelectedPart) {
  // `item` is the tree path with backslashes between levels. `lines` is the sorted expected
  // output; the number after '|' is the digit before " AFD" in the division name, for example
  // "AALST 2 AFD…" gives "2", and it is empty when the division has no such name (GENT) or no row
  // (41099).
  struct Case {
    const wchar_t* item;
    std::vector<std::wstring> lines;
  } cases[] = {
      {L"AALST\\AALST 1 AFD\\A",
       {archive("41002/41002A1.zip", L"1"), archive("41002/41002A2.zip", L"1"), L"municipality=AALST"}},
      {L"AALST\\AALST 1 AFD",
       {archive("41002/41002A1.zip", L"1"), archive("41002/41002A2.zip", L"1"), archive("41002/41002B1.zip", L"1"),
        L"municipality=AALST"}},
      {L"AALST",
       {archive("41002/41002A1.zip", L"1"), archive("41002/41002A2.zip", L"1"), archive("41002/41002B1.zip", L"1"),
        archive("41002/41003A1.zip", L"2"), archive("41002/41099A1.zip", L""), L"municipality=AALST"}},
      {L"GENT\\GENT\\A", {archive("44021/44001A.zip", L""), L"municipality=GENT"}}, // a name without " AFD"
  };
  // For each case: type the folder, select the item and press Import (1001).
  for (const Case& c : cases) {
    simhost::scriptType(1004, data.wstring());
    simhost::scriptSelectTree(1000, c.item);
    simhost::scriptClick(1001);
    std::vector<std::wstring> lines;
    EXPECT_EQ(run(1, L"", lines), IDOK) << narrow(c.item);
    EXPECT_EQ(lines, c.lines) << narrow(c.item);
  }
}

TEST_F(OlderDialogsTest, CdImportWithoutSelectionAsksForOneAndBrowseFillsTheTree) {
  // The stored folder must be handed to the folder browser as its start, as the event check
  // further down expects.
  acedSetCfg(L"AppData/Vendra/Folder", L"/stored/DATA");
  // Import pressed with nothing selected: exactly one message box is expected, owned by the
  // dialog. The browsed folder is then filled in by the Browse button (1005).
  simhost::scriptClick(1001);
  simhost::scriptBrowse(data.wstring());
  simhost::scriptClick(1005);
  simhost::scriptSelectTree(1000, L"GENT");
  simhost::scriptHover();
  simhost::scriptClick(1001);
  std::vector<std::wstring> lines;
  EXPECT_EQ(run(1, L"", lines), IDOK);
  EXPECT_EQ(lines, (std::vector<std::wstring>{archive("44021/44001A.zip", L""), L"municipality=GENT"}));
  const auto boxes = simhost::messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, L"Select een item aub.");
  EXPECT_EQ(boxes[0].owner, kOwnerDialog);
  ACHAR stored[260];
  // Browsing stores the chosen folder under the same configuration key, replacing /stored/DATA.
  ASSERT_EQ(acedGetCfg(L"AppData/Vendra/Folder", stored, 260), RTNORM);
  EXPECT_EQ(std::wstring(stored), data.wstring());
  bool titled = false, openedAtStored = false;
  for (const auto& e : simhost::events(mark)) {
    titled = titled || e.text.rfind(L"browse \"Selecteer te importeren DATA directory:\" owner other", 0) == 0;
    // Only the exact event text is compared; it carries the stored folder to the browser.
    openedAtStored = openedAtStored || e.text == L"message 0x467 to browser wParam 1 \"/stored/DATA\"";
  }
  EXPECT_TRUE(titled);
  EXPECT_TRUE(openedAtStored);
  EXPECT_EQ(dialogEvents(L"dialog 1000: keep focus "), std::vector<std::wstring>{L"yes"});
}

TEST_F(OlderDialogsTest, CdDialogNeedsBothSideFiles) {
  // The message names the file by the full plugin-folder path, so the folder here ends in the
  // platform's separator.
  const std::wstring folder = (root / "plugin").wstring() + std::wstring(1, fs::path::preferred_separator);
  // The files are removed one after the other and are not restored, so the second round runs with
  // both files missing and expects the second name to be reported.
  for (const char* missing : {"NISCODE_FOLDERS.txt", "NISCODE.TXT"}) {
    fs::remove(root / "plugin" / missing);
    const size_t boxes = simhost::messageBoxes().size();
    std::vector<std::wstring> lines;
    EXPECT_EQ(run(1, L"", lines), IDCANCEL);
    const auto all = simhost::messageBoxes();
    ASSERT_EQ(all.size(), boxes + 1);
    EXPECT_EQ(all.back().text, folder + AnsiToWide(missing) + L" could not be opened: it was not found.");
  }
}

// The input is "<5-digit code>__<name>". Choosing a division in 1007 and a section in 1008 gives
// "filter=" code plus section, e.g. 41002 and B give "41002B". A division alone gives its code,
// and "All" gives an empty filter.
TEST_F(OlderDialogsTest, OlderDvdSelectionTakesTheCodeAndNameFromTheFolderName) {
  struct Case {
    const wchar_t* input;
    std::vector<std::pair<int, std::wstring>> script; // selections by text, then OK
    int result;
    std::vector<std::wstring> lines;
  } cases[] = {
      {L"41002__AALST",
       {{1007, L"AALST 1 AFD"}, {1008, L"B"}},
       IDOK,
       {L"division 41002=AALST 1 AFD", L"division 41003=AALST 2 AFD/Erembodegem", L"filter=41002B"}},
      {L"41002__AALST",
       {{1007, L"AALST 2 AFD/Erembodegem"}},
       IDOK,
       {L"division 41002=AALST 1 AFD", L"division 41003=AALST 2 AFD/Erembodegem", L"filter=41003"}},
      {L"99999__NERGENS", {}, IDOK, {L"filter="}}, // no divisions: only "All"
      {L"", {}, IDCANCEL, {}},
  };
  for (const Case& c : cases) {
    // The snapshot is queued before the selections, so the state it records is the dialog as
    // opened.
    simhost::scriptSnapshot();
    for (const auto& [control, text] : c.script) simhost::scriptSelectText(control, text);
    simhost::scriptClick(IDOK);
    std::vector<std::wstring> lines;
    EXPECT_EQ(run(0, c.input, lines), c.result) << narrow(c.input);
    EXPECT_EQ(lines, c.lines) << narrow(c.input);
    const auto states = dialogEvents(L"dialog 102: state ");
    if (c.result == IDOK) {
      ASSERT_EQ(states.size(), 1u);
      // substr(7) skips the five digits and two underscores: "41002__AALST" gives "AALST", which
      // field 1006 must show.
      EXPECT_NE(states[0].find(L"1006=\"" + std::wstring(c.input).substr(7) + L"\""), std::wstring::npos);
    }
  }
}
