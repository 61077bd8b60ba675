// The entity writers and makers against simhost's drawing: the data each one
// leaves in the drawing, refusals, empty lists, xdata ownership and leaks.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "entity/entity.h"
#include "entity/tests/data_list.h"
#include "simhost/drawing.h"
#include "simhost/testapi.h"
#include "testing/failing_allocator.h"

namespace {

using entity_test::DataOf;

// Each test starts from a reset session with four applications registered. TearDown fails the test
// when the host's counters differ from the snapshot taken at the end of SetUp, and describeDelta
// names the difference.
class Entities : public ::testing::Test {
protected:
  void SetUp() override {
    simhost::resetSession();
    // NOT_REGISTERED is not among these names, and the refusal test depends on that.
    for (const ACHAR* app : {L"APP", L"SARVIK_NR", L"SARVIK_FEAT", L"VORTA_POINT"}) acdbRegApp(app);
    // The snapshot is taken after the registrations, so they do not count as a change TearDown
    // would report.
    before_ = simhost::counters();
    // Printed and Alerts read only the events after this mark, so nothing from SetUp shows in
    // them.
    mark_ = simhost::eventCount();
  }
  void TearDown() override {
    // The streamed lambda runs only when the comparison fails; it copies each wide character of
    // the description into a narrow string.
    EXPECT_EQ(simhost::counters(), before_) << [&] {
      const auto d = simhost::describeDelta(before_, simhost::counters());
      return std::string(d.begin(), d.end());
    }();
    simhost::clearDatabaseFaults();
    simhost::resetSession();
  }
  static size_t EntityCount() { return simhost::entities(simhost::activeDatabase()).size(); }
  // The names of the live entities, in drawing order.
  static std::vector<int64_t> Live() {
    std::vector<int64_t> names;
    for (const auto& e : simhost::entities(simhost::activeDatabase())) names.push_back(e.name);
    return names;
  }
  // Answers the first word of the last entity's name, the same value Live() lists.
  static int64_t Last() {
    ads_name last = {0, 0};
    acdbEntLast(last);
    return last[0];
  }
  std::wstring Printed() const { return simhost::printedText(mark_); }
  // The alert texts are joined with no separator, so two alerts read as one string.
  std::wstring Alerts() const {
    std::wstring out;
    for (const auto& e : simhost::events(mark_))
      if (e.kind == simhost::EventKind::Alert) out += e.text;
    return out;
  }

