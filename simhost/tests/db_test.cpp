#include <gtest/gtest.h>
#include <string>
#include "simhost/drawing.h"
#include "simhost/testapi.h"

namespace {

using simhost::Drawing;

// Each test works in a drawing of its own, made current for its duration.
struct Db : ::testing::Test {
  Drawing* dwg = nullptr;
  int previous = 0;
  int doc = 0;
  simhost::Counters before;
  void SetUp() override {
    previous = simhost::currentDrawing();
    doc = simhost::newDrawing();
    dwg = simhost::activeDatabase();
    simhost::clearDatabaseFaults();
    before = simhost::counters();
  }
  void TearDown() override {
    EXPECT_EQ(simhost::counters(), before) << simhost::describeDelta(before, simhost::counters());
    simhost::closeDrawing(doc);
    simhost::setCurrentDrawing(previous);
  }
};

// A list rendered as text, one group per "(code value)".
std::wstring render(const resbuf* rb) {
  std::wstring out;
  wchar_t buf[128];
  for (; rb; rb = rb->rbnext) {
    const int c = rb->restype;
    out += L"(" + std::to_wstring(c);
    if (c == -1 || c == -2) out += L" <name>";
    else if (c == -3) {
    } else if ((c >= 0 && c <= 9) || c == 100 || (c >= 1000 && c <= 1009) || c == -4)
      out += L" \"" + std::wstring(rb->resval.rstring ? rb->resval.rstring : L"(null)") + L"\"";
    else if ((c >= 10 && c <= 18) || (c >= 1010 && c <= 1019)) {
      swprintf(buf, 128, L" %g %g %g", rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]);
      out += buf;
    } else if ((c >= 38 && c <= 59) || (c >= 1040 && c <= 1042)) {
      swprintf(buf, 128, L" %g", rb->resval.rreal);
      out += buf;
    } else if ((c >= 60 && c <= 79) || (c >= 1060 && c <= 1070))
      out += L" " + std::to_wstring(rb->resval.rint);
    else if ((c >= 90 && c <= 99) || c == 1071)
      out += L" " + std::to_wstring(rb->resval.rlong);
    out += L")";
  }
  return out;
}

std::wstring entget(const ads_name e, const wchar_t* app = nullptr) {
  resbuf* apps = app ? acutBuildList(RTSTR, app, 0) : nullptr;
  resbuf* rb = app ? acdbEntGetX(e, apps) : acdbEntGet(e);
  std::wstring s = render(rb);
  acutRelRb(rb);
  acutRelRb(apps);
  return s;
}

int make(resbuf* list) {
  const int rc = acdbEntMake(list);
  acutRelRb(list);
  return rc;
}

TEST_F(Db, NewDrawingHoldsTheStandardRecords) {
  for (auto [table, name] : {std::pair{L"LAYER", L"0"}, {L"LTYPE", L"continuous"}, {L"STYLE", L"STANDARD"},
                             {L"APPID", L"acad"}}) {
    resbuf* rb = acdbTblSearch(table, name, 0);
    EXPECT_NE(rb, nullptr) << table;
    acutRelRb(rb);
  }
  resbuf* layer = acdbTblSearch(L"LAYER", L"0", 0);
  EXPECT_EQ(render(layer), L"(0 \"LAYER\")(2 \"0\")(70 0)(62 7)(6 \"CONTINUOUS\")");
  acutRelRb(layer);
  ads_name last;
  EXPECT_EQ(acdbEntLast(last), RTERROR) << "no entity yet";
}

TEST_F(Db, PointWithXDataOfRegisteredApplication) {
  EXPECT_EQ(acdbRegApp(L"SARVIK_PUNTEN"), RTNORM);
  const ads_point p{10.5, 20.25, 3.0};
  ASSERT_EQ(make(acutBuildList(RTDXF0, L"POINT", 8, L"PT", 62, 3, 10, p, -3, 1001, L"sarvik_punten", 1000,
                               L"12.30", -3, 1001, L"SARVIK_PUNTEN", 1000, L"17", 1070, 5, 0)),
            RTNORM);
  ads_name e;
  ASSERT_EQ(acdbEntLast(e), RTNORM);
  EXPECT_EQ(entget(e), L"(-1 <name>)(0 \"POINT\")(5 \"" + simhost::entities(dwg)[0].handle +
                           L"\")(100 \"AcDbEntity\")(8 \"PT\")(62 3)(100 \"AcDbPoint\")(10 10.5 20.25 3)");
  EXPECT_EQ(entget(e, L"SARVIK_*"), entget(e) + L"(-3)(1001 \"SARVIK_PUNTEN\")(1000 \"12.30\")(1000 \"17\")(1070 5)");
  EXPECT_EQ(entget(e, L"OTHER"), entget(e)) << "no -3 when no requested application is present";
  resbuf* layer = acdbTblSearch(L"layer", L"pt", 0);
  EXPECT_EQ(render(layer), L"(0 \"LAYER\")(2 \"PT\")(70 0)(62 7)(6 \"CONTINUOUS\")") << "auto-created layer";
  acutRelRb(layer);
}

TEST_F(Db, MakeRefusals) {
  acdbRegApp(L"KNOWN");
  const ads_point p{1, 2, 3};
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
  EXPECT_TRUE(simhost::entities(dwg).empty());
  // A string item without text, built by hand, is malformed.
  resbuf* bad = acutBuildList(RTDXF0, L"POINT", 8, L"L", 10, p, 0);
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
  resbuf* rb = acdbEntGet(e);
  EXPECT_EQ(rb, nullptr);
  ads_name none;
  EXPECT_EQ(acdbEntLast(none), RTERROR);
  simhost::setCurrentDrawing(doc);
  simhost::closeDrawing(other);
  rb = acdbEntGet(e);
  EXPECT_NE(rb, nullptr);
  acutRelRb(rb);
}

} // namespace
