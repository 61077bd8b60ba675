// Window and fence selections through the drawing's index of entity boxes,
// against the walk over every entity (setSpatialIndex(false)): drawings of every
// entity type, changed in every way between the queries, must give the same
// sets in the same order; and the cases at the edges of the index.
#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>
#include "drawing_fixture.h"
#include "simhost/classes/dbobjects.h"
#include "simhost/dxf.h"
#include "simhost/selection.h"

namespace {

using simhost::testing::DrawingTest;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A list built item by item.
struct List {
  resbuf* head = nullptr;
  resbuf** tail = &head;
  List& add(resbuf* rb) {
    *tail = rb;
    while (*tail) tail = &(*tail)->rbnext;
    return *this;
  }
  List& type(const wchar_t* t) { return add(acutBuildList(RTDXF0, t, 0)); }
  List& str(int code, const wchar_t* s) { return add(acutBuildList(code, s, 0)); }
  List& real(int code, double v) { return add(acutBuildList(code, v, 0)); }
  List& num(int code, int v) { return add(acutBuildList(code, v, 0)); }
  List& point(int code, double x, double y, double z = 0) {
    const ads_point p{x, y, z};
    return add(acutBuildList(code, p, 0));
  }
  List() = default;
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  resbuf* take() {
    resbuf* out = head;
    head = nullptr;
    tail = &head;
    return out;
  }
  ~List() { acutRelRb(head); }
};

int make(List& list) {
  resbuf* rb = list.take();
  const int rc = acdbEntMake(rb);
  acutRelRb(rb);
  return rc;
}

// The names of a set's members in set order; the set is freed.
std::vector<int64_t> names(const ads_name ss) {
  std::vector<int64_t> out;
  int32_t n = 0;
  acedSSLength(ss, &n);
  for (int32_t i = 0; i < n; ++i) {
    ads_name e;
    acedSSName(ss, i, e);
    out.push_back(e[0]);
  }
  acedSSFree(ss);
  return out;
}

// One selection with the index and one with the walk over every entity.
struct Both {
  int indexed = RTNORM, walked = RTNORM;
  std::vector<int64_t> index, walk;
};
Both selectBoth(const wchar_t* mode, const void* p1, const void* p2, const resbuf* filter) {
  Both b;
  ads_name ss;
  simhost::setSpatialIndex(true);
  b.indexed = acedSSGet(mode, p1, p2, filter, ss);
  if (b.indexed == RTNORM) b.index = names(ss);
  simhost::setSpatialIndex(false);
  b.walked = acedSSGet(mode, p1, p2, filter, ss);
  if (b.walked == RTNORM) b.walk = names(ss);
  simhost::setSpatialIndex(true);
  return b;
}

std::wstring text(const std::vector<int64_t>& v) {
  std::wstring out;
  for (int64_t n : v) out += std::to_wstring(n) + L" ";
  return out;
}

// Random drawings and changes. Coordinates fall on grids, so that vertices lie
// on window borders and on fence segments, in areas of very different scales:
// near the origin, at map coordinates (where a float's step is 1/64), tiny,
// and out where coordinates are useless or beyond the index.
struct Scribbler {
  explicit Scribbler(uint64_t seed) : random(seed) {}
  std::mt19937_64 random;
  double base = 0, size = 100, grid = 0.5;

  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); }
  int below(int n) { return static_cast<int>(random() % static_cast<uint64_t>(n)); }
  bool chance(double p) { return uniform(0, 1) < p; }
  void area() {
    const int a = below(100);
    if (a < 60) base = 0, size = 100, grid = 0.5;
    else if (a < 80) base = 150000, size = 60, grid = 0.1;
    else if (a < 88) base = -3e-6, size = 1e-5, grid = 1e-7;
    else if (a < 95) base = 2e7, size = 1e6, grid = 1e3;
    else if (a < 98) base = 1e35, size = 1e35, grid = 1e34; // beyond the index's boxes
    else base = -1e300, size = 1e300, grid = 1e299;
  }
  double coordinate() { return base + grid * std::round(uniform(0, size) / grid); }
  std::array<double, 2> point() { return {coordinate(), coordinate()}; }
  double bulge() {
    const int k = below(40);
    if (k < 24) return 0;
    if (k < 32) return uniform(-2, 2);
    const double odd[] = {1, -1, 1e-10, -1e-12, 1e6, 1e-300, kInf, kNaN};
    return odd[k - 32];
  }
};