  simhost::Counters before_;
  size_t mark_ = 0;
};

// Builds the vertex list the writers take. Each ENTITY_VERTEX here is five numbers.
SVK_ENTITY Vertices(std::initializer_list<ENTITY_VERTEX> v) { return SVK_ENTITY(v); }

TEST_F(Entities, EachMakerLeavesItsDataList) {
  // One chain serves three cases and is released once after the loop. The TearDown counter check
  // shows that the makers do not release it.
  resbuf* xdata = acutBuildList(-3, 1001, L"APP", 1000, L"v", 0);
  const ads_point p = {1, 2, 3}, q = {4, 5, 6};
  struct Case {
    const char* what;
    std::function<int()> make;
    // Expected text comes from DataOf, so the entity's -1 name and 5 handle are absent and
    // sub-entities follow after " | ".
    const wchar_t* data; // of the entity made last, with its sub-entities and all xdata
  } cases[] = {
      {"open LWPOLYLINE, bulges and chainages not written",
       [] {
         // The expected data keeps only x and y of each vertex and writes 42 as 0 whatever the
         // fourth value. The elevation 2.5 shows up as group 38, and color 3 as group 62.
         SVK_ENTITY v = Vertices({{1, 2, 3, 0.5, 0}, {4, 5, 6, -1, 9}, {7, 8, 9, 0, 12}});
         return ENTITY_WriteLwPolyline(v, 2.5, 3, L"C", 0, nullptr);
       },
       L"(0 . \"LWPOLYLINE\") (100 . \"AcDbEntity\") (8 . \"C\") (62 . 3) "
       L"(100 . \"AcDbPolyline\") (90 . 3) (70 . 128) (38 . 2.5) (10 1 2 0) (42 . 0) (10 4 5 0) "
       L"(42 . 0) (10 7 8 0) (42 . 0)"},
      {"closed one-vertex LWPOLYLINE with xdata",
       [&] {
         SVK_ENTITY v = Vertices({{1, 2, 3, 0, 0}});
         // Color 256 leaves group 62 out. The closed flag 1 gives 70 = 129 against 128 for the
         // open case above.
         return ENTITY_WriteLwPolyline(v, -1, 256, L"0", 1, xdata);
       },
       L"(0 . \"LWPOLYLINE\") (100 . \"AcDbEntity\") (8 . \"0\") (100 . \"AcDbPolyline\") "
       L"(90 . 1) (70 . 129) (38 . -1) (10 1 2 0) (42 . 0) (-3) (1001 . \"APP\") (1000 . \"v\")"},
      {"3D POLYLINE",
       [] {
         // Unlike the LWPOLYLINE, each VERTEX keeps its z. The header's own point is written as 0
         // 0 0. The SEQEND's -2 group renders as <name>.
         SVK_ENTITY v = Vertices({{1, 2, 3, 0.5, 0}, {4, 5, 6, 0, 5}});
         return ENTITY_Write3dPolyline(v, 4, L"S");
       },
       L"(0 . \"POLYLINE\") (100 . \"AcDbEntity\") (8 . \"S\") (62 . 4) "
       L"(100 . \"AcDb3dPolyline\") (66 . 1) (10 0 0 0) (70 . 136) | (0 . \"VERTEX\") "
       L"(100 . \"AcDbEntity\") (8 . \"S\") (62 . 4) (100 . \"AcDbVertex\") "
       L"(100 . \"AcDb3dPolylineVertex\") (10 1 2 3) (42 . 0) (70 . 32) | (0 . \"VERTEX\") "
       L"(100 . \"AcDbEntity\") (8 . \"S\") (62 . 4) (100 . \"AcDbVertex\") "
       L"(100 . \"AcDb3dPolylineVertex\") (10 4 5 6) (42 . 0) (70 . 32) | (0 . \"SEQEND\") "
       L"(100 . \"AcDbEntity\") (8 . \"S\") (62 . 4) (-2 . <name>)"},
      {"survey POINT",
       [] {
         // The number and the feature text are stored as xdata under two applications. With the
         // second argument 0 there is no group 62.
         return ENTITY_MakePoint({L"17", 1, 2, 3, L"BOOM"}, 0);
       },
       L"(0 . \"POINT\") (100 . \"AcDbEntity\") (8 . \"0\") (100 . \"AcDbPoint\") (10 1 2 3) "
       L"(-3) (1001 . \"SARVIK_NR\") (1000 . \"17\") (1001 . \"SARVIK_FEAT\") (1000 . \"BOOM\")"},
      {"highlighted survey POINT",
       [] {
         // Highlighting adds color 6 and a VORTA_POINT entry holding 1070 = 256, the color the
         // point had before.
         return ENTITY_MakePoint({L"18", 4, 5, 6, L"PUT"}, 1);
       },
       L"(0 . \"POINT\") (100 . \"AcDbEntity\") (8 . \"0\") (62 . 6) (100 . \"AcDbPoint\") "
       L"(10 4 5 6) (-3) (1001 . \"SARVIK_NR\") (1000 . \"18\") (1001 . \"SARVIK_FEAT\") "
       L"(1000 . \"PUT\") (1001 . \"VORTA_POINT\") (1000 . \"PREVIOUS_COLOR\") (1070 . 256)"},
      {"TEXT, justification TR, style made on the way",
       [&] { return ENTITY_MakeText(L"T", 2, L"LABELS", L"TR", L"12.50", p, 0.4, 1.5, nullptr); },
       L"(0 . \"TEXT\") (100 . \"AcDbEntity\") (8 . \"T\") (62 . 2) (100 . \"AcDbText\") "
       L"(10 1 2 3) (40 . 0.4) (1 . \"12.50\") (50 . 1.5) (7 . \"LABELS\") (72 . 2) (11 1 2 3) "
       L"(100 . \"AcDbText\") (73 . 3)"},
      {"TEXT, unknown justification tl",
       [&] { return ENTITY_MakeText(L"T", 2, L"Standard", L"tl", L"x", q, 1, 0, xdata); },
       L"(0 . \"TEXT\") (100 . \"AcDbEntity\") (8 . \"T\") (62 . 2) (100 . \"AcDbText\") "
       L"(10 4 5 6) (40 . 1) (1 . \"x\") (50 . 0) (7 . \"Standard\") (72 . 0) (11 4 5 6) "
       L"(100 . \"AcDbText\") (73 . 0) (-3) (1001 . \"APP\") (1000 . \"v\")"},
      {"LINE with xdata", [&] { return ENTITY_MakeLine(p, q, 5, L"L", xdata); },
       L"(0 . \"LINE\") (100 . \"AcDbEntity\") (8 . \"L\") (62 . 5) (100 . \"AcDbLine\") "
       L"(10 1 2 3) (11 4 5 6) (-3) (1001 . \"APP\") (1000 . \"v\")"},
  };
  // Every case is made after the ones before it. acdbEntLast therefore answers this case's entity,
  // and for the 3D POLYLINE the expected text shows it answers the header.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // ASSERT ends the test at the first failing maker, so later cases never run on a drawing in an
    // unknown state.
    ASSERT_EQ(c.make(), RTNORM);
    ads_name last;
    ASSERT_EQ(acdbEntLast(last), RTNORM);
    EXPECT_EQ(DataOf(last), c.data);
  }
  acutRelRb(xdata);
  // Only the "tl" case prints; the TR case and every other maker print nothing.
  EXPECT_EQ(Printed(), L"ERROR: ENTITY_TextJustification, wrong input justification.");

