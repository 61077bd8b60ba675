/*
 * Tests of the simulated host's drawing database as a plug-in reaches it through resbuf lists. The
 * tests make, read, modify, walk, erase and restore entities, and they cover table records and
 * xdata. Each test runs in the Db fixture. It clears the database fault hooks, then lets
 * DrawingTest open a fresh current drawing; the base TearDown checks that the live counters came
 * back to where they started. The helpers entget and make release every list they take or get, so
 * those counters stay even. Results are compared as text from render, where entity names show as
 * <name>.
 */
#include <gtest/gtest.h>
#include <string>
#include "drawing_fixture.h"

namespace {

using simhost::Drawing;

struct Db : simhost::testing::DrawingTest {
  void SetUp() override {
    // A refusal or read failure left armed by an earlier test is dropped before this test's
    // drawing is opened, so it cannot hit this test.
    simhost::clearDatabaseFaults();
    DrawingTest::SetUp();
  }
};

using simhost::testing::render;

// Reads entity e and returns it as rendered text. With an application pattern, acdbEntGetX adds
// the -3 section for the applications that match; without one, apps stays null and acdbEntGet
// gives the plain list. The result and the application list are both released before the text is
// returned.
std::wstring entget(const ads_name e, const wchar_t* app = nullptr) {
  resbuf* apps = app ? acutBuildList(RTSTR, app, 0) : nullptr;
  resbuf* rb = app ? acdbEntGetX(e, apps) : acdbEntGet(e);
  std::wstring s = render(rb);
  acutRelRb(rb);
  acutRelRb(apps);
  return s;
}

// Passes the list to acdbEntMake and releases it whatever the answer, so a test can build the list
// inline and check only the status.
int make(resbuf* list) {
  const int rc = acdbEntMake(list);
  acutRelRb(list);
  return rc;
}

TEST_F(Db, NewDrawingHoldsTheStandardRecords) {
  // The names are searched in lower or mixed case. The rendered layer record below shows the
  // linetype stored as CONTINUOUS, so the search for "continuous" matches regardless of case.
  for (auto [table, name] :
       {std::pair{L"LAYER", L"0"}, {L"LTYPE", L"continuous"}, {L"STYLE", L"STANDARD"}, {L"APPID", L"acad"}}) {
    resbuf* rb = acdbTblSearch(table, name, 0);
    EXPECT_NE(rb, nullptr) << table;
    acutRelRb(rb);
  }
  resbuf* layer = acdbTblSearch(L"LAYER", L"0", 0);
  EXPECT_EQ(render(layer), L"(0 \"LAYER\")(2 \"0\")(70 0)(62 7)(6 \"CONTINUOUS\")");
  acutRelRb(layer);
  ads_name last;
  // With no entity in the drawing, acdbEntLast answers RTERROR rather than a name.
  EXPECT_EQ(acdbEntLast(last), RTERROR) << "no entity yet";
}

TEST_F(Db, PointWithXDataOfRegisteredApplication) {
  // The application must be registered before its xdata is accepted; MakeRefusals shows an
  // unregistered one refused.
  EXPECT_EQ(acdbRegApp(L"SARVIK_PUNTEN"), RTNORM);
  const ads_point p{10.5, 20.25, 3.0};
  // The two -3 sections name the same application in different case. The read-back shows a single
  // section under the registered spelling, with the items in order: 12.30, 17, then 5.
  ASSERT_EQ(make(acutBuildList(RTDXF0, L"POINT", 8, L"PT", 62, 3, 10, p, -3, 1001, L"sarvik_punten", 1000, L"12.30", -3,
                               1001, L"SARVIK_PUNTEN", 1000, L"17", 1070, 5, 0)),
            RTNORM);
  ads_name e;
  ASSERT_EQ(acdbEntLast(e), RTNORM);
  // The point is the drawing's only entity, so its handle is entities(dwg)[0].handle.
  EXPECT_EQ(entget(e), L"(-1 <name>)(0 \"POINT\")(5 \"" + simhost::entities(dwg)[0].handle +
                           L"\")(100 \"AcDbEntity\")(8 \"PT\")(62 3)(100 \"AcDbPoint\")(10 10.5 20.25 3)");
  // SARVIK_* is a wildcard pattern. The xdata comes after the plain list, behind a single (-3)
  // marker.
  EXPECT_EQ(entget(e, L"SARVIK_*"), entget(e) + L"(-3)(1001 \"SARVIK_PUNTEN\")(1000 \"12.30\")(1000 \"17\")(1070 5)");
  EXPECT_EQ(entget(e, L"OTHER"), entget(e)) << "no -3 when no requested application is present";
  resbuf* layer = acdbTblSearch(L"layer", L"pt", 0);
  // Layer PT did not exist; the make created it with colour 7 and CONTINUOUS, the same values
  // layer 0 has.
  EXPECT_EQ(render(layer), L"(0 \"LAYER\")(2 \"PT\")(70 0)(62 7)(6 \"CONTINUOUS\")") << "auto-created layer";
  acutRelRb(layer);
}

TEST_F(Db, MakeRefusals) {
  acdbRegApp(L"KNOWN");
  const ads_point p{1, 2, 3};
  // Each case owns its list until make releases it; `what` names the case in failure messages.
  struct Case {
    const char* what;
    resbuf* list;
  } cases[] = {
      {"unregistered application", acutBuildList(RTDXF0, L"POINT", 10, p, -3, 1001, L"UNKNOWN", 1000, L"x", 0)},
      {"one unregistered among registered",
       acutBuildList(RTDXF0, L"POINT", 10, p, -3, 1001, L"KNOWN", 1000, L"x", 1001, L"NOPE", 1000, L"y", 0)},
      {"xdata item before 1001", acutBuildList(RTDXF0, L"POINT", 10, p, -3, 1000, L"x", 0)},
      {"no type", acutBuildList(8, L"L", 10, p, 0)},
      {"unknown type", acutBuildList(RTDXF0, L"BANANA", 10, p, 0)},
      {"missing point", acutBuildList(RTDXF0, L"POINT", 8, L"L", 0)},
      {"colour over 256", acutBuildList(RTDXF0, L"POINT", 62, 257, 10, p, 0)},
      {"negative colour", acutBuildList(RTDXF0, L"POINT", 62, -1, 10, p, 0)},
      {"invalid layer", acutBuildList(RTDXF0, L"POINT", 8, L"A*B", 10, p, 0)},
      {"empty layer", acutBuildList(RTDXF0, L"POINT", 8, L"", 10, p, 0)},
      {"vertex without header", acutBuildList(RTDXF0, L"VERTEX", 10, p, 0)},
      {"seqend without header", acutBuildList(RTDXF0, L"SEQEND", 0)},
      {"value type inside a list", acutBuildList(RTDXF0, L"POINT", 10, p, RTLB, RTLE, 0)},
      {"text with missing style", acutBuildList(RTDXF0, L"TEXT", 10, p, 1, L"t", 7, L"NOSTYLE", 0)},
      {"insert of missing block", acutBuildList(RTDXF0, L"INSERT", 2, L"NOBLOCK", 10, p, 0)},
      {"lwpolyline count mismatch", acutBuildList(RTDXF0, L"LWPOLYLINE", 90, 3, 10, p, 10, p, 0)},
  };
  for (auto& c : cases) {
    ASSERT_NE(c.list, nullptr) << c.what;
    EXPECT_EQ(make(c.list), RTERROR) << c.what;
  }
  // None of the refused makes left an entity behind.
  EXPECT_TRUE(simhost::entities(dwg).empty());
  // A string item without text, built by hand, is malformed.
  resbuf* bad = acutBuildList(RTDXF0, L"POINT", 8, L"L", 10, p, 0);
  // The text pointer is kept so it can be put back, and the list released in the usual way, after
  // the make sees a null string.
  ACHAR* text = bad->rbnext->resval.rstring;
  bad->rbnext->resval.rstring = nullptr;
  EXPECT_EQ(acdbEntMake(bad), RTERROR);
  bad->rbnext->resval.rstring = text;
  acutRelRb(bad);
  EXPECT_EQ(acdbEntMake(nullptr), RTERROR);
}

TEST_F(Db, EntitiesOfAnotherDrawingAnswerError) {
  const ads_point p{0, 0, 0};
  ASSERT_EQ(make(acutBuildList(RTDXF0, L"POINT", 10, p, 0)), RTNORM);
  ads_name e;
  acdbEntLast(e);
  const int other = simhost::newDrawing();
  // e belongs to the fixture's drawing; while the new drawing is current, reading it answers null
  // and acdbEntLast finds nothing.
  resbuf* rb = acdbEntGet(e);
  EXPECT_EQ(rb, nullptr);
  ads_name none;
  EXPECT_EQ(acdbEntLast(none), RTERROR);
  // The fixture's drawing is made current again before the other is closed; after that, e reads as
  // before.
  simhost::setCurrentDrawing(doc);
  simhost::closeDrawing(other);
  rb = acdbEntGet(e);
  EXPECT_NE(rb, nullptr);
  acutRelRb(rb);
}

} // namespace