struct Spatial : DrawingTest {
  void TearDown() override {
    simhost::setSpatialIndex(true);
    DrawingTest::TearDown();
  }

  std::vector<int64_t> made; // every main entity, erased or not
  bool blockDefined = false;

  void remember() {
    ads_name last;
    if (acdbEntLast(last) == RTNORM && (made.empty() || made.back() != last[0])) made.push_back(last[0]);
  }

  void makeOne(Scribbler& s) {
    s.area();
    List l;
    const auto head = [&](const wchar_t* type) {
      l.type(type).str(8, s.chance(0.5) ? L"A" : L"B");
      if (s.chance(0.05)) l.num(67, 1);
    };
    const auto pt = [&](int code) {
      const auto p = s.point();
      l.point(code, p[0], p[1], s.uniform(0, 5));
    };
    switch (s.below(11)) {
    case 0:
      head(L"POINT");
      pt(10);
      break;
    case 1:
      head(L"LINE");
      pt(10);
      pt(11);
      break;
    case 2: {
      head(L"CIRCLE");
      pt(10);
      const double odd[] = {0, kInf, kNaN, 1e-9};
      l.real(40, s.chance(0.9) ? s.grid * s.below(20) : odd[s.below(4)]);
      break;
    }
    case 3:
      head(L"TEXT");
      pt(10);
      l.str(1, L"t");
      break;
    case 4:
    case 5:
      head(s.chance(0.8) ? L"3DFACE" : L"SOLID");
      pt(10);
      pt(11);
      pt(12);
      if (s.chance(0.5)) pt(13);
      break;
    case 6:
    case 7: {
      head(L"LWPOLYLINE");
      l.num(70, s.chance(0.3) ? 1 : 0);
      const int n = 1 + s.below(6);
      for (int k = 0; k < n; ++k) {
        pt(10);
        l.real(42, s.bulge());
      }
      break;
    }
    case 8: {
      head(L"POLYLINE");
      l.num(70, s.chance(0.3) ? 1 : 0);
      if (make(l) != RTNORM) return;
      const int n = s.below(5);
      for (int k = 0; k < n; ++k) {
        l.type(L"VERTEX");
        pt(10);
        l.real(42, s.bulge());
        ASSERT_EQ(make(l), RTNORM);
      }
      l.type(L"SEQEND");
      break;
    }
    case 9: {
      if (!blockDefined) {
        l.type(L"BLOCK").str(2, L"BL").point(10, 0, 0).num(70, 0);
        ASSERT_EQ(make(l), RTNORM);
        l.type(L"LINE").point(10, 0, 0).point(11, 1, 1);
        ASSERT_EQ(make(l), RTNORM);
        l.type(L"ENDBLK");
        ASSERT_EQ(make(l), RTNORM);
        blockDefined = true;
      }
      head(L"INSERT");
      l.str(2, L"BL");
      pt(10);
      break;
    }
    default: {
      const auto p = s.point();
      const ads_point at{p[0], p[1], 0};
      ASSERT_EQ(simhost::makeInsertWithAttributes(dwg, L"NOBLOCK", at, {{L"T", L"v"}}, L"A"), RTNORM);
      remember();
      return;
    }
    }
    ASSERT_EQ(make(l), RTNORM);
    remember();
  }

  // A live main entity, or false.
  bool pick(Scribbler& s, ads_name e) {
    for (int tries = 0; tries < 20 && !made.empty(); ++tries) {
      simhost::makeEntityName(made[static_cast<size_t>(s.below(static_cast<int>(made.size())))], e);
      simhost::EntityInfo info;
      if (simhost::entityInfo(e, info) && !info.erased) return true;
    }
    return false;
  }