  // The LABELS style did not exist before the TR case made it, and this checks the data it was
  // given.
  resbuf* style = acdbTblSearch(L"STYLE", L"LABELS", 0);
  EXPECT_EQ(entity_test::Render(style),
            L"(0 . \"STYLE\") (2 . \"LABELS\") (70 . 0) (40 . 0) (41 . 1) (50 . 0) (71 . 0) "
            L"(42 . 2.5) (3 . \"TXT\") (4 . \"\")");
  acutRelRb(style);
}

// Each output starts as -7, so a code that writes nothing is told apart from one that writes 0.
TEST_F(Entities, JustificationCodes) {
  struct {
    const wchar_t* code;
    int horizontal, vertical;
  } cases[] = {{L"R", 2, 0},  {L"BL", 0, 1}, {L"BC", 1, 1}, {L"BR", 2, 1}, {L"ML", 0, 2},
               {L"MC", 1, 2}, {L"MR", 2, 2}, {L"TL", 0, 3}, {L"TC", 1, 3}, {L"TR", 2, 3}};
  for (const auto& c : cases) {
    int h = -7, v = -7;
    EXPECT_EQ(ENTITY_TextJustification(c.code, &h, &v), RTNORM);
    EXPECT_EQ(h, c.horizontal) << std::wstring(c.code);
    EXPECT_EQ(v, c.vertical) << std::wstring(c.code);
  }
  EXPECT_EQ(Printed(), L"");
  // Unknown codes still answer RTNORM, leave both outputs untouched and print one error line. "tl"
  // fails where "TL" passes, so the comparison is case-sensitive; "L" fails although "R" passes.
  for (const wchar_t* code : {L"tl", L"L", L"C", L"M", L"", L"TRX"}) {
    // A fresh mark per code checks each message on its own.
    const size_t mark = simhost::eventCount();
    int h = -7, v = -7;
    EXPECT_EQ(ENTITY_TextJustification(code, &h, &v), RTNORM);
    EXPECT_EQ(h, -7);
    EXPECT_EQ(v, -7);
    EXPECT_EQ(simhost::printedText(mark), L"ERROR: ENTITY_TextJustification, wrong input justification.")
        << std::wstring(code);
  }
}