namespace {

TEST_F(Db, ModifyReplacesGivenGroupsAndXDataPerApplication) {
  acdbRegApp(L"A1");
  acdbRegApp(L"A2");
  const ads_point p{1, 2, 0}, q{3, 4, 0}, r{5, 6, 0};
  // The text starts with xdata for both A1 and A2. The cases below run in order on this one
  // entity, each seeing what the previous case left.
  ASSERT_EQ(
      make(acutBuildList(RTDXF0, L"TEXT", 10, p, 1, L"old", -3, 1001, L"A1", 1000, L"a", 1001, L"A2", 1070, 1, 0)),
      RTNORM);
  ads_name t;
  acdbEntLast(t);
  struct Case {
    const char* what;
    resbuf* list;
    int rc;
    const wchar_t* expected; // the list after, with xdata of every application
  } cases[] = {
      {"group 1 replaced, others kept", acutBuildList(-1, t, RTDXF0, L"TEXT", 1, L"new", 62, 4, 0), RTNORM,
       L"(8 \"0\")(62 4)(100 \"AcDbText\")(10 1 2 0)(40 2.5)(1 \"new\")(50 0)(7 \"Standard\")(72 0)(11 1 2 0)"
       L"(100 \"AcDbText\")(73 0)(-3)(1001 \"A1\")(1000 \"a\")(1001 \"A2\")(1070 1)"},
      {"one application's xdata replaced", acutBuildList(-1, t, RTDXF0, L"TEXT", -3, 1001, L"A2", 1070, 9, 0), RTNORM,
       L"(-3)(1001 \"A1\")(1000 \"a\")(1001 \"A2\")(1070 9)"},
      {"an empty section deletes that application's xdata", acutBuildList(-1, t, RTDXF0, L"TEXT", -3, 1001, L"A1", 0),
       RTNORM, L"(-3)(1001 \"A2\")(1070 9)"},
      {"unregistered application refuses everything",
       acutBuildList(-1, t, RTDXF0, L"TEXT", 1, L"lost", -3, 1001, L"NOPE", 1000, L"x", 0), RTERROR, L"(1 \"new\")"},
      {"type must match", acutBuildList(-1, t, RTDXF0, L"LINE", 1, L"lost", 0), RTERROR, L"(1 \"new\")"},
      {"colour out of range", acutBuildList(-1, t, RTDXF0, L"TEXT", 62, 300, 0), RTERROR, L"(62 4)"},
      {"handle is read-only", acutBuildList(-1, t, RTDXF0, L"TEXT", 5, L"FFFF", 0), RTNORM, L"(100 \"AcDbEntity\")"},
  };
  // Each expected text is looked for inside the list read with every application. A refused case
  // is therefore checked by finding the earlier value still there: group 1 stays "new" and 62
  // stays 4.
  for (auto& c : cases) {
    EXPECT_EQ(acdbEntMod(c.list), c.rc) << c.what;
    acutRelRb(c.list);
    const std::wstring now = entget(t, L"*");
    EXPECT_NE(now.find(c.expected), std::wstring::npos) << c.what << "\n" << std::string(now.begin(), now.end());
  }
  // The handle case answered RTNORM, yet the handle FFFF it gave was not taken.
  EXPECT_EQ(entget(t).find(L"FFFF"), std::wstring::npos);

  // Repeated groups replace as a sequence: an LWPOLYLINE gets three vertices.
  ASSERT_EQ(make(acutBuildList(RTDXF0, L"LWPOLYLINE", 10, p, 42, 0.5, 10, q, 0)), RTNORM);
  ads_name pl;
  acdbEntLast(pl);
  // Three 10 groups replace the two vertices, and the count 90 becomes 3. Bulges stay by position:
  // the first vertex keeps 0.5, the second 0, and the new third gets 0.
  resbuf* mod = acutBuildList(-1, pl, RTDXF0, L"LWPOLYLINE", 10, r, 10, q, 10, p, 0);
  EXPECT_EQ(acdbEntMod(mod), RTNORM);
  acutRelRb(mod);
  EXPECT_NE(entget(pl).find(L"(90 3)(70 0)(38 0)(10 5 6 0)(42 0.5)(10 3 4 0)(42 0)(10 1 2 0)(42 0)"),
            std::wstring::npos)
      << std::string(entget(pl).begin(), entget(pl).end());

  // Faults: the next modification is refused.
  simhost::refuseEntMod(1);
  mod = acutBuildList(-1, t, RTDXF0, L"TEXT", 1, L"x", 0);
  EXPECT_EQ(acdbEntMod(mod), RTERROR);
  EXPECT_EQ(acdbEntMod(mod), RTNORM);
  acutRelRb(mod);
}

TEST_F(Db, WalkingComplexEntitiesErasingAndRestoring) {
  const ads_point p{0, 0, 0}, q{1, 1, 0};
  ASSERT_EQ(make(acutBuildList(RTDXF0, L"POINT", 10, p, 0)), RTNORM);
  // The POLYLINE header stays pending until its SEQEND. acdbEntLast still finds the earlier POINT,
  // and pendingComplex is one above the fixture's starting value.
  ASSERT_EQ(make(acutBuildList(RTDXF0, L"POLYLINE", 8, L"PL", 0)), RTNORM);
  ads_name none;
  EXPECT_EQ(acdbEntLast(none), RTNORM) << "the pending polyline is not in the drawing yet";
  EXPECT_EQ(simhost::counters().pendingComplex, before.pendingComplex + 1);
  ASSERT_EQ(make(acutBuildList(RTDXF0, L"VERTEX", 10, p, 42, 1.0, 0)), RTNORM);
  ASSERT_EQ(make(acutBuildList(RTDXF0, L"VERTEX", 10, q, 0)), RTNORM);
  ASSERT_EQ(make(acutBuildList(RTDXF0, L"SEQEND", 0)), RTNORM);
  ASSERT_EQ(make(acutBuildList(RTDXF0, L"LINE", 10, p, 11, q, 0)), RTNORM);
  // A pending polyline discarded by another make leaves nothing behind.
  ASSERT_EQ(make(acutBuildList(RTDXF0, L"POLYLINE", 0)), RTNORM);
  ASSERT_EQ(make(acutBuildList(RTDXF0, L"POINT", 10, q, 0)), RTNORM);
  EXPECT_EQ(simhost::counters().pendingComplex, before.pendingComplex);
  // A null list drops the pending polyline: its vertices and end are then refused.
  ASSERT_EQ(make(acutBuildList(RTDXF0, L"POLYLINE", 0)), RTNORM);
  ASSERT_EQ(make(acutBuildList(RTDXF0, L"VERTEX", 10, q, 0)), RTNORM);
  // The null list answers RTERROR but still drops the pending header and its vertex, so the VERTEX
  // and SEQEND after it have no header.
  EXPECT_EQ(acdbEntMake(nullptr), RTERROR);
  EXPECT_EQ(simhost::counters().pendingComplex, before.pendingComplex);
  EXPECT_EQ(make(acutBuildList(RTDXF0, L"VERTEX", 10, p, 0)), RTERROR);
  EXPECT_EQ(make(acutBuildList(RTDXF0, L"SEQEND", 0)), RTERROR);
  // The k-th make is refused, the others pass.
  simhost::refuseEntMakeAfter(1, 1);
  ASSERT_EQ(make(acutBuildList(RTDXF0, L"POLYLINE", 0)), RTNORM);
  EXPECT_EQ(make(acutBuildList(RTDXF0, L"VERTEX", 10, q, 0)), RTERROR);
  EXPECT_EQ(make(acutBuildList(RTDXF0, L"VERTEX", 10, q, 0)), RTNORM);
  EXPECT_EQ(acdbEntMake(nullptr), RTERROR);
  EXPECT_EQ(simhost::counters().pendingComplex, before.pendingComplex);

  std::wstring walk;
  ads_name e, pl;
  // acdbEntNext with a null start gives the first entity. Passing e as both input and output
  // advances it in place. VERTEX and SEQEND sub-entities are part of the walk.
  for (int rc = acdbEntNext(nullptr, e); rc == RTNORM; rc = acdbEntNext(e, e)) {
    simhost::EntityInfo info;
    simhost::entityInfo(e, info);
    walk += info.type + L" ";
    // An ads_name is two longs, so both are copied.
    if (info.type == L"POLYLINE") std::copy(e, e + 2, pl);
  }
  // The two dropped polylines leave no trace; only the finished polyline with its two vertices and
  // SEQEND appears.
  EXPECT_EQ(walk, L"POINT POLYLINE VERTEX VERTEX SEQEND LINE POINT ");
  const std::wstring vertex = [&] {
    ads_name v;
    // The entity after a polyline header is its first vertex.
    acdbEntNext(pl, v);
    return entget(v);
  }();
  // The vertex was made with no group 8 but reads layer PL from its header, and keeps its bulge of
  // 1.
  EXPECT_NE(vertex.find(L"(8 \"PL\")(100 \"AcDbVertex\")(100 \"AcDb2dVertex\")(10 0 0 0)(42 1)(70 0)"),
            std::wstring::npos)
      << "vertices take the layer of their polyline";

  // Erasing the header also takes its vertices and SEQEND out of the walk.
  EXPECT_EQ(acdbEntDel(pl), RTNORM);
  walk.clear();
  for (int rc = acdbEntNext(nullptr, e); rc == RTNORM; rc = acdbEntNext(e, e)) {
    simhost::EntityInfo info;
    simhost::entityInfo(e, info);
    walk += info.type + L" ";
  }
  EXPECT_EQ(walk, L"POINT LINE POINT ") << "erased with its vertices";
  resbuf* gone = acdbEntGet(pl);
  EXPECT_EQ(gone, nullptr);
  // acdbEntDel on an erased entity brings it back, so acdbEntGet reads it again.
  EXPECT_EQ(acdbEntDel(pl), RTNORM) << "restores it";
  gone = acdbEntGet(pl);
  EXPECT_NE(gone, nullptr);
  acutRelRb(gone);
  // A name that matches no entity is refused.
  const ads_name unknown{12345, 0x454E54};
  EXPECT_EQ(acdbEntDel(unknown), RTERROR);
  // failEntGetFor makes acdbEntGet answer null for pl only until clearDatabaseFaults; after that,
  // acdbEntUpd on it passes.
  simhost::failEntGetFor(pl);
  EXPECT_EQ(acdbEntGet(pl), nullptr) << "fault hook";
  simhost::clearDatabaseFaults();
  EXPECT_EQ(acdbEntUpd(pl), RTNORM);
}

TEST_F(Db, BlocksAndTablesThroughLists) {
  const ads_point o{0, 0, 0};
  // ENDBLK and ATTDEF are refused while no BLOCK is open.
  EXPECT_EQ(make(acutBuildList(RTDXF0, L"ENDBLK", 0)), RTERROR) << "ENDBLK without BLOCK";
  EXPECT_EQ(make(acutBuildList(RTDXF0, L"ATTDEF", 10, o, 2, L"T", 0)), RTERROR) << "ATTDEF outside a block";
  // Between BLOCK and ENDBLK, each make goes into the block definition instead of the drawing.
  EXPECT_EQ(make(acutBuildList(RTDXF0, L"BLOCK", 2, L"B1", 10, o, 70, 0, 0)), RTNORM);
  EXPECT_EQ(make(acutBuildList(RTDXF0, L"POINT", 10, o, 0)), RTNORM);
  EXPECT_EQ(make(acutBuildList(RTDXF0, L"LINE", 10, o, 11, o, 0)), RTNORM);
  EXPECT_EQ(make(acutBuildList(RTDXF0, L"ENDBLK", 0)), RTNORM);
  EXPECT_TRUE(simhost::entities(dwg).empty()) << "block contents are not drawing entities";
  resbuf* b = acdbTblSearch(L"block", L"b1", 0);
  ASSERT_NE(b, nullptr);
  // The block record ends with a -2 group naming the first entity of the definition.
  EXPECT_EQ(render(b), L"(0 \"BLOCK\")(2 \"B1\")(70 0)(10 0 0 0)(-2 <name>)");
  // The -2 item is the fifth in the list, four rbnext steps from the head. Its name is copied
  // before the list is released.
  ads_name first{b->rbnext->rbnext->rbnext->rbnext->resval.rlname[0],
                 b->rbnext->rbnext->rbnext->rbnext->resval.rlname[1]};
  acutRelRb(b);
  EXPECT_NE(entget(first).find(L"(0 \"POINT\")"), std::wstring::npos);
  ads_name second;
  EXPECT_EQ(acdbEntNext(first, second), RTNORM) << "the walk goes on inside the block";
  EXPECT_NE(entget(second).find(L"(0 \"LINE\")"), std::wstring::npos);
  // acdbEntNext walks the definition's own entities and answers RTERROR after the last one.
  EXPECT_EQ(acdbEntNext(second, second), RTERROR) << "and ends with it";
  // The INSERT names the block in lower case and still finds B1.
  EXPECT_EQ(make(acutBuildList(RTDXF0, L"INSERT", 2, L"b1", 10, o, 0)), RTNORM);
  EXPECT_EQ(make(acutBuildList(RTDXF0, L"STYLE", 2, L"S1", 70, 0, 40, 0.0, 41, 1.0, 50, 0.0, 71, 0, 42, 2.5, 3, L"txt",
                               4, L"", 0)),
            RTNORM);
  // S1 already exists; the duplicate is caught regardless of case.
  EXPECT_EQ(make(acutBuildList(RTDXF0, L"STYLE", 2, L"s1", 0)), RTERROR) << "duplicate style";
  EXPECT_EQ(make(acutBuildList(RTDXF0, L"LAYER", 2, L"L1", 62, 3, 6, L"CONTINUOUS", 70, 0, 0)), RTNORM);
  resbuf* l = acdbTblSearch(L"LAYER", L"l1", 0);
  EXPECT_EQ(render(l), L"(0 \"LAYER\")(2 \"L1\")(70 0)(62 3)(6 \"CONTINUOUS\")");
  acutRelRb(l);
  resbuf clayer;
  clayer.restype = RTSTR;
  clayer.resval.rstring = const_cast<ACHAR*>(L"NOLAYER");
  // CLAYER is set from a resbuf on the stack. A name with no layer is refused, while l1 matches L1
  // regardless of case.
  EXPECT_EQ(acedSetVar(L"CLAYER", &clayer), RTERROR) << "CLAYER must name a layer";
  clayer.resval.rstring = const_cast<ACHAR*>(L"l1");
  EXPECT_EQ(acedSetVar(L"CLAYER", &clayer), RTNORM);
  EXPECT_EQ(make(acutBuildList(RTDXF0, L"POINT", 10, o, 0)), RTNORM);
  // A POINT made without group 8 takes the current layer, L1.
  EXPECT_EQ(simhost::entities(dwg).back().layer, L"L1") << "no group 8: the current layer";
}

} // namespace