  // Moves points, bends, opens, closes, resizes or changes space, through acdbEntMod.
  void modify(Scribbler& s, const ads_name e) {
    resbuf* list = acdbEntGet(e);
    ASSERT_NE(list, nullptr);
    s.area();
    const int how = s.below(4);
    const double dx = s.grid * s.below(7), dy = s.grid * s.below(7);
    for (resbuf* rb = list; rb; rb = rb->rbnext) {
      if (rb->restype >= 10 && rb->restype <= 13) {
        if (how == 0) {
          rb->resval.rpoint[0] += dx;
          rb->resval.rpoint[1] -= dy;
        } else if (how == 1 && s.chance(0.5)) {
          const auto p = s.point();
          rb->resval.rpoint[0] = p[0];
          rb->resval.rpoint[1] = p[1];
        }
      } else if (rb->restype == 42 && how == 2) {
        rb->resval.rreal = s.bulge();
      } else if (rb->restype == 40 && how == 2) {
        rb->resval.rreal = s.grid * s.below(30);
      } else if (rb->restype == 70 && how == 3) {
        rb->resval.rint ^= 1;
      }
    }
    if (how == 3 && s.chance(0.3)) {
      bool paper = false;
      for (resbuf* rb = list; rb; rb = rb->rbnext) paper = paper || (rb->restype == 67 && rb->resval.rint == 1);
      resbuf* space = acutBuildList(67, paper ? 0 : 1, 0);
      space->rbnext = list->rbnext;
      list->rbnext = space;
    }
    acdbEntMod(list); // may refuse (an INSERT's block, a text style): then nothing changed
    acutRelRb(list);
  }

  // Moves one vertex of a heavy polyline.
  void moveVertex(Scribbler& s, const ads_name e) {
    ads_name v;
    if (acdbEntNext(e, v) != RTNORM) return;
    resbuf* list = acdbEntGet(v);
    ASSERT_NE(list, nullptr);
    bool vertex = false;
    for (resbuf* rb = list; rb; rb = rb->rbnext) {
      if (rb->restype == 0) vertex = std::wstring(rb->resval.rstring) == L"VERTEX";
      if (rb->restype == 10 && vertex) {
        s.area();
        const auto p = s.point();
        rb->resval.rpoint[0] = p[0];
        rb->resval.rpoint[1] = p[1];
      }
    }
    if (vertex) {
      EXPECT_EQ(acdbEntMod(list), RTNORM);
    }
    acutRelRb(list);
  }

  // Moves a POINT through the class interface.
  void movePoint(Scribbler& s, const ads_name e) {
    AcDbObjectId id;
    ASSERT_EQ(acdbGetObjectId(id, e), Acad::eOk);
    AcDbObject* o = nullptr;
    if (acdbOpenObject(o, id, AcDb::kForWrite) != Acad::eOk) return;
    if (auto* p = AcDbPoint::cast(o)) {
      s.area();
      const auto at = s.point();
      EXPECT_EQ(p->setPosition(AcGePoint3d(at[0], at[1], 0)), Acad::eOk);
    }
    o->close();
  }

  void change(Scribbler& s) {
    const int what = s.below(100);
    ads_name e;
    if (what < 45 || !pick(s, e)) {
      makeOne(s);
      return;
    }
    if (what < 65) modify(s, e);
    else if (what < 70) moveVertex(s, e);
    else if (what < 75) movePoint(s, e);
    else if (what < 85) {
      // Erase, or unerase one erased before.
      simhost::makeEntityName(made[static_cast<size_t>(s.below(static_cast<int>(made.size())))], e);
      EXPECT_EQ(acdbEntDel(e), RTNORM);
    } else if (what < 92) {
      EXPECT_EQ(acedCommand(RTSTR, L"_ERASE", RTENAME, e, RTSTR, L"", RTNONE), RTNORM);
    } else {
      simhost::EntityInfo info;
      simhost::entityInfo(e, info);
      EXPECT_TRUE(simhost::setPaperSpace(e, !info.paperSpace));
    }
  }

