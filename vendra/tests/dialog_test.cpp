// The import selection dialog with its side files, driven by the scripted user.
#include <map>
#include "vendra_fixture.h"

namespace {

// A null side-file text in a case means the test leaves that file absent.
const char* const kMissing = nullptr;

struct DialogCase {
  const char* name;
  const char* niscode; // kMissing: no such file
  const char* afd;
  const char* sectie;
  // Each pair is a control id and the entry text to select in it.
  std::vector<std::pair<int, std::wstring>> script; // selections by entry text, then OK
  std::vector<std::wstring> messages;               // "%F" stands for the plug-in's folder
  int parcels;                                      // parcel polylines imported; -1: the dialog was cancelled
  // This is the expected number of dialog events whose text contains "refused".
  int refusedSelections;
};

const char* const kNis = "41002;AALST\r\n44021;GENT\r\n";
// There is no GENT line here, so GENT has no divisions in most cases.
const char* const kAfd = "41002;41002;AALST 1 AFD\r\n41002;41003;AALST 2 AFD/Erembodegem\r\n";
const char* const kSectie = "41002;A\r\n41002;B\r\n41003;A\r\n";

// The "name not found" case shows that the name must match exactly. Lowercase "aalst" and "AALST "
// with a trailing space both fail, and the dialog is cancelled (-1).
const DialogCase kCases[] = {
    {"all", kNis, kAfd, kSectie, {}, {}, 4, 0},
    {"no NISCODE.TXT", kMissing, kAfd, kSectie, {}, {L"%FNISCODE.TXT could not be opened: it was not found."}, -1, 0},
    {"name not found",
     "44021;GENT\r\n41002;aalst\r\n41002;AALST \r\n",
     kAfd,
     kSectie,
     {},
     {L"Can't find GEMEENTE name in NISCODE.TXT !"},
     -1,
     0},
    {"empty code", ";AALST\r\n", kAfd, kSectie, {}, {L"Can't find GEMEENTE name in NISCODE.TXT !"}, -1, 0},
    {"no AFD.txt", kNis, kMissing, kSectie, {}, {L"%FAFD.txt could not be opened: it was not found."}, -1, 0},
    // The first line of a name counts: 99999 has no divisions, so only "All" is offered.
    {"first NISCODE line counts", "99999;AALST\r\n41002;AALST\r\n", kAfd, kSectie, {{1007, L"AALST 1 AFD"}}, {}, 4, 1},
    // Only the first block of a municipality's lines is read.
    {"split AFD block",
     kNis,
     "41002;41002;AALST 1 AFD\r\n44021;44001;GENT 1 AFD\r\n41002;41003;AALST 2 AFD\r\n",
     kSectie,
     {{1007, L"AALST 2 AFD"}},
     {},
     4,
     1},
    {"split section block",
     kNis,
     kAfd,
     "41002;A\r\n41003;A\r\n41002;B\r\n",
     {{1007, L"AALST 1 AFD"}, {1008, L"B"}},
     {},
     3,
     1},
    // Without sectie.txt every division change reports it; OK gives the division filter.
    {"no sectie.txt",
     kNis,
     kAfd,
     kMissing,
     {{1007, L"AALST 2 AFD/Erembodegem"}, {1007, L"AALST 1 AFD"}, {1008, L"A"}},
     {L"%Fsectie.txt could not be opened: it was not found.", L"%Fsectie.txt could not be opened: it was not found."},
     3,
     1},
    // A division code that is no number gives item data 0 and a filter that matches nothing.
    {"division code no number", kNis, "41002;x4100;AALST 1 AFD\r\n", kSectie, {{1007, L"AALST 1 AFD"}}, {}, 0, 0},
};

} // namespace

