// The stand-ins of the platform and the class interface's calls that plug-ins
// make from destructors, when memory runs out anywhere in the process: the
// folder search finds everything or nothing (it never ends the process); the
// status bar, a point monitor and a document reactor are given back with no
// memory at all; adding a monitor, a table record or an entity completes or
// changes nothing.
//
// Linux only: under Windows every module has its own allocator, which a test
// program cannot replace.
#define FAILING_ALLOCATOR_CONTROLS_ONLY
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "simhost/classes/dbobjects.h"
#include "simhost/classes/documents.h"
#include "simhost/classes/inputevents.h"
#include "simhost/classes/mfc.h"
#include "simhost/drawing.h"
#include "simhost/testapi.h"
#include "testing/failing_allocator.h"

namespace fs = std::filesystem;

namespace {

class Monitor : public AcEdInputPointMonitor {
public:
  Acad::ErrorStatus monitorInputPoint(bool&, ACHAR*&, AcApDocument*, bool, const AcDbObjectId*, int) override {
    return Acad::eOk;
  }
};

class Reactor : public AcApDocManagerReactor {};

// An object opened by the test, closed however the scope ends.
template <class T>
struct Closing {
  T* p = nullptr;
  ~Closing() {
    if (p) p->close();
  }
};

class PlatformMemory : public ::testing::Test {
protected:
  void SetUp() override {
    simhost::resetSession(true);
    if (!failing_allocator::targetEverything()) GTEST_SKIP() << "the process's allocations cannot be replaced here";
    drawing = simhost::newDrawing();
  }
  void TearDown() override {
    failing_allocator::off();
    simhost::resetSession(true);
  }

  // Runs `call` with each allocation of the process failing alone and with
  // every later one, for every allocation it makes; `prepare()` before and
  // `check(failed, at)` after each run. Answers the allocation points.
  long EveryAllocationFails(
      const std::function<void()>& call, const std::function<void(bool, const std::string&)>& check,
      const std::function<void()>& prepare = [] {}) {
    prepare();
    failing_allocator::countOnly();
    call();
    failing_allocator::off();
    const long points = failing_allocator::counted();
    for (const bool once : {true, false})
      for (long n = 1; n <= points && !HasFailure(); ++n) {
        prepare();
        once ? failing_allocator::failOnly(n) : failing_allocator::failFrom(n);
        call();
        failing_allocator::off();
        check(failing_allocator::failed(), (once ? "only allocation " : "from allocation ") + std::to_string(n));
      }
    return points;
  }