namespace {

// A list that no host call should take: each call answers RTERROR and keeps nothing.
TEST_F(Db, MalformedListsAreRefusedByEveryCall) {
  const ads_point p{1, 2, 3};
  // Frees the list's layer string and nulls the pointer, which leaves a string item with no text.
  auto nullText = [&] {
    resbuf* rb = acutBuildList(RTDXF0, L"POINT", 8, L"L", 10, p, 0);
    ACHAR* s = rb->rbnext->resval.rstring;
    acutDelString(s);
    rb->rbnext->resval.rstring = nullptr;
    return rb;
  };
  acdbRegApp(L"BIG");
  // 17000 characters in one 1000 group push that application's xdata past 16 KB.
  std::wstring huge(17000, L'x');
  struct Case {
    const char* what;
    resbuf* list;
    bool structural; // malformed as any list, not only as entity data
  } cases[] = {
      {"string item without text", nullText(), true},
      {"list markers inside", acutBuildList(RTDXF0, L"POINT", RTLB, 10, p, RTLE, 0), true},
      {"xdata over 16 KB", acutBuildList(RTDXF0, L"POINT", 10, p, -3, 1001, L"BIG", 1000, huge.c_str(), 0), false},
      {"unsupported xdata group", acutBuildList(RTDXF0, L"POINT", 10, p, -3, 1001, L"BIG", 1002, L"(", 0), false},
  };
  ads_name ss;
  for (auto& c : cases) {
    EXPECT_EQ(acdbEntMake(c.list), RTERROR) << c.what;
    EXPECT_EQ(acdbEntMod(c.list), RTERROR) << c.what;
    if (c.structural) {
      // Only structural cases are offered as a selection filter; the xdata limits are rules of
      // entity data.
      EXPECT_EQ(acedSSGet(L"X", nullptr, nullptr, c.list, ss), RTERROR) << c.what << " as a filter";
    }
    EXPECT_EQ(acedSSGet(L"_F", c.list, nullptr, nullptr, ss), RTERROR) << c.what << " as a fence";
    EXPECT_EQ(acedCmd(c.list), RTERROR) << c.what << " as a command";
  }
  // No call took any of the lists.
  EXPECT_TRUE(simhost::entities(dwg).empty());
  // The lists are released only after every call has had them.
  for (auto& c : cases) acutRelRb(c.list);
  // Null table names, entity names and result pointers are refused as well.
  EXPECT_EQ(acdbTblSearch(nullptr, L"0", 0), nullptr);
  EXPECT_EQ(acdbEntGet(nullptr), nullptr);
  EXPECT_EQ(acdbEntLast(nullptr), RTERROR);
}

} // namespace

