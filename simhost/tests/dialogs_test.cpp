// The host side of dialogs: named dialog data kept for the session and saved
// to a file, the editor hand-over counted until the dialog ends, and a tree's
// items freed through their deletion notification when the dialog goes.
#include <gtest/gtest.h>
#include <filesystem>
#include "simhost/classes/scripting.h"

namespace {

char g_module; // stands for a plug-in's module handle

const SimDialogControl kControls[] = {{7, kTreeView, L"", nullptr}, {IDCANCEL, kPushButton, L"Cancel", nullptr}};
const SimDialogTemplate kTemplate = {50, L"Probe", L"MS Shell Dlg", 8, 100, 100, kControls, 2};

// Runs `steps` from OnInitDialog; counts the tree items deleted.
struct Probe : CAcUiDialog {
  std::function<void(Probe&)> steps;
  CTreeCtrl tree;
  int deleted = 0;
  Probe() : CAcUiDialog(50) {}
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 7, tree); }
  bool OnInitDialog() override {
    CAcUiDialog::OnInitDialog();
    SetDialogName(L"PROBE");
    if (steps) steps(*this);
    return true;
  }
  bool OnNotify(int id, int code, SimTreeItem*, uintptr_t data) override {
    if (id != 7 || code != TVN_DELETEITEM) return false;
    delete reinterpret_cast<CString*>(data);
    ++deleted;
    return true;
  }
};

struct Dialogs : ::testing::Test {
  void SetUp() override {
    simhost::resetSession(true);
    simRegisterDialogTemplate(&g_module, &kTemplate);
  }
  void TearDown() override {
    simUnregisterDialogTemplates(&g_module);
    simhost::resetSession(true);
  }
  // Runs the probe with the plug-in's resources; the events it logged.
  std::vector<std::wstring> run(Probe& probe) {
    const size_t mark = simhost::eventCount();
    CResourceSourceGuard resources(&g_module);
    simhost::scriptClose();
    probe.DoModal();
    std::vector<std::wstring> out;
    for (const auto& e : simhost::events(mark))
      if (e.kind == simhost::EventKind::Fail || e.kind == simhost::EventKind::Leftover ||
          e.text.find(L"EditorCommand") != std::wstring::npos)
        out.push_back(e.text);
    return out;
  }
};

TEST_F(Dialogs, DialogDataIsKeptPerDialogNameAndSurvivesAFile) {
  Probe writer;
  writer.steps = [](Probe& p) {
    p.SetDialogData(L"CITY", L"AALST");
    p.SetDialogData(L"PARCEL", L"");
  };
  run(writer);
  Probe reader;
  std::vector<std::pair<bool, std::wstring>> seen;
  reader.steps = [&](Probe& p) {
    for (const ACHAR* key : {L"CITY", L"PARCEL", L"AFD"}) {
      CString value = L"unchanged";
      const bool found = p.GetDialogData(key, value);
      seen.push_back({found, value.str()});
    }
  };
  run(reader);
  EXPECT_EQ(seen, (std::vector<std::pair<bool, std::wstring>>{{true, L"AALST"}, {true, L""}, {false, L"unchanged"}}));
  std::wstring value;
  EXPECT_FALSE(simhost::dialogData(L"OTHER", L"CITY", &value));

  const std::filesystem::path file = std::filesystem::temp_directory_path() / "simhost-dialog-data.txt";
  ASSERT_TRUE(simhost::saveDialogData(file.wstring()));
  simhost::resetSession(true);
  EXPECT_FALSE(simhost::dialogData(L"PROBE", L"CITY", &value));
  ASSERT_TRUE(simhost::loadDialogData(file.wstring()));
  EXPECT_TRUE(simhost::dialogData(L"PROBE", L"CITY", &value));
  EXPECT_EQ(value, L"AALST");
  std::filesystem::remove(file);
}

TEST_F(Dialogs, AnEditorHandOverLeftOpenIsALeftoverAndUnmatchedStepsAreFailures) {
  struct Case {
    const char* name;
    std::function<void(Probe&)> steps;
    std::vector<std::wstring> events;
    long open;
  } cases[] = {
      {"balanced",
       [](Probe& p) {
         p.BeginEditorCommand();
         p.CompleteEditorCommand();
       },
       {L"BeginEditorCommand", L"CompleteEditorCommand (dialog back)"},
       0},
      {"cancelled",
       [](Probe& p) {
         p.BeginEditorCommand();
         p.CancelEditorCommand();
       },
       {L"BeginEditorCommand", L"CancelEditorCommand"},
       0},
      {"left open",
       [](Probe& p) { p.BeginEditorCommand(); },
       {L"BeginEditorCommand", L"dialog left editor hand-overs +1"},
       1},
      {"complete without begin",
       [](Probe& p) { p.CompleteEditorCommand(); },
       {L"CompleteEditorCommand without BeginEditorCommand"},
       0},
  };
  for (const Case& c : cases) {
    simhost::resetSession(true);
    Probe probe;
    probe.steps = c.steps;
    EXPECT_EQ(run(probe), c.events) << c.name;
    EXPECT_EQ(simhost::counters().editorHandovers, c.open) << c.name;
  }
}

TEST_F(Dialogs, TreeItemsAreDeletedWithTheirNotificationWhenTheDialogEnds) {
  Probe probe;
  probe.steps = [](Probe& p) {
    HTREEITEM top = p.tree.InsertItem(L"top", 0, 0);
    p.tree.SetItemData(top, reinterpret_cast<uintptr_t>(new CString(L"a")));
    HTREEITEM child = p.tree.InsertItem(L"child", 0, 0, top);
    p.tree.SetItemData(child, reinterpret_cast<uintptr_t>(new CString(L"b")));
    p.tree.InsertItem(L"leaf", 0, 0, child);
  };
  run(probe);
  EXPECT_EQ(probe.deleted, 3);
}

// A bitmap is found only in the resource source that holds it; an image list
// takes the images of a loaded bitmap and nothing of one that did not load.
TEST(Bitmaps, LoadedFromTheResourceSourceThatHoldsThem) {
  simhost::resetSession(true);
  // The information header of a 32 by 16 bitmap of 4 bits per pixel (the rest is not read).
  const unsigned char header[40] = {40, 0, 0, 0, 32, 0, 0, 0, 16, 0, 0, 0, 1, 0, 4, 0};
  simRegisterBitmap(&g_module, 60, header, sizeof header);
  CBitmap bitmap;
  EXPECT_FALSE(bitmap.LoadBitmap(60)) << "the host's own resources do not hold it";
  {
    CResourceSourceGuard resources(&g_module);
    EXPECT_FALSE(bitmap.LoadBitmap(61));
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR16, 1, 1));
    EXPECT_EQ(images.Add(&bitmap, RGB(0, 0, 0)), -1);
    ASSERT_TRUE(bitmap.LoadBitmap(60));
    EXPECT_EQ(bitmap.width(), 32);
    EXPECT_EQ(bitmap.height(), 16);
    EXPECT_EQ(bitmap.bitsPerPixel(), 4);
    EXPECT_EQ(images.Add(&bitmap, RGB(0, 0, 0)), 0);
    EXPECT_EQ(images.images(), (std::vector<std::wstring>{L"60 32x16 4-bit", L"60 32x16 4-bit"}));
    EXPECT_FALSE(bitmap.LoadBitmap(61)) << "a failed load leaves nothing loaded";
    EXPECT_EQ(images.Add(&bitmap, RGB(0, 0, 0)), -1);
    simUnregisterBitmaps(&g_module);
    EXPECT_FALSE(bitmap.LoadBitmap(60));
  }
}

} // namespace