TEST_F(Entities, EmptyListsMakeNothing) {
  SVK_ENTITY none;
  // An empty list is refused silently by the LWPOLYLINE writer; only the 3D writer alerts, as
  // below.
  EXPECT_EQ(ENTITY_WriteLwPolyline(none, 0, 256, L"0", 0, nullptr), RTERROR);
  EXPECT_EQ(Printed(), L"");
  EXPECT_EQ(Alerts(), L"");

  SVK_ENTITY once = Vertices({{1, 2, 3, 0, 0}});
  ASSERT_EQ(ENTITY_Write3dPolyline(once, 256, L"0"), RTNORM);
  // A successful write empties the caller's list.
  EXPECT_TRUE(once.empty());
  EXPECT_EQ(ENTITY_Write3dPolyline(once, 256, L"0"), RTERROR) << "the list was consumed by the first write";
  EXPECT_EQ(Alerts(), L"Error in SVK_ENTITY: empty vertex list");
  // Only the first write stands.
  EXPECT_EQ(EntityCount(), 1u);

  // Both an emptied SVK_ENTITY and an empty temporary vector are refused, each with a printed
  // line. A one-vertex list passes and is left with one vertex.
  EXPECT_EQ(ExtendsVertexList(once), RTERROR);
  EXPECT_EQ(ExtendsVertexList(std::vector<ENTITY_VERTEX>{}), RTERROR);
  EXPECT_EQ(Printed(),
            L"ERROR: empty vector in function ExtendsVertexList."
            L"ERROR: empty vector in function ExtendsVertexList.");
  SVK_ENTITY one = Vertices({{1, 2, 3, 0, 0}});
  EXPECT_EQ(ExtendsVertexList(one), RTNORM);
  EXPECT_EQ(one.size(), 1u);
  EXPECT_EQ(ExtendsVertexList(std::vector<ENTITY_VERTEX>{{0, 0, 0, 0, 0}}), RTNORM);
}

TEST_F(Entities, RefusalsGiveErrorAndSendNothingFurther) {
  // LWPOLYLINE refused: error, list emptied, nothing made.
  SVK_ENTITY lw = Vertices({{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}});
  // The host is armed to refuse the LWPOLYLINE's make. The writer empties the list even on
  // refusal.
  simhost::refuseEntMake(1);
  EXPECT_EQ(ENTITY_WriteLwPolyline(lw, 0, 256, L"0", 0, nullptr), RTERROR);
  EXPECT_TRUE(lw.empty());

  // 3D POLYLINE header refused: no VERTEX or SEQEND follows it.
  SVK_ENTITY poly = Vertices({{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}});
  simhost::refuseEntMake(1);
  EXPECT_EQ(ENTITY_Write3dPolyline(poly, 256, L"0"), RTERROR);
  EXPECT_TRUE(poly.empty());
  // Exactly two refusal events since the mark prove the 3D writer sent no VERTEX after its header
  // was refused.
  int refusals = 0;
  for (const auto& e : simhost::events(mark_))
    if (e.text.find(L"acdbEntMake refused") != std::wstring::npos) ++refusals;
  EXPECT_EQ(refusals, 2) << "one refusal per maker, no vertex sent without its header";

  // A refused VERTEX or SEQEND: error, and the unfinished polyline is dropped by the host.
  const simhost::Counters held = simhost::counters();
  // passed is how many makes go through before one is refused: the header only, header and first
  // vertex, or all but the SEQEND.
  for (int passed : {1, 2, 3}) { // refused: first vertex, second vertex, SEQEND
    SVK_ENTITY unfinished = Vertices({{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}});
    simhost::refuseEntMakeAfter(passed, 1);
    EXPECT_EQ(ENTITY_Write3dPolyline(unfinished, 256, L"0"), RTERROR) << passed;
    EXPECT_TRUE(unfinished.empty());
    // Unchanged counters mean the half-made polyline left nothing pending in the host.
    EXPECT_EQ(simhost::counters(), held) << "nothing pending after make " << passed + 1 << " was refused";
  }
  EXPECT_EQ(EntityCount(), 0u);

  // Xdata of an application the drawing lacks: the host refuses the change.
  resbuf* unknown = acutBuildList(-3, 1001, L"NOT_REGISTERED", 1000, L"v", 0);
  const ads_point p = {0, 0, 0}, q = {1, 1, 0};
  EXPECT_EQ(ENTITY_MakeLine(p, q, 256, L"0", unknown), RTERROR);
  acutRelRb(unknown);

  simhost::refuseEntMake(1);
  EXPECT_EQ(ENTITY_MakeLine(p, q, 256, L"0", nullptr), RTERROR);
  simhost::refuseEntMake(1);
  EXPECT_EQ(ENTITY_MakePoint({L"1", 0, 0, 0, L"X"}, 0), RTERROR);
  simhost::refuseEntMake(1);
  // The refused make is the new style's. The text maker stops there and makes no TEXT.
  EXPECT_EQ(ENTITY_MakeText(L"0", 256, L"NEWSTYLE", L"MC", L"x", p, 1, 0, nullptr), RTERROR)
      << "a refused style makes no text";
  EXPECT_EQ(EntityCount(), 1u) << "only the LINE whose xdata was refused";
}