  int drawing = 0;
};

TEST_F(PlatformMemory, TheFolderSearchFindsEverythingOrNothing) {
  const fs::path folder = fs::temp_directory_path() / "simhost-platform-memory";
  fs::remove_all(folder);
  fs::create_directories(folder / "sub.shp");
  for (const char* name : {"b.shp", "A.SHP", "c.dbf", "\xc3\xa9t\xc3\xa9.shp"}) std::ofstream(folder / name) << "x";
  const std::wstring pattern = folder.wstring() + L"/*.shp";
  std::vector<std::wstring> names;
  bool cut = false; // the caller's own copy of a name ran out
  const auto search = [&] {
    names.clear();
    cut = false;
    CFileFind finder;
    bool more = finder.FindFile(pattern.c_str());
    try {
      while (more) {
        more = finder.FindNextFile();
        names.push_back(std::wstring(finder.GetFileName()) + (finder.IsDirectory() ? L"/" : L""));
      }
    } catch (const std::bad_alloc&) {
      cut = true;
    }
  };
  search();
  const std::vector<std::wstring> all = {L"A.SHP", L"b.shp", L"sub.shp/", L"\u00e9t\u00e9.shp"};
  ASSERT_EQ(names, all);
  const long points = EveryAllocationFails(search, [&](bool failed, const std::string& at) {
    // Nothing found, or every name (unless the caller's own copy of one ran out).
    if (!failed || (!names.empty() && !cut)) {
      EXPECT_EQ(names, all) << at;
    }
  });
  EXPECT_GT(points, 0);
  fs::remove_all(folder);
}

TEST_F(PlatformMemory, GiveBacksCompleteWithNoMemoryAtAll) {
  Monitor monitor;
  Reactor reactor;
  AcApDocument* document = acDocManager->curDocument();
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(document->inputPointManager()->addPointMonitor(&monitor), Acad::eOk);
  acDocManager->addReactor(&reactor);
  acedSetStatusBarProgressMeter(L"file", 0, 10);
  ASSERT_EQ(simhost::counters().progressMeters, 1);

  failing_allocator::failFrom(1);
  EXPECT_EQ(acedSetStatusBarProgressMeterPos(3), 0);
  acedRestoreStatusBar();
  const Acad::ErrorStatus removed = document->inputPointManager()->removePointMonitor(&monitor);
  acDocManager->removeReactor(&reactor);
  failing_allocator::off();

  EXPECT_EQ(simhost::counters().progressMeters, 0);
  EXPECT_EQ(removed, Acad::eOk);
  EXPECT_EQ(simhost::pointMonitorCount(drawing), 0);
}

TEST_F(PlatformMemory, AddingAMonitorCompletesOrLeavesItUnregistered) {
  Monitor monitor;
  AcEdInputPointManager* manager = acDocManager->curDocument()->inputPointManager();
  bool threw = false;
  const long points = EveryAllocationFails(
      [&] {
        threw = false;
        try {
          manager->addPointMonitor(&monitor);
        } catch (const std::bad_alloc&) {
          threw = true;
        }
      },
      [&](bool, const std::string& at) {
        // A caller told of the failure lets its monitor go: it must not stay registered.
        EXPECT_EQ(simhost::pointMonitorCount(drawing), threw ? 0 : 1) << at;
        ASSERT_EQ(manager->removePointMonitor(&monitor), threw ? Acad::eKeyNotFound : Acad::eOk) << at;
      },
      [&] { manager->removePointMonitor(&monitor); });
  EXPECT_GT(points, 0);
}

// A layer added through its table when missing, then a point put on it and
// appended to model space: whatever runs out, the layer is known by name and
// by id or not at all, the point is in the drawing exactly when the append
// answered eOk, nothing stays open, and the same steps made again complete.
TEST_F(PlatformMemory, ALayerAndAnEntityGoInWholeOrNotAtAll) {
  int tried = 0;
  bool appended = false;
  const auto layerId = [](const std::wstring& name) {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbObjectId id;
    {
      Closing<AcDbLayerTable> table;
      if (db->getLayerTable(table.p, AcDb::kForRead) != Acad::eOk || table.p->getAt(name.c_str(), id) == Acad::eOk)
        return id;
    }
    Closing<AcDbLayerTable> table;
    if (db->getLayerTable(table.p, AcDb::kForWrite) != Acad::eOk) return id;
    std::unique_ptr<AcDbLayerTableRecord> record(new AcDbLayerTableRecord);
    record->setName(name.c_str());
    if (table.p->add(id, record.get()) == Acad::eOk) record.release()->close();
    return id;
  };
  const auto appendPoint = [&](AcDbObjectId layer) {
    appended = false;
    std::unique_ptr<AcDbPoint> point(new AcDbPoint(AcGePoint3d(1, 2, 3)));
    Closing<AcDbBlockTable> blocks;
    Closing<AcDbBlockTableRecord> model;
    if (point->setLayer(layer) == Acad::eOk &&
        acdbHostApplicationServices()->workingDatabase()->getBlockTable(blocks.p, AcDb::kForRead) == Acad::eOk &&
        blocks.p->getAt(L"*Model_Space", model.p, AcDb::kForWrite) == Acad::eOk)
      appended = model.p->appendAcDbEntity(point.get()) == Acad::eOk;
    if (appended) point.release()->close();
  };
  std::wstring name;
  size_t before = 0;
  const auto steps = [&] {
    appended = false;
    try {
      appendPoint(layerId(name));
    } catch (const std::bad_alloc&) {
      // Checked below.
    }
  };
  const long points = EveryAllocationFails(
      steps,
      [&](bool, const std::string& at) {
        EXPECT_EQ(simhost::counters().openObjects, 0) << at;
        EXPECT_EQ(simhost::entities(simhost::activeDatabase()).size(), before + (appended ? 1 : 0)) << at;
        // The same steps again, without a shortage.
        const size_t now = simhost::entities(simhost::activeDatabase()).size();
        steps();
        EXPECT_TRUE(appended) << at;
        EXPECT_EQ(simhost::entities(simhost::activeDatabase()).size(), now + 1) << at;
      },
      [&] {
        // A new layer each run; what the drawing holds before it.
        name = L"L" + std::to_wstring(++tried);
        before = simhost::entities(simhost::activeDatabase()).size();
      });
  EXPECT_GT(points, 0);
}

} // namespace