  // One window or fence, with or without a filter, with the index and with the walk.
  void query(Scribbler& s, int step) {
    s.area();
    resbuf* filter = s.chance(0.3) ? acutBuildList(8, L"A", 0) : nullptr;
    Both b;
    std::wstring what;
    if (s.chance(0.5)) {
      auto a = s.point();
      auto c = s.point();
      const int shape = s.below(10);
      if (shape == 0) c = a;       // a point
      if (shape == 1) c[0] = a[0]; // no width
      if (shape == 2) a = {-kInf, s.coordinate()};
      if (shape == 3) a = {kNaN, 0};
      if (shape == 4) a = {-1e305, -1e305}, c = {1e305, 1e305};
      const ads_point p{a[0], a[1], 0}, q{c[0], c[1], 0};
      b = selectBoth(L"_C", p, q, filter);
      what = L"window " + std::to_wstring(a[0]) + L"," + std::to_wstring(a[1]) + L" " + std::to_wstring(c[0]) + L"," +
             std::to_wstring(c[1]);
    } else {
      List f;
      const int n = 2 + s.below(4);
      what = L"fence";
      std::array<double, 2> last{};
      for (int k = 0; k < n; ++k) {
        auto p = s.point();
        if (k > 0 && s.chance(0.1)) p = last; // a segment of length 0
        if (s.chance(0.02)) p[0] = kNaN;
        last = p;
        f.point(s.chance(0.5) ? RTPOINT : RT3DPOINT, p[0], p[1]);
        what += L" " + std::to_wstring(p[0]) + L"," + std::to_wstring(p[1]);
      }
      b = selectBoth(L"_F", f.head, nullptr, filter);
    }
    acutRelRb(filter);
    ASSERT_EQ(b.indexed, b.walked) << what;
    EXPECT_EQ(text(b.index), text(b.walk)) << "step " << step << ": " << std::string(what.begin(), what.end());
    found += b.walk.size();
  }
  size_t found = 0;
};

TEST_F(Spatial, RandomDrawingsChangedBetweenQueriesSelectAsTheWalk) {
  for (uint64_t seed : {1u, 2u, 3u}) {
    Scribbler s(seed);
    made.clear();
    found = 0;
    int queries = 0;
    for (int step = 0; step < 45; ++step) {
      // Small batches are applied one by one; large ones rebuild the index.
      const int batch = step % 6 == 5 ? 300 + s.below(400) : s.below(40);
      for (int k = 0; k < batch; ++k) change(s);
      const int n = 1 + s.below(3);
      for (int k = 0; k < n; ++k, ++queries) query(s, step);
      if (HasFailure()) return;
    }
    EXPECT_GT(found, static_cast<size_t>(queries)) << "the queries find things";
    EXPECT_GT(simhost::spatialIndexBoxes(dwg), 1000u) << "boxes in several trees";
    // Saved and opened again (with kept types: an ARC and a HATCH), and closed.
    // Reals that are not finite are written as the file format cannot read them
    // back: those entities are erased first (erased entities are not saved).
    for (int64_t n : made) {
      ads_name e;
      simhost::makeEntityName(n, e);
      simhost::EntityInfo info;
      if (!simhost::entityInfo(e, info) || info.erased) continue;
      bool finite = true;
      ads_name part = {e[0], e[1]};
      for (bool more = true; more; more = acdbEntNext(part, part) == RTNORM) { // the entity and its vertices
        resbuf* list = acdbEntGet(part);
        bool sub = false;
        for (const resbuf* rb = list; rb; rb = rb->rbnext) {
          if (rb->restype == 0) sub = std::wstring(rb->resval.rstring) == L"VERTEX";
          if (rb->restype >= 38 && rb->restype <= 59 && !std::isfinite(rb->resval.rreal)) finite = false;
        }
        acutRelRb(list);
        if (part[0] != e[0] && !sub) break;
      }
      if (!finite) acdbEntDel(e);
    }
    std::string dxf;
    ASSERT_TRUE(simhost::drawingText(0, dxf));
    const std::string extra =
        "0\r\nARC\r\n8\r\nA\r\n10\r\n5\r\n20\r\n5\r\n30\r\n0\r\n40\r\n3\r\n50\r\n0\r\n51\r\n90\r\n"
        "0\r\nHATCH\r\n8\r\nA\r\n2\r\nSOLID\r\n";
    const size_t at = dxf.find("0\r\nENDSEC", dxf.find("ENTITIES"));
    ASSERT_NE(at, std::string::npos);
    dxf.insert(at, extra);
    std::wstring error;
    const int opened = simhost::openDrawingText(dxf, L"again.dxf", &error);
    ASSERT_NE(opened, 0) << std::string(error.begin(), error.end());
    for (int k = 0; k < 20; ++k) query(s, -1);
    simhost::closeDrawing(opened);
    simhost::setCurrentDrawing(doc);
    // Everything erased, a few at a time (the dead boxes come to outnumber the
    // live ones), then all of it back at once.
    for (size_t k = 0; k < made.size(); ++k) {
      ads_name e;
      simhost::makeEntityName(made[k], e);
      simhost::EntityInfo info;
      if (simhost::entityInfo(e, info) && !info.erased) acdbEntDel(e);
      if (k % 100 == 99) query(s, -2);
    }
    const ads_point lo{-1e30, -1e30, 0}, hi{1e30, 1e30, 0};
    Both b = selectBoth(L"_C", lo, hi, nullptr);
    EXPECT_EQ(text(b.index), L"");
    EXPECT_EQ(text(b.walk), L"");
    for (int64_t n : made) {
      ads_name e;
      simhost::makeEntityName(n, e);
      acdbEntDel(e);
    }
    b = selectBoth(L"_C", lo, hi, nullptr);
    EXPECT_EQ(text(b.index), text(b.walk));
    EXPECT_FALSE(b.walk.empty());
    for (int k = 0; k < 10; ++k) query(s, -3);
    if (HasFailure()) return;
    // The next seed in a fresh drawing.
    simhost::closeDrawing(doc);
    doc = simhost::newDrawing();
    dwg = simhost::activeDatabase();
    blockDefined = false;
  }
}