// One caller-owned chain is handed to three writers. Each entity gets its own copy of the items,
// and the caller releases the chain once.
TEST_F(Entities, OneXDataChainServesManyWriters) {
  resbuf* xdata = acutBuildList(-3, 1001, L"APP", 1000, L"shared", 0);
  for (int k = 0; k < 3; ++k) {
    SVK_ENTITY v = Vertices({{0, 0, 0, 0, 0}, {1, double(k), 0, 0, 0}});
    ASSERT_EQ(ENTITY_WriteLwPolyline(v, 0, 256, L"0", 0, xdata), RTNORM);
  }
  acutRelRb(xdata); // the caller's chain, released once
  for (const auto& e : simhost::entities(simhost::activeDatabase())) {
    ads_name name;
    simhost::makeEntityName(e.name, name);
    // The rendered answer holds only the 1000 item, without the 1001 application name.
    resbuf* items = simhost::entityXData(name, L"APP");
    EXPECT_EQ(entity_test::Render(items), L"(1000 . \"shared\")");
    acutRelRb(items);
  }
}

TEST_F(Entities, AppendResbuf) {
  resbuf* head = nullptr;
  resbuf* first = acutBuildList(RTSHORT, 1, 0);
  // With an empty head the appended chain becomes the head itself.
  MAIN_AppendResbuf(&head, first);
  EXPECT_EQ(head, first);
  resbuf* second = acutBuildList(RTSHORT, 2, RTSHORT, 3, 0);
  MAIN_AppendResbuf(&head, second);
  EXPECT_EQ(first->rbnext, second) << "linked, not copied";
  EXPECT_EQ(entity_test::Render(head), L"(5003 . 1) (5003 . 2) (5003 . 3)");
  // Releasing the head frees both linked chains at once; the TearDown counter check would catch a
  // double or missing release.
  acutRelRb(head);
}