namespace {

TEST_F(Db, FixtureBuildersForInsertsAndPaperSpace) {
  const ads_point at{5, 6, 0};
  // Builds an INSERT of DW_LP at `at` with two attributes. The insert is the last main entity, and
  // its ATTRIBs and SEQEND follow it in the walk.
  ASSERT_EQ(simhost::makeInsertWithAttributes(dwg, L"DW_LP", at, {{L"NAME", L"P7"}, {L"NR", L"3"}}, L"DW"), RTNORM);
  ads_name ins, a;
  ASSERT_EQ(acdbEntLast(ins), RTNORM);
  std::wstring values;
  // Collects the type (group 0) of each sub-entity followed by ':', and each value (group 1)
  // followed by ';'.
  for (int rc = acdbEntNext(ins, a); rc == RTNORM; rc = acdbEntNext(a, a)) {
    resbuf* rb = acdbEntGet(a);
    for (resbuf* r = rb; r; r = r->rbnext)
      if (r->restype == 1) values += std::wstring(r->resval.rstring) + L";";
      else if (r->restype == 0) values += std::wstring(r->resval.rstring) + L":";
    acutRelRb(rb);
  }
  EXPECT_EQ(values, L"ATTRIB:P7;ATTRIB:3;SEQEND:");
  ASSERT_TRUE(simhost::setPaperSpace(ins, true));
  ads_name ss;
  resbuf* paper = acutBuildList(67, 1, 0);
  // Once the insert is set to paper space, the 67 1 filter selects it alone.
  ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, paper, ss), RTNORM);
  int32_t n = 0;
  acedSSLength(ss, &n);
  EXPECT_EQ(n, 1);
  acedSSFree(ss);
  acutRelRb(paper);
  const ads_point w1{0, 0, 0}, w2{10, 10, 0};
  // The crossing window 0..10 covers the insert at 5,6, yet finds nothing because the insert is
  // now in paper space.
  ASSERT_EQ(acedSSGet(L"_C", w1, w2, nullptr, ss), RTNORM);
  acedSSLength(ss, &n);
  EXPECT_EQ(n, 0) << "crossing windows look at model space only";
  acedSSFree(ss);
}

} // namespace
