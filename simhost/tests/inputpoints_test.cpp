// Documents of the class interface, per-document data and input-point
// monitors: records made on first lookup and destroyed with their drawing,
// monitors called by input-point events and what their outputs were.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "simhost/classes/inputevents.h"

namespace {

// A monitor that answers a fixed text, or leaves its outputs alone.
class TextMonitor : public AcEdInputPointMonitor {
public:
  // The text is copied into the monitor, and monitorInputPoint hands out a pointer into that copy,
  // valid while the monitor lives; with answer false it leaves both outputs untouched.
  explicit TextMonitor(const wchar_t* text, bool answer = true) : m_answer(answer) { m_text = text; }
  Acad::ErrorStatus monitorInputPoint(bool& append, ACHAR*& text, AcApDocument* document, bool computed,
                                      const AcDbObjectId* ids, int count) override {
    // Arguments are stored so the tests can check which document, computed flag and ids each event
    // passed.
    seenDocument = document;
    seenComputed = computed;
    seenIds.assign(ids, ids + count);
    if (m_answer) {
      append = true;
      text = m_text.data();
    }
    return Acad::eOk;
  }
  AcApDocument* seenDocument = nullptr;
  bool seenComputed = false;
  std::vector<AcDbObjectId> seenIds;

private:
  bool m_answer;
  std::wstring m_text;
};

// A record that notes its destruction and what a lookup of its own drawing gave then.
struct Record;
// Global so a Record destructor can reach the manager; TearDown nulls it before the reset, so no
// later Record destructor reaches a manager the test may already have deleted.
AcApDataManager<Record>* g_manager = nullptr;
std::vector<std::wstring> g_notes;
struct Record {
  AcApDocument* document = nullptr;
  // The note records whether a lookup of the record's own drawing, made while that record is being
  // destroyed, found a record or answered null.
  ~Record() {
    if (g_manager && document)
      g_notes.push_back(g_manager->docData(document) ? L"lookup answered a record" : L"lookup answered null");
  }
};

// Makes a POINT in the current drawing and answers its object id.
AcDbObjectId makePoint() {
  // The list holds group 0 "POINT" and group 10 at (1,2,3); the id stays null if entmake or
  // entlast fails.
  ads_point at = {1, 2, 3};
  resbuf* list = acutBuildList(RTDXF0, L"POINT", 10, at, 0);
  const int made = acdbEntMake(list);
  // The list is released whether or not entmake succeeded.
  acutRelRb(list);
  ads_name last;
  AcDbObjectId id;
  if (made == RTNORM && acdbEntLast(last) == RTNORM) acdbGetObjectId(id, last);
  return id;
}

struct InputPoints : ::testing::Test {
  void SetUp() override {
    simhost::resetSession(true);
    g_notes.clear();
  }
  void TearDown() override {
    g_manager = nullptr;
    simhost::resetSession(true);
  }
  // Searches the whole event log for an event of this kind whose text contains the fragment.
  static bool logged(simhost::EventKind kind, const std::wstring& part) {
    for (const auto& e : simhost::events())
      if (e.kind == kind && e.text.find(part) != std::wstring::npos) return true;
    return false;
  }
};

TEST_F(InputPoints, DocumentsFollowTheDrawings) {
  const int first = simhost::currentDrawing();
  AcApDocument* d1 = acDocManager->curDocument();
  ASSERT_NE(d1, nullptr);
  EXPECT_EQ(d1->drawing(), first);
  EXPECT_EQ(d1->database(), acdbHostApplicationServices()->workingDatabase());
  const int second = simhost::newDrawing(L"Two.dwg");
  AcApDocument* d2 = curDoc();
  EXPECT_NE(d2, d1);
  EXPECT_EQ(std::wstring(d2->fileName()), L"Two.dwg");
  // Documents are indexed in creation order, and an index past the last one answers nullptr.
  EXPECT_EQ(acDocManager->documentCount(), 2);
  EXPECT_EQ(acDocManager->document(0), d1);
  EXPECT_EQ(acDocManager->document(1), d2);
  EXPECT_EQ(acDocManager->document(2), nullptr);
  EXPECT_NE(d1->database(), d2->database());
  EXPECT_EQ(d1->database()->drawing(), first);
  EXPECT_EQ(d2->database()->drawing(), second);
  EXPECT_TRUE(d2->isKindOf(AcApDocument::desc()));
  // A reset with false leaves no document at all.
  simhost::resetSession(false);
  EXPECT_EQ(acDocManager->curDocument(), nullptr);
  EXPECT_EQ(acDocManager->documentCount(), 0);
}

TEST_F(InputPoints, RecordsLiveAsLongAsTheirDrawing) {
  auto* manager = new AcApDataManager<Record>;
  g_manager = manager;
  // The first lookup for the current document makes its record and later lookups answer the same
  // one, while a null document answers nullptr.
  Record* r1 = manager->docData();
  ASSERT_NE(r1, nullptr);
  r1->document = curDoc();
  EXPECT_EQ(manager->docData(), r1);
  EXPECT_EQ(manager->docData(nullptr), nullptr);
  const int second = simhost::newDrawing();
  Record* r2 = manager->docData();
  ASSERT_NE(r2, r1);
  r2->document = curDoc();
  AcApDocument* d2 = curDoc();
  // Closing the drawing destroys its record; a lookup from its destructor makes none.
  ASSERT_TRUE(simhost::closeDrawing(second));
  // Exactly one record was destroyed when its drawing closed, and its destructor's lookup made no
  // replacement.
  EXPECT_EQ(g_notes, std::vector<std::wstring>{L"lookup answered null"});
  EXPECT_FALSE(manager->hasRecord(d2));
  // The manager's end destroys the records left, again without making new ones.
  g_notes.clear();
  // Deleting the manager destroys r1, the only record left.
  delete manager;
  EXPECT_EQ(g_notes, std::vector<std::wstring>{L"lookup answered null"});
}

TEST_F(InputPoints, EventsReachTheMonitorsOfTheirDrawing) {
  const int first = simhost::currentDrawing();
  const AcDbObjectId id = makePoint();
  ASSERT_FALSE(id.isNull());

  // speaks answers a text, silent answers nothing, and other is registered in the second drawing
  // only.
  TextMonitor speaks(L"first\n"), silent(L"", false), other(L"other");
  AcEdInputPointManager* manager = curDoc()->inputPointManager();
  ASSERT_EQ(manager->addPointMonitor(&speaks), Acad::eOk);
  ASSERT_EQ(manager->addPointMonitor(&silent), Acad::eOk);
  // Registering the same monitor twice or a null monitor is refused.
  EXPECT_EQ(manager->addPointMonitor(&speaks), Acad::eInvalidInput);
  EXPECT_EQ(manager->addPointMonitor(nullptr), Acad::eInvalidInput);
  const int second = simhost::newDrawing();
  ASSERT_EQ(curDoc()->inputPointManager()->addPointMonitor(&other), Acad::eOk);

  // Fires an event in the first drawing with computed true and two ids; there is one answer per
  // monitor there, speaks first and silent second.
  const auto answers = simhost::fireInputPoint(first, true, {id, id});
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_TRUE(answers[0].appendTouched && answers[0].append && answers[0].textTouched);
  EXPECT_EQ(answers[0].text, L"first\n");
  EXPECT_FALSE(answers[1].appendTouched || answers[1].textTouched);
  EXPECT_EQ(speaks.seenDocument->drawing(), first);
  EXPECT_TRUE(speaks.seenComputed);
  EXPECT_EQ(speaks.seenIds, (std::vector<AcDbObjectId>{id, id}));
  EXPECT_EQ(other.seenDocument, nullptr); // another drawing's monitor is not called
  EXPECT_EQ(simhost::pointMonitorCount(first), 2);
  // A drawing number with no monitors gives no answers.
  EXPECT_TRUE(simhost::fireInputPoint(999, true, {id}).empty());

  EXPECT_EQ(manager->removePointMonitor(&silent), Acad::eOk);
  // A second removal of the same monitor is refused because it is no longer registered.
  EXPECT_EQ(manager->removePointMonitor(&silent), Acad::eKeyNotFound);
  EXPECT_EQ(manager->removePointMonitor(&speaks), Acad::eOk);
  // A monitor still registered when its drawing goes is a leftover, never called again.
  EXPECT_FALSE(logged(simhost::EventKind::Leftover, L"input-point monitor"));
  // other is still registered in the second drawing, so closing it logs a leftover naming that
  // drawing and leaves no monitors there.
  ASSERT_TRUE(simhost::closeDrawing(second));
  EXPECT_TRUE(logged(simhost::EventKind::Leftover,
                     L"input-point monitor left registered in drawing " + std::to_wstring(second)));
  EXPECT_EQ(simhost::pointMonitorCount(second), 0);
}

// A monitor that opens what it is shown and forgets to close it.
class LeakyMonitor : public AcEdInputPointMonitor {
public:
  Acad::ErrorStatus monitorInputPoint(bool&, ACHAR*&, AcApDocument*, bool, const AcDbObjectId* ids,
                                      int count) override {
    AcDbEntity* entity = nullptr;
    // The first id is opened for read and the pointer kept, but the entity is not closed here.
    if (count > 0 && acdbOpenAcDbEntity(entity, ids[0], AcDb::kForRead) == Acad::eOk) opened = entity;
    return Acad::eOk;
  }
  AcDbEntity* opened = nullptr;
};

TEST_F(InputPoints, ObjectsLeftOpenByAMonitorAreCounted) {
  const AcDbObjectId id = makePoint();
  ASSERT_FALSE(id.isNull());
  LeakyMonitor leaky;
  ASSERT_EQ(curDoc()->inputPointManager()->addPointMonitor(&leaky), Acad::eOk);
  const auto answers = simhost::fireInputPoint(simhost::currentDrawing(), true, {id});
  ASSERT_EQ(answers.size(), 1u);
  // The answer's delta counts the one object still open after the monitor returned.
  EXPECT_EQ(answers[0].delta.openObjects, 1);
  EXPECT_TRUE(logged(simhost::EventKind::Leftover, L"input-point monitor of application 0 left"));
  ASSERT_NE(leaky.opened, nullptr);
  // The entity is closed and the monitor removed so the reset in TearDown finds neither an open
  // object nor a registered monitor.
  leaky.opened->close();
  curDoc()->inputPointManager()->removePointMonitor(&leaky);
}

TEST_F(InputPoints, LispHookPrintsTheTexts) {
  TextMonitor monitor(L"Nr:   1  \n");
  ASSERT_EQ(curDoc()->inputPointManager()->addPointMonitor(&monitor), Acad::eOk);
  // The point is made from Lisp so that entlast names it in the next call.
  ASSERT_EQ(simhost::evalLisp(L"(progn (entmake '((0 . \"POINT\") (10 1.0 2.0 3.0))) T)"), L"T");
  const size_t mark = simhost::eventCount();
  // sim:ipm fires with the given entity names and answers the list of texts, here one, and the
  // text is also printed.
  EXPECT_EQ(simhost::evalLisp(L"(length (sim:ipm (list (entlast))))"), L"1");
  EXPECT_EQ(simhost::printedText(mark), L"Nr:   1  \n");
  EXPECT_TRUE(monitor.seenComputed);
  // With nil names and a nil second argument the event is not computed and has no ids, and the
  // texts come back as a list of strings with the newline escaped.
  EXPECT_EQ(simhost::evalLisp(L"(sim:ipm nil nil)"), L"(\"Nr:   1  \\n\")");
  EXPECT_FALSE(monitor.seenComputed);
  EXPECT_TRUE(monitor.seenIds.empty());
  const simhost::LispCase errors[] = {
      {L"(sim:ipm 5)", L"; error: sim:ipm: a list of entity names is expected, got 5"},
      {L"(sim:ipm '(1))", L"; error: sim:ipm: an entity name is expected, got 1"},
  };
  for (const auto& c : errors) EXPECT_EQ(simhost::evalLisp(c.source), c.expected);
  curDoc()->inputPointManager()->removePointMonitor(&monitor);
  // With no monitor left, sim:ipm answers nil.
  EXPECT_EQ(simhost::evalLisp(L"(sim:ipm (list (entlast)))"), L"nil");
}

} // namespace