TEST_F(Entities, AttributesAndClosedFlag) {
  const ads_point at = {0, 0, 0};
  // Tags "A" and "a" differ only in case, to show the matching is exact.
  ASSERT_EQ(simhost::makeInsertWithAttributes(simhost::activeDatabase(), L"B", at,
                                              {{L"A", L"old"}, {L"B", L"keep"}, {L"a", L"case"}}),
            RTNORM);
  const ads_point p = {5, 5, 0}, q = {6, 6, 0};
  // This LINE follows the insert's SEQEND, so the walk below also passes over an entity without
  // group 1.
  ASSERT_EQ(ENTITY_MakeLine(p, q, 256, L"0", nullptr), RTNORM); // after the insert's SEQEND
  const auto all = simhost::entities(simhost::activeDatabase());
  ads_name insert, walk;
  simhost::makeEntityName(all.front().name, insert);
  walk[0] = insert[0];
  walk[1] = insert[1];
  // For tag A both pairs apply in order, leaving "2". Tag C matches nothing and prints nothing.
  // The answer is 0, and walk is moved along the sub-entities.
  EXPECT_EQ(ENTITY_SetAttributes({{L"A", L"1"}, {L"A", L"2"}, {L"C", L"none"}}, walk), 0);
  EXPECT_EQ(Printed(), L"");
  EXPECT_NE(walk[0], insert[0]) << "the name was advanced along the walk";

  std::wstring values;
  ads_name sub = {insert[0], insert[1]};
  // Collects every group 1 value after the insert: the attributes' values; the SEQEND and the LINE
  // add none.
  while (acdbEntNext(sub, sub) == RTNORM) {
    resbuf* data = acdbEntGet(sub);
    for (const resbuf* rb = data; rb; rb = rb->rbnext)
      if (rb->restype == 1) values += std::wstring(rb->resval.rstring) + L";";
    acutRelRb(data);
  }
  EXPECT_EQ(values, L"2;keep;case;") << "last pair of a tag wins, tags compared exactly";

  // Closed flag: bit 0 of group 70, 0 without a 70 or without the entity.
  SVK_ENTITY closed = Vertices({{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}});
  ASSERT_EQ(ENTITY_WriteLwPolyline(closed, 0, 256, L"0", 1, nullptr), RTNORM);
  ads_name last;
  acdbEntLast(last);
  EXPECT_EQ(ENTITY_IsClosed(last), 1);
  SVK_ENTITY open = Vertices({{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}});
  ASSERT_EQ(ENTITY_WriteLwPolyline(open, 0, 256, L"0", 0, nullptr), RTNORM);
  acdbEntLast(last);
  EXPECT_EQ(ENTITY_IsClosed(last), 0) << "70 = 128";
  ads_name line;
  // all was taken before the polylines were written, so its last entry is the LINE.
  simhost::makeEntityName(all.back().name, line);
  EXPECT_EQ(ENTITY_IsClosed(line), 0) << "no group 70";
  acdbEntDel(line);
  // An erased entity answers 0 like one without group 70.
  EXPECT_EQ(ENTITY_IsClosed(line), 0) << "erased";
}

// What a call keeps and takes back: entities it made are erased, entities it
// erased stand again, newest first, down to a mark or all of them.
TEST_F(Entities, MadeEntitiesUndoNewestFirst) {
  const ads_point p = {0, 0, 0}, q = {1, 1, 0};
  ASSERT_EQ(ENTITY_MakeLine(p, q, 256, L"0", nullptr), RTNORM);
  const int64_t a = Last();
  {
    MAIN_MadeEntities made;
    ASSERT_EQ(ENTITY_MakeLine(p, q, 256, L"0", nullptr, &made), RTNORM);
    const int64_t b = Last();
    // The initial value is overwritten at once by makeEntityName.
    ads_name old = {a, 0};
    simhost::makeEntityName(a, old);
    // Erasing through made records the erase, so a take-back stands line a again.
    EXPECT_EQ(made.Erase(old), RTNORM);
    // Two records so far: line b made and line a erased.
    const size_t mark = made.Count();
    EXPECT_EQ(mark, 2u);
    ASSERT_EQ(ENTITY_MakeLine(p, q, 256, L"0", nullptr, &made), RTNORM);
    ads_name c;
    acdbEntLast(c);
    // A line made and erased under the same record stays erased on take-back.
    EXPECT_EQ(made.Erase(c), RTNORM) << "made and erased by the same call";
    ASSERT_EQ(ENTITY_MakeLine(p, q, 256, L"0", nullptr, &made), RTNORM);
    // b and the fourth line; a and c are erased.
    EXPECT_EQ(Live().size(), 2u);

    // Records after the mark are undone newest first: the fourth line goes, and c, made and
    // erased, stays gone.
    made.TakeBack(mark);
    EXPECT_EQ(Live(), std::vector<int64_t>{b}) << "back to the mark: the third line stays erased";
    made.TakeBack();
    EXPECT_EQ(Live(), std::vector<int64_t>{a}) << "the erased line stands again";
    EXPECT_EQ(made.Count(), 0u);
  }
  // Leaving the scope normally takes nothing back.
  EXPECT_EQ(Live(), std::vector<int64_t>{a}) << "a normal exit keeps what is left";

  // Many names: the blocks fill and are emptied again.
  MAIN_MadeEntities many;
  // 10000 names fill more than one block; TakeBack(5000) keeps the first 5000 records and their
  // points.
  for (int k = 0; k < 10000; ++k) ASSERT_EQ(ENTITY_MakePoint({L"1", double(k), 0, 0, L"X"}, 0, &many), RTNORM);
  EXPECT_EQ(Live().size(), 10001u);
  many.TakeBack(5000);
  EXPECT_EQ(Live().size(), 5001u);
  many.TakeBack();
  EXPECT_EQ(Live(), std::vector<int64_t>{a});
  // After a full take-back the record is used again, and the next take-back removes only the new
  // point.
  ASSERT_EQ(ENTITY_MakePoint({L"1", 0, 0, 0, L"X"}, 0, &many), RTNORM);
  many.TakeBack();
  EXPECT_EQ(Live(), std::vector<int64_t>{a}) << "kept again after a take-back";
}