TEST_F(VendraTest, SelectionDialogReadsItsSideFilesAndGivesTheFilter) {
  const fs::path aalst = root / "Aalst41002";
  ASSERT_TRUE(vendra_sample::writeAalst(aalst));
  // The plug-in folder ends with a separator, so that "%F" plus the file name gives the full path
  // in the expected message.
  const std::wstring folder = (root / "plugin").wstring() + std::wstring(1, fs::path::preferred_separator);
  for (const DialogCase& c : kCases) {
    // All three files are removed first, so a kMissing entry really has no file left over from an
    // earlier case.
    for (const char* file : {"NISCODE.TXT", "AFD.txt", "sectie.txt"}) fs::remove(root / "plugin" / file);
    if (c.niscode) writeSideFile("NISCODE.TXT", c.niscode);
    if (c.afd) writeSideFile("AFD.txt", c.afd);
    if (c.sectie) writeSideFile("sectie.txt", c.sectie);
    // A new drawing for each case keeps the parcels imported by earlier cases out of this case's
    // count.
    const int drawing = simhost::newDrawing();
    ASSERT_NE(drawing, 0);
    // These baselines limit the message-box and event checks to what this case produced.
    const size_t boxes = simhost::messageBoxes().size();
    const size_t mark = simhost::eventCount();
    simhost::clearDialogScript();
    for (const auto& [control, text] : c.script) simhost::scriptSelectText(control, text);
    simhost::scriptClick(IDOK);
    import(aalst);
    EXPECT_EQ(simhost::lastCommandDelta(), simhost::Counters{}) << c.name;

    std::vector<std::wstring> expected;
    for (std::wstring m : c.messages) {
      // rfind(L"%F", 0) == 0 tests for the prefix. Only a leading "%F" is replaced.
      if (m.rfind(L"%F", 0) == 0) m = folder + m.substr(2);
      expected.push_back(m);
    }
    const auto all = simhost::messageBoxes();
    std::vector<std::wstring> texts;
    for (size_t k = boxes; k < all.size(); ++k) {
      texts.push_back(all[k].text);
      const bool fileError = all[k].text.find(L"could not be opened") != std::wstring::npos;
      // File-open errors are expected to belong to the framework, and every other message to the
      // dialog.
      EXPECT_EQ(all[k].owner, fileError ? kOwnerFramework : kOwnerDialog) << c.name;
      EXPECT_EQ(all[k].caption, kCaptionApplicationName) << c.name;
    }
    EXPECT_EQ(texts, expected) << c.name;

    int parcels = 0, refused = 0;
    bool ok = false;
    for (const auto& e : simhost::entities(simhost::activeDatabase()))
      parcels += e.layer == L"VADIZE-kadastrale_percelen";
    for (const auto& e : simhost::events(mark)) {
      refused += e.kind == simhost::EventKind::Dialog && e.text.find(L"refused") != std::wstring::npos;
      // "end 1" means the selection dialog closed with IDOK. Otherwise the parcel count is
      // replaced by -1 and must match a cancelled case.
      ok = ok || (e.kind == simhost::EventKind::Dialog && e.text == L"dialog 1005: end 1");
    }
    EXPECT_EQ(ok ? parcels : -1, c.parcels) << c.name;
    EXPECT_EQ(refused, c.refusedSelections) << c.name;
  }
}

TEST_F(VendraTest, SelectionDialogOpensFromThePluginResourcesWithTheMunicipalityName) {
  writeSideFiles();
  fs::create_directories(root / "Aalst41002");
  // Control 1006 is read-only, so typing into it must be logged as refused, not applied.
  simhost::scriptType(1006, L"GENT"); // read-only: refused
  simhost::scriptClick(IDCANCEL);
  const size_t mark = simhost::eventCount();
  import(root / "Aalst41002");
  std::vector<std::wstring> dialog;
  for (const auto& e : simhost::events(mark))
    if (e.kind == simhost::EventKind::Dialog && e.text.rfind(L"dialog 1005", 0) == 0) dialog.push_back(e.text);
  EXPECT_EQ(dialog, (std::vector<std::wstring>{
                        L"dialog 1005: open 1005 \"Importeer VADIZE DVD bestanden:\" owner host main frame",
                        L"dialog 1005: type 1006 refused", L"dialog 1005: click 2", L"dialog 1005: end 2"}));
  // After the import, resource lookups must point at the host again.
  EXPECT_EQ(AfxGetResourceHandle(), simhost::hostResourceInstance());
  EXPECT_TRUE(simhost::messageBoxes().empty());
  // A cancelled dialog draws nothing and shows no message box.
  EXPECT_TRUE(drawn().empty());
}