// Labels of the entities of `labels`' names in a set, in set order.
std::string labelled(const std::vector<int64_t>& set, const std::vector<int64_t>& names) {
  std::string out;
  for (int64_t n : set)
    for (size_t k = 0; k < names.size(); ++k)
      if (names[k] == n) out += static_cast<char>('a' + k);
  return out;
}

TEST_F(Spatial, EdgesOfTheIndexSelectAsTheWalk) {
  List l;
  const auto point = [&](double x, double y) -> List& { return l.type(L"POINT").point(10, x, y); };
  const auto line = [&](double x0, double y0, double x1, double y1) -> List& {
    return l.type(L"LINE").point(10, x0, y0).point(11, x1, y1);
  };
  const auto arc = [&](double x0, double x1, double bulge) -> List& {
    return l.type(L"LWPOLYLINE").point(10, x0, 0).real(42, bulge).point(10, x1, 0);
  };
  std::vector<int64_t> names;
  const auto add = [&](List& list) {
    ASSERT_EQ(make(list), RTNORM);
    ads_name e;
    acdbEntLast(e);
    names.push_back(e[0]);
  };
  add(point(10, 10));                                      // a
  add(line(0, -1000, 1e300, -1000));                       // b: a coordinate of 1e300
  add(l.type(L"CIRCLE").point(10, 50, 50).real(40, kInf)); // c: an infinite radius
  add(arc(100, 110, 1e-10));                               // d: nearly straight, radius 2.5e10
  add(arc(200, 210, kNaN));                                // e: a bulge that is not a number
  add(point(150000.3, 200000.7));                          // f: where floats step by 1/64
  add(l.type(L"3DFACE").point(10, 300, 300).point(11, 310, 300).point(12, 310, 310));            // g
  add(l.type(L"TEXT").point(10, 400, 400).str(1, L"t"));                                         // h
  add(line(0.65636772410905386, 0.33295610124129432, 0.52722550571735394, 0.26744604039892411)); // i
  add(point(1e35, 1e35));                         // j: beyond the index's boxes
  add(l.type(L"LWPOLYLINE").point(10, 500, 500)); // k: one vertex
  add(point(600, 600));                           // l: erased below
  add(point(700, 700).num(67, 1));                // m: paper space
  add(arc(800, 810, 1e-300));                     // n: an arc centre beyond any range
  add(point(1000, 1000));                         // o
  add(line(3000, 5000, 3000, 5010));              // p
  ads_name erased;
  simhost::makeEntityName(names[11], erased);
  ASSERT_EQ(acdbEntDel(erased), RTNORM);
  // The plan tests' tolerances grow with the coordinates and radii: line b (a
  // coordinate of 1e300, tolerance 1e291) meets nearly every window and fence,
  // and so does arc n (radius 2.5e300) wherever its arithmetic overflows
  // nothing; arc d is met up to 25 units across. The index keeps them all.

  struct Case {
    const char* what;
    std::vector<std::array<double, 2>> points; // two: a window; more, or with fence: a fence
    bool fence;
    const char* expected;
  } cases[] = {
      {"window that is the point itself", {{{10, 10}}, {{10, 10}}}, false, "abn"},
      {"the point on the window's corner", {{{10, 10}}, {{20, 20}}}, false, "ab"},
      {"the point on the window's lower edge", {{{5, 10}}, {{15, 20}}}, false, "ab"},
      {"the point just outside", {{{10.000001, 10}}, {{20, 20}}}, false, "b"},
      {"within the flat arc's tolerance (25 across)", {{{100, 20}}, {{110, 21}}}, false, "bd"},
      {"beyond the flat arc's tolerance", {{{100, 40}}, {{110, 41}}}, false, "b"},
      {"map coordinates on the window's corner", {{{150000.3, 200000.7}}, {{150001, 200001}}}, false, "bf"},
      {"map coordinates just outside", {{{150000.3 + 1e-9, 200000.7}}, {{150001, 200001}}}, false, "b"},
      {"window inside the face", {{{305, 301}}, {{306, 302}}}, false, "bg"},
      {"window of no width along the face's edge", {{{310, 290}}, {{310, 320}}}, false, "bgn"},
      {"window around the far point (beyond the index)", {{{1e35, 1e35}}, {{1e35, 1e35}}}, false, "jn"},
      {"window over everything the index can hold", {{{-1e29, -1e29}}, {{1e29, 1e29}}}, false, "abdefghiknop"},
      {"window over everything", {{{-1e305, -1e305}}, {{1e305, 1e305}}}, false, "abdefghijknop"},
      {"window with an infinite corner", {{{-kInf, 0}}, {{20, 20}}}, false, "abcdeginp"},
      {"window with a corner not a number", {{{kNaN, 0}}, {{20, 20}}}, false, ""},
      {"fence through the one-vertex polyline", {{{490, 490}}, {{510, 510}}}, true, "bk"},
      {"fence of one point on the face's edge", {{{305, 300}}, {{305, 300}}}, true, "bgn"},
      {"fence nearly collinear with line i, far from it",
       {{{0.032652332107666764, 0.016563570687089937}}, {{0.20782466499647964, 0.10542335897599549}}},
       true,
       "b"},
      {"fence with a point not a number", {{{kNaN, 0}}, {{20, 20}}}, true, "b"},
      // A window's or fence's tolerance grows with its own coordinates (0.01 here).
      {"fence from afar passing 0.005 beside the point", {{{-1e7, 1000.005}}, {{1e7, 1000.005}}}, true, "bo"},
      {"window from afar 0.005 beside the line's end", {{{2990, 5010.005}}, {{1e7, 6000}}}, false, "bp"},
  };
  for (const auto& c : cases) {
    Both b;
    if (c.fence || c.points.size() != 2) {
      List f;
      for (const auto& p : c.points) f.point(RTPOINT, p[0], p[1]);
      b = selectBoth(L"_F", f.head, nullptr, nullptr);
    } else {
      const ads_point p{c.points[0][0], c.points[0][1], 0}, q{c.points[1][0], c.points[1][1], 0};
      b = selectBoth(L"_C", p, q, nullptr);
    }
    EXPECT_EQ(b.indexed, b.walked) << c.what;
    EXPECT_EQ(labelled(b.walk, names), c.expected) << c.what;
    EXPECT_EQ(labelled(b.index, names), c.expected) << c.what;
  }
}

} // namespace