// Keeping a name allocates nothing: the room for it was made before the entity.
// When making room for the next name fails, the entity kept last goes back with
// the others as the exception leaves the record's Run.
TEST_F(Entities, KeepingANameNeverAllocates) {
  // Skipped unless the failing allocator can act on the module that holds ENTITY_MakeLine.
  if (!failing_allocator::available() || !failing_allocator::target(reinterpret_cast<const void*>(&ENTITY_MakeLine)))
    GTEST_SKIP() << "the plug-in's allocations cannot be made to fail here";
  const ads_point p = {0, 0, 0}, q = {1, 1, 0};
  // The test makes its LINEs with acdbEntMake directly and records each with RecordLast.
  resbuf* line = acutBuildList(RTDXF0, L"LINE", 10, p, 11, q, 0);
  int made = 0;
  bool thrown = false;
  try {
    // The room is made here, before allocations are set to fail.
    MAIN_MadeEntities kept(2);
    failing_allocator::failFrom(1);
    // The third RecordLast keeps its name, then throws when making room for a fourth. Run takes
    // back all three before the exception reaches the catch.
    kept.Run([&] {
      for (int k = 0; k < 3; ++k) {
        if (acdbEntMake(line) != RTNORM) break;
        ++made;
        kept.RecordLast();
      }
    });
  } catch (const std::bad_alloc&) {
    thrown = true;
  }
  // Read before off() resets the allocator's state.
  const bool failed = failing_allocator::failed();
  failing_allocator::off();
  acutRelRb(line);
  EXPECT_EQ(made, 3) << "the first names went in without allocating";
  EXPECT_TRUE(thrown && failed) << "the third name fills the room made ahead; making more fails";
  EXPECT_EQ(EntityCount(), 0u) << "all three taken back, the last one too";
}

// Runs call with the host's list calls failing from the n-th on: they answer
// null, or throw from inside the host (under Windows an exception of another
// module's runtime). Says whether any failed; the call throws exactly then.
template <class Call>
bool FailsFromAllocation(long n, bool hostThrows, Call call) {
  // Two ways a host list call can fail: answering null, or throwing from inside the host.
  if (hostThrows) simhost::throwFromAllocationsFrom(n);
  else simhost::refuseAllocationsFrom(n);
  bool thrown = false;
  try {
    call();
  } catch (const std::bad_alloc&) {
    thrown = true;
  }
  // The count is read before the call with 0 resets the failures for the next step.
  const bool refused = simhost::refusedAllocations() > 0;
  simhost::refuseAllocationsFrom(0);
  // The writers must turn every null answer into a throw and let every host throw through, so a
  // throw happens exactly when a call was refused.
  EXPECT_EQ(thrown, refused) << n;
  return refused;
}

