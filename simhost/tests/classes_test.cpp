// The class interface: opening rules, tables and records, entities with
// xdata, the command stack, and the framework layer's strings and controls.
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>
#include "simhost/classes/scripting.h"
#include "simhost/drawing.h"
#include "drawing_fixture.h"

namespace {

// Fixture for the class-interface tests. It resets the session and takes the working database.
// TearDown expects all counters back at zero, so every object a test opens must be closed and
// every list it builds must be released, or that test fails.
struct Classes : ::testing::Test {
  void SetUp() override {
    simhost::resetSession(true);
    db = acdbHostApplicationServices()->workingDatabase();
    ASSERT_NE(db, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(simhost::counters(), simhost::Counters{});
    simhost::resetSession(true);
  }
  // Adds a layer record and answers its id. On success the table holds the record, so it is
  // closed. On refusal nothing holds it, so it is deleted and the id stays null. The table is
  // closed on both paths, so the counters balance.
  AcDbObjectId addLayer(const ACHAR* name) {
    AcDbLayerTable* table = nullptr;
    EXPECT_EQ(db->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
    auto* record = new AcDbLayerTableRecord;
    record->setName(name);
    AcDbObjectId id;
    if (table->add(id, record) == Acad::eOk) record->close();
    else delete record;
    table->close();
    return id;
  }
  // ASSERT_EQ here returns from this helper only. The calling test goes on after a failed
  // registration, with the failure recorded.
  void registerApp(const ACHAR* name) { ASSERT_EQ(acdbRegApp(name), RTNORM); }
  // Appends to model space; answers the entity's id (null when refused, the entity then deleted).
  AcDbObjectId append(AcDbEntity* entity) {
    // Model space is looked up as "*model_space" here and as "*Model_Space" in the iterator test,
    // so the lookup ignores case. The block table is closed as soon as the record is open, leaving
    // only the record to close.
    AcDbBlockTable* blocks = nullptr;
    AcDbBlockTableRecord* model = nullptr;
    EXPECT_EQ(db->getBlockTable(blocks, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(blocks->getAt(L"*model_space", model, AcDb::kForWrite), Acad::eOk);
    blocks->close();
    AcDbObjectId id;
    if (model->appendAcDbEntity(id, entity) == Acad::eOk) entity->close();
    else delete entity;
    model->close();
    return id;
  }
  AcDbDatabase* db = nullptr;
};

// Opening is shared for readers and exclusive for a writer. With two readers open, the write open
// answers eWasOpenedForRead and the open count is 2. Once both readers close, the write open
// succeeds, and a reader then gets eWasOpenedForWrite.
TEST_F(Classes, ManyReadersOrOneWriterAndCloseEndsTheOpen) {
  AcDbLayerTable *a = nullptr, *b = nullptr, *w = nullptr;
  ASSERT_EQ(db->getLayerTable(a, AcDb::kForRead), Acad::eOk);
  ASSERT_EQ(db->getLayerTable(b, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(db->getLayerTable(w, AcDb::kForWrite), Acad::eWasOpenedForRead);
  EXPECT_EQ(simhost::counters().openObjects, 2);
  a->close();
  b->close();
  ASSERT_EQ(db->getLayerTable(w, AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(db->getLayerTable(a, AcDb::kForRead), Acad::eWasOpenedForWrite);
  w->close();
}

TEST_F(Classes, TablesAddFindAndRefuseRecordsAndShareTheListInterface) {
  const AcDbObjectId id = addLayer(L"Kadaster");
  ASSERT_FALSE(id.isNull());
  EXPECT_TRUE(addLayer(L"KADASTER").isNull()); // names compare without case
  // A name containing '<' is refused like a duplicate, and the helper answers a null id.
  EXPECT_TRUE(addLayer(L"bad<name").isNull());
  // A layer added through the class interface is also found by the list search, which takes the
  // name in another case.
  resbuf* rb = acdbTblSearch(L"LAYER", L"kadaster", 0);
  ASSERT_NE(rb, nullptr); // visible to the list interface
  acutRelRb(rb);

  AcDbLayerTable* table = nullptr;
  ASSERT_EQ(db->getLayerTable(table, AcDb::kForRead), Acad::eOk);
  EXPECT_TRUE(table->has(L"kadaster"));
  AcDbObjectId found;
  EXPECT_EQ(table->getAt(L"KADASTER", found), Acad::eOk);
  EXPECT_EQ(found, id);
  EXPECT_EQ(table->getAt(L"nope", found), Acad::eKeyNotFound);
  AcDbLayerTableRecord* record = nullptr;
  ASSERT_EQ(table->getAt(L"Kadaster", record, AcDb::kForRead), Acad::eOk);
  // A new layer record answers colour index 7, and isA answers the layer record's class
  // descriptor.
  EXPECT_EQ(record->colorIndex(), 7);
  EXPECT_EQ(record->isA(), AcDbLayerTableRecord::desc());
  record->close();
  auto* extra = new AcDbLayerTableRecord;
  extra->setName(L"Extra");
  // The table is open for read, so add is refused. The table never took the record, so the test
  // deletes it.
  EXPECT_EQ(table->add(extra), Acad::eNotOpenForWrite);
  delete extra;
  table->close();
}

TEST_F(Classes, EntitiesTakeLayerAndXdataAndReadBackThroughBothInterfaces) {
  const AcDbObjectId layer = addLayer(L"Punten");
  registerApp(L"APP_A");
  resbuf* xdata = acutBuildList(1001, L"APP_A", 1000, L"naam", 1071, 70000, 1040, 2.5, 0);
  resbuf* unregistered = acutBuildList(1001, L"APP_B", 1000, L"x", 0);

  auto* point = new AcDbPoint(AcGePoint3d(1, 2, 3));
  EXPECT_EQ(point->setLayer(layer), Acad::eOk);
  // APP_B was never registered, so its xdata is refused and the point keeps nothing from it.
  EXPECT_EQ(point->setXData(unregistered), Acad::eRegappIdNotFound);
  EXPECT_EQ(point->setXData(xdata), Acad::eOk);
  // close on an object that is not in a database answers eNotInDatabase. The point stays the
  // test's object until append puts it into the drawing.
  EXPECT_EQ(point->close(), Acad::eNotInDatabase); // still its maker's
  const AcDbObjectId pid = append(point);
  ASSERT_FALSE(pid.isNull());

  auto* line = new AcDb2dPolyline;
  // The three vertices are never freed by the test, yet the counters balance at TearDown. They
  // therefore go with the polyline once it is appended.
  for (double x : {0.0, 5.0, 5.0}) line->appendVertex(new AcDb2dVertex(AcGePoint3d(x, x * 2, 0)));
  line->setLayer(layer);
  // The same xdata list is set on a second entity. It is released only at the end, so setting
  // xdata does not take the list.
  line->setXData(xdata);
  const AcDbObjectId lid = append(line);
  ASSERT_FALSE(lid.isNull());

  ads_name n;
  ASSERT_EQ(acdbGetAdsName(n, lid), Acad::eOk);
  resbuf* list = acdbEntGetX(n, unregistered);
  int vertices = 0;
  ads_name sub;
  // acdbEntNext from the polyline walks its subentities until a call answers something other than
  // RTNORM. Only records whose group 0 is VERTEX are counted, so the closing SEQEND does not add
  // to the 3.
  for (int rc = acdbEntNext(n, sub); rc == RTNORM; rc = acdbEntNext(sub, sub)) {
    resbuf* s = acdbEntGet(sub);
    for (resbuf* p = s; p; p = p->rbnext)
      if (p->restype == 0) vertices += std::wstring(p->resval.rstring) == L"VERTEX";
    acutRelRb(s);
  }
  acutRelRb(list);
  EXPECT_EQ(vertices, 3);

  AcDbEntity* entity = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(entity, pid, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(entity->isA(), AcDbPoint::desc());
  ACHAR* name = entity->layer();
  EXPECT_STREQ(name, L"Punten");
  acutDelString(name);
  // The application name is matched without case: "app_a" finds the APP_A data. The data comes
  // back starting with its 1001 group.
  resbuf* back = entity->xData(L"app_a");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->restype, 1001);
  ASSERT_NE(back->rbnext->rbnext, nullptr);
  EXPECT_EQ(back->rbnext->rbnext->resval.rlong, 70000);
  acutRelRb(back);
  // The entity is open for read, so setting xdata is refused.
  EXPECT_EQ(entity->setXData(xdata), Acad::eNotOpenForWrite);
  entity->close();
  AcDb2dPolyline* wrong = nullptr;
  // Opening the point as a polyline is refused by the class check. Nothing is opened, so there is
  // nothing to close.
  EXPECT_EQ(acdbOpenObject(wrong, pid, AcDb::kForRead), Acad::eNotThatKindOfClass);
  acutRelRb(xdata);
  acutRelRb(unregistered);
}

// A polyline goes into the drawing whole or not at all: a vertex the drawing
// refuses leaves no unfinished header behind for the next entity to join.
TEST_F(Classes, APolylineWithARefusedVertexIsRefusedWholeAndLeavesNothingPending) {
  // The NaN coordinate makes the drawing refuse the middle vertex, and with it the whole polyline.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto* bad = new AcDb2dPolyline;
  for (double x : {0.0, nan, 2.0}) bad->appendVertex(new AcDb2dVertex(AcGePoint3d(x, 1, 0)));
  EXPECT_TRUE(append(bad).isNull());
  // pendingComplex counts unfinished list-made headers. Zero means the refused polyline left no
  // header open, so a stray SEQEND has nothing to finish and is refused.
  EXPECT_EQ(simhost::counters().pendingComplex, 0);
  resbuf* seqend = acutBuildList(RTDXF0, L"SEQEND", 0);
  EXPECT_EQ(acdbEntMake(seqend), RTERROR);
  acutRelRb(seqend);

  auto* good = new AcDb2dPolyline;
  for (double x : {0.0, 1.0}) good->appendVertex(new AcDb2dVertex(AcGePoint3d(x, 1, 0)));
  const AcDbObjectId id = append(good);
  ASSERT_FALSE(id.isNull());
  const auto all = simhost::entities(simhost::activeDatabase());
  // Only the good polyline reached model space, and its vertex count shows that none of the
  // refused vertices joined it.
  ASSERT_EQ(all.size(), 1u); // the second polyline alone
  EXPECT_EQ(all[0].name, id.value());
  AcDb2dPolyline* line = nullptr;
  ASSERT_EQ(acdbOpenObject(line, id, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(line->vertexCount(), 2);
  line->close();
}

// The class interface and entity lists are two ways into one drawing: an
// entity appended to model space goes there, and its object stays tied to it,
// while a block definition and a polyline made from lists still wait for their
// ENDBLK and SEQEND. Both are then finished as if nothing had come between.
TEST_F(Classes, AppendGoesToItsSpaceWhileABlockAndAPolylineFromListsAreUnfinished) {
  registerApp(L"APP_A");
  auto make = [](resbuf* list) {
    EXPECT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
  };
  const ads_point o{0, 0, 0}, far{50, 50, 0};
  // The point goes to model space. The BLOCK opens the definition OPEN, so the circle and the
  // POLYLINE header after it go into that block, and the header waits there for its vertices.
  make(acutBuildList(RTDXF0, L"POINT", 10, far, 0)); // the last entity of model space
  make(acutBuildList(RTDXF0, L"BLOCK", 2, L"OPEN", 10, o, 70, 0, 0));
  make(acutBuildList(RTDXF0, L"CIRCLE", 10, o, 40, 1.0, 0));
  make(acutBuildList(RTDXF0, L"POLYLINE", 70, 0, 0));

  resbuf* xdata = acutBuildList(1001, L"APP_A", 1000, L"mine", 0);
  auto* point = new AcDbPoint(AcGePoint3d(1, 2, 3));
  ASSERT_EQ(point->setXData(xdata), Acad::eOk);
  acutRelRb(xdata);
  // Appending through the class interface goes to model space even while the list-made block and
  // polyline are still open.
  const AcDbObjectId pid = append(point);
  auto* line = new AcDb2dPolyline;
  for (double x : {0.0, 4.0}) line->appendVertex(new AcDb2dVertex(AcGePoint3d(x, 1, 0)));
  const AcDbObjectId lid = append(line);
  ASSERT_FALSE(pid.isNull());
  ASSERT_FALSE(lid.isNull());
  EXPECT_EQ(simhost::counters().pendingComplex, 1) << "the polyline of the lists still waits for its end";

  const auto model = simhost::entities(simhost::activeDatabase());
  // Model space holds the list-made point first, then the appended point and the appended
  // polyline. The circle and the list-made polyline belong to the block.
  ASSERT_EQ(model.size(), 3u);
  EXPECT_EQ(model[1].name, pid.value());
  EXPECT_EQ(model[2].name, lid.value());
  // A change through the object reaches the entity it made, and nothing else.
  AcDbPoint* open = nullptr;
  ASSERT_EQ(acdbOpenObject(open, pid, AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(open->setPosition(AcGePoint3d(7, 8, 9)), Acad::eOk);
  open->close();
  // The list point at x 50 has no xdata. The appended point was moved to x 7 and kept its APP_A
  // data. This shows the write reached only the entity it made.
  struct Expected {
    int64_t id;
    double x;
    bool xdata;
  } points[] = {{model[0].name, 50, false}, {pid.value(), 7, true}};
  for (const Expected& e : points) {
    AcDbPoint* p = nullptr;
    ASSERT_EQ(acdbOpenObject(p, AcDbObjectId::fromValue(e.id), AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(p->position().x, e.x);
    resbuf* back = p->xData(L"APP_A");
    EXPECT_EQ(back != nullptr, e.xdata);
    acutRelRb(back);
    p->close();
  }
  AcDb2dPolyline* appended = nullptr;
  ASSERT_EQ(acdbOpenObject(appended, lid, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(appended->vertexCount(), 2);
  appended->close();

  // The VERTEX and SEQEND finish the waiting polyline inside the block, and ENDBLK closes it. The
  // block then lists its four entities in order, and model space still has 3.
  make(acutBuildList(RTDXF0, L"VERTEX", 10, far, 0));
  make(acutBuildList(RTDXF0, L"SEQEND", 0));
  make(acutBuildList(RTDXF0, L"ENDBLK", 0));
  const std::vector<std::wstring> types = simhost::testing::blockEntityTypes(L"OPEN");
  EXPECT_EQ(types, (std::vector<std::wstring>{L"CIRCLE", L"POLYLINE", L"VERTEX", L"SEQEND"}));
  EXPECT_EQ(simhost::entities(simhost::activeDatabase()).size(), 3u);
}

// The big list holds 70 strings of 250 characters, that is 17,500 characters of text alone, above
// 16 × 1024 = 16,384. The earlier small xdata must survive the refusal.
TEST_F(Classes, XdataOverSixteenKilobytesIsRefusedAndLeavesTheEntityUnchanged) {
  registerApp(L"APP_A");
  auto* point = new AcDbPoint(AcGePoint3d(0, 0, 0));
  resbuf* small = acutBuildList(1001, L"APP_A", 1000, L"ok", 0);
  ASSERT_EQ(point->setXData(small), Acad::eOk);
  const std::wstring text(250, L'x');
  resbuf* big = acutBuildList(1001, L"APP_A", 0);
  resbuf* tail = big;
  // The chain is built by linking single-item lists. tail follows the last node, and releasing big
  // frees the whole chain.
  for (int k = 0; k < 70; ++k) {
    tail->rbnext = acutBuildList(1000, text.c_str(), 0);
    tail = tail->rbnext;
  }
  EXPECT_EQ(point->setXData(big), Acad::eXdataSizeExceeded);
  resbuf* back = point->xData(L"APP_A");
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->rbnext->resval.rstring, L"ok");
  acutRelRb(back);
  // The point was never appended, so it is still the test's to delete.
  delete point;
  acutRelRb(small);
  acutRelRb(big);
}

TEST_F(Classes, CommandStackRefusesDuplicatesAndRemovesByGroup) {
  AcEdCommandStack* stack = acedRegCmds();
  ASSERT_NE(stack, nullptr);
  // runs is static so the lambda needs no capture and converts to a plain function pointer. It is
  // reset because a static keeps its value across repeated test runs.
  static int runs = 0;
  runs = 0;
  auto fn = [] { ++runs; };
  EXPECT_EQ(stack->addCommand(L"G", L"_One", L"One", ACRX_CMD_MODAL, fn), Acad::eOk);
  // Group and command names compare without case: "g"/"ONE" clashes with "G"/"One" and is refused.
  EXPECT_EQ(stack->addCommand(L"g", L"_Two", L"ONE", ACRX_CMD_TRANSPARENT, fn), Acad::eDuplicateRecordName);
  EXPECT_EQ(stack->addCommand(L"G", L"_Two", L"Two", ACRX_CMD_TRANSPARENT, fn), Acad::eOk);
  EXPECT_TRUE(simhost::runCommand(L"_one"));
  EXPECT_TRUE(simhost::runCommand(L"two"));
  simhost::setTransparentContext(true);
  EXPECT_TRUE(simhost::runCommand(L"One")); // known, but refused while another command waits
  EXPECT_TRUE(simhost::runCommand(L"Two"));
  simhost::setTransparentContext(false);
  // The count of 3 comes from _one, two and the transparent Two. The modal One, run while another
  // command waits, did not count.
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(stack->removeCmd(L"G", L"_One"), Acad::eOk);
  // The second removal finds nothing. Removing the group then drops the rest, so Two is unknown
  // afterwards.
  EXPECT_EQ(stack->removeCmd(L"G", L"_One"), Acad::eKeyNotFound);
  EXPECT_EQ(stack->removeGroup(L"G"), Acad::eOk);
  EXPECT_TRUE(simhost::registeredCommands().empty());
  EXPECT_FALSE(simhost::runCommand(L"Two"));
}

TEST(FrameworkLayer, StringsClampAndFieldsSplit) {
  const CString s = L"Aalst41002";
  EXPECT_EQ(s.Left(-3), L"");
  EXPECT_EQ(s.Left(99), L"Aalst41002");
  // The length 10 minus 12 gives -2. A negative count clamps to an empty string, as -3 does above.
  EXPECT_EQ(s.Left(s.GetLength() - 12), L"");
  EXPECT_EQ(s.Mid(5, 99), L"41002");
  EXPECT_EQ(s.Mid(20), L"");
  EXPECT_EQ(s.Right(5), L"41002");
  EXPECT_EQ(s.ReverseFind(L'x'), -1);
  CString f;
  const struct {
    const wchar_t* line;
    int index;
    bool found;
    const wchar_t* field;
  } cases[] = {{L"41002;41003;AALST 2 AFD", 2, true, L"AALST 2 AFD"},
               {L"41002;A", 1, true, L"A"},
               {L"41002;A", 2, false, L""},
               {L";", 1, true, L""},
               {L"", 0, true, L""}};
  // AfxExtractSubString answers false when the index is past the last field, and the field is then
  // empty. Index 1 of ";" is an empty field that exists. Index 0 of an empty line is found.
  for (const auto& c : cases) {
    EXPECT_EQ(AfxExtractSubString(f, c.line, c.index, L';'), c.found);
    EXPECT_EQ(f, c.field);
  }
  CString formatted;
  formatted.Format(L"%s=%d", L"code", 41002);
  EXPECT_EQ(formatted, L"code=41002");
  EXPECT_EQ(AnsiToWide("\x80\xe9"), L"\u20ac\u00e9");
}

TEST(FrameworkLayer, WildcardsIgnoreCaseAndSortedCombosOrderWithoutCase) {
  // Matching ignores case, and the pattern must cover the whole name: ".shpx" does not match
  // "*.shp".
  EXPECT_TRUE(CFileFind::WildcardMatch(L"AalstCaPa.SHP", L"*.shp"));
  EXPECT_TRUE(CFileFind::WildcardMatch(L"prefix1.zip", L"prefix*.zip"));
  EXPECT_FALSE(CFileFind::WildcardMatch(L"a.shpx", L"*.shp"));
  // The sorted model orders without case: Alpha, alpha2, beta, gamma, whatever order they were
  // added in.
  SimComboModel model;
  model.sorted = true;
  CComboBox box;
  box.m = &model;
  for (const wchar_t* t : {L"beta", L"Alpha", L"gamma", L"alpha2"}) box.AddString(t);
  CString text;
  const wchar_t* order[] = {L"Alpha", L"alpha2", L"beta", L"gamma"};
  for (int k = 0; k < 4; ++k) {
    box.GetLBText(k, text);
    EXPECT_EQ(text, order[k]);
  }
  // A start of -1 searches every item. The match ignores case, so "BETA" is found at index 2.
  // Index 9 is past the four items and answers CB_ERR.
  EXPECT_EQ(box.FindStringExact(-1, L"BETA"), 2);
  EXPECT_EQ(box.SetCurSel(9), CB_ERR);
}

} // namespace

namespace {

TEST_F(Classes, ModelSpaceIteratorRunsInCreationOrderAndSkipsErased) {
  std::vector<AcDbObjectId> ids;
  for (double x : {1.0, 2.0, 3.0}) ids.push_back(append(new AcDbPoint(AcGePoint3d(x, 0, 0))));
  ads_name second;
  ASSERT_EQ(acdbGetAdsName(second, ids[1]), Acad::eOk);
  // The middle point is erased through the list interface, so the iterator has an erased entity
  // between two live ones.
  ASSERT_EQ(acdbEntDel(second), RTNORM);

  AcDbBlockTable* blocks = nullptr;
  AcDbBlockTableRecord* model = nullptr;
  ASSERT_EQ(db->getBlockTable(blocks, AcDb::kForRead), Acad::eOk);
  ASSERT_EQ(blocks->getAt(L"*Model_Space", model, AcDb::kForRead), Acad::eOk);
  blocks->close();
  const struct {
    bool skip;
    std::vector<double> xs;
  } cases[] = {{true, {1, 3}}, {false, {1, 2, 3}}};
  for (const auto& c : cases) {
    AcDbBlockTableRecordIterator* it = nullptr;
    ASSERT_EQ(model->newIterator(it, true, c.skip), Acad::eOk);
    std::vector<double> xs;
    for (; !it->done(); it->step(true, c.skip)) {
      AcDbEntity* e = nullptr;
      // continue skips the close for an entity that failed to open. The for step still advances
      // the iterator.
      if (it->getEntity(e, AcDb::kForRead, true) != Acad::eOk) continue;
      if (AcDbPoint* p = AcDbPoint::cast(e)) xs.push_back(p->position().x);
      e->close();
    }
    delete it;
    EXPECT_EQ(xs, c.xs) << c.skip;
  }
  model->close();
}

TEST_F(Classes, SettingTheCurrentViewSetsTheViewVariablesAndIsLogged) {
  AcDbViewTableRecord view;
  view.setCenterPoint(AcGePoint2d(152300, 171200));
  view.setHeight(40);
  view.setWidth(60);
  const size_t mark = simhost::eventCount();
  ASSERT_EQ(acedSetCurrentView(&view, nullptr), Acad::eOk);
  // updateExt is logged as an "exact" update after the view event, and both land in the View
  // events checked below.
  EXPECT_EQ(db->updateExt(true), Acad::eOk);
  resbuf rb;
  ASSERT_EQ(acedGetVar(L"VIEWCTR", &rb), RTNORM);
  // The view centre is stored as a 3D point with z 0, and VIEWSIZE takes the view's height, 40.
  EXPECT_EQ(rb.resval.rpoint[0], 152300);
  EXPECT_EQ(rb.resval.rpoint[1], 171200);
  EXPECT_EQ(rb.resval.rpoint[2], 0);
  ASSERT_EQ(acedGetVar(L"VIEWSIZE", &rb), RTNORM);
  EXPECT_EQ(rb.resval.rreal, 40);
  std::vector<std::wstring> logged;
  for (const auto& e : simhost::events(mark))
    if (e.kind == simhost::EventKind::View) logged.push_back(e.text);
  EXPECT_EQ(logged, (std::vector<std::wstring>{L"set current view centre (152300.0 171200.0) height 40.0 width 60.0",
                                               L"updateExt exact"}));
  // A view with zero height is refused with eInvalidInput.
  view.setHeight(0);
  EXPECT_EQ(acedSetCurrentView(&view, nullptr), Acad::eInvalidInput);
}

} // namespace