// A writer given the call's MAIN_MadeEntities keeps each entity as soon as it
// stands; when the host runs out of memory part way (its list calls fail from
// the n-th on), the call's Run takes back every entity made, the one whose
// xdata could not be attached included, and nothing else.
TEST_F(Entities, WritersKeepTheirEntitiesForTheCallsTakeBack) {
  const ads_point p = {1, 2, 3}, q = {4, 5, 6};
  // This LINE is made outside any MAIN_MadeEntities, so every failing run must leave it standing.
  ASSERT_EQ(ENTITY_MakeLine(p, q, 256, L"0", nullptr), RTNORM);
  resbuf* xdata = acutBuildList(-3, 1001, L"APP", 1000, L"v", 0);
  // Answers are ignored. Only the drawing after the run matters, and an exception ends writeAll
  // early.
  auto writeAll = [&](MAIN_MadeEntities& made) {
    SVK_ENTITY lw = Vertices({{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}});
    ENTITY_WriteLwPolyline(lw, 0, 256, L"0", 0, xdata, &made);
    SVK_ENTITY poly = Vertices({{0, 0, 0, 0, 0}, {1, 0, 1, 0, 0}});
    ENTITY_Write3dPolyline(poly, 256, L"0", &made);
    ENTITY_MakePoint({L"5", 1, 1, 1, L"X"}, 1, &made);
    ENTITY_MakeText(L"0", 256, L"Standard", L"MC", L"t", p, 1, 0, xdata, &made);
    ENTITY_MakeLine(p, q, 256, L"0", xdata, &made);
  };
  for (const bool hostThrows : {false, true}) {
    SCOPED_TRACE(hostThrows ? "the host throws" : "the host answers null");
    const std::vector<int64_t> before = Live();
    long n = 1;
    // Each n fails at a later host call. The first n at which nothing is refused ends the loop,
    // and that run writes all five entities.
    for (; n < 1000; ++n) {
      if (!FailsFromAllocation(n, hostThrows, [&] {
            MAIN_MadeEntities made;
            made.Run([&] { writeAll(made); });
          }))
        break;
      // A run that failed leaves the drawing exactly as before, so whatever it made is taken back
      // and nothing older is touched.
      ASSERT_EQ(Live(), before) << "allocation " << n;
    }
    EXPECT_GT(n, 10) << "the writers ran out of memory at many places";
    EXPECT_EQ(Live().size(), before.size() + 5) << "the run that went through wrote all five";
  }
  acutRelRb(xdata);
}

// ENTITY_SetAttributes changes all matching attributes or, when the host runs out
// of memory part way, none: those changed already are put back.
TEST_F(Entities, AttributesChangeWholeOrNotAtAll) {
  const ads_point at = {0, 0, 0};
  ASSERT_EQ(simhost::makeInsertWithAttributes(simhost::activeDatabase(), L"B", at,
                                              {{L"A", L"old"}, {L"B", L"keep"}, {L"C", L"old"}}),
            RTNORM);
  const int64_t insert = simhost::entities(simhost::activeDatabase()).front().name;
  // MAIN_OwnedResbuf releases each entity's data at the end of its loop step.
  auto values = [&] {
    std::wstring out;
    ads_name sub;
    simhost::makeEntityName(insert, sub);
    while (acdbEntNext(sub, sub) == RTNORM) {
      const MAIN_OwnedResbuf data(acdbEntGet(sub));
      for (const resbuf* rb = data.head; rb; rb = rb->rbnext)
        if (rb->restype == 1) out += std::wstring(rb->resval.rstring ? rb->resval.rstring : L"(null)") + L";";
    }
    return out;
  };
  ads_name walk;
  for (const bool hostThrows : {false, true}) {
    SCOPED_TRACE(hostThrows ? "the host throws" : "the host answers null");
    long n = 1;
    for (; n < 100; ++n) {
      // walk is reset on every try because ENTITY_SetAttributes moves it along the sub-entities.
      simhost::makeEntityName(insert, walk);
      if (!FailsFromAllocation(n, hostThrows, [&] { ENTITY_SetAttributes({{L"A", L"1"}, {L"C", L"3"}}, walk); })) break;
      // Any failed run leaves all three values as they were.
      EXPECT_EQ(values(), L"old;keep;old;") << "allocation " << n;
    }
    EXPECT_GT(n, 2);
    EXPECT_EQ(values(), L"1;keep;3;");
    simhost::makeEntityName(insert, walk);
    // Restores the old values so the throwing pass starts from the same drawing.
    ENTITY_SetAttributes({{L"A", L"old"}, {L"C", L"old"}}, walk); // as before, for the next kind
  }
}

} // namespace
