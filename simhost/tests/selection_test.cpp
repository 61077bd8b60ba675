/*
 * Tests wildcard matching and selection sets. The wildcard table runs acutWcMatchEx, and
 * acutWcMatch where case matters, over each pattern feature. The Sel fixture gives each test a new
 * drawing and labels entities a, b, c, and so on, in the order they were made. Selections made by
 * acedSSGet in the X, F and C modes, with or without filters, are compared as label strings.
 * Faults, the open-set limit and LISP copies are set through simhost calls. TearDown requires
 * every resbuf, string and set to be freed.
 */
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "simhost/drawing.h"
#include "simhost/selection.h"
#include "simhost/testapi.h"

namespace {

using simhost::Drawing;

// Shown by the cases: a comma separates alternatives, a leading ~ negates one, @ is a letter, # a
// digit, . a character that is not alphanumeric, ? exactly one character, [~...] a negated class,
// a backquote makes the next character literal, and a "[" with no closing "]" is literal.
TEST(Wildcards, MatchTable) {
  struct Case {
    const wchar_t* text;
    const wchar_t* pattern;
    bool ignoreCase;
    bool match;
  } cases[] = {
      {L"DW_POINT", L"DW_POINT,DW_LP", false, true},
      {L"DW_LP", L"DW_POINT,DW_LP", false, true},
      {L"DW_LPX", L"DW_POINT,DW_LP", false, false},
      {L"dw_lp", L"DW_LP", false, false},
      {L"dw_lp", L"DW_LP", true, true},
      {L"", L"*", false, true},
      {L"abc", L"a*c", false, true},
      {L"ac", L"a*c", false, true},
      {L"abcbc", L"a*bc", false, true},
      {L"A7", L"@#", false, true},
      {L"77", L"@#", false, false},
      {L"a-b", L"a.b", false, true},
      {L"a1b", L"a.b", false, false},
      {L"xyz", L"x?z", false, true},
      {L"xz", L"x?z", false, false},
      {L"B", L"[ABC]", false, true},
      {L"D", L"[A-C]", false, false},
      {L"b", L"[A-C]", true, true},
      {L"D", L"[~A-C]", false, true},
      {L"B", L"[~A-C]", false, false},
      {L"a*b", L"a`*b", false, true},
      {L"axb", L"a`*b", false, false},
      {L"a,b", L"a`,b", false, true},
      {L"TIN", L"~TIN", false, false},
      {L"DTM", L"~TIN", false, true},
      {L"TIN", L"~TIN,TIN", false, true},
      {L"[x", L"[x", false, true}, // unmatched "[" is literal
      {L"a]", L"a[]]", false, true},
      {L"SURF_1", L"SURF_#", true, true},
      {L"surface", L"SURF", true, false},
      {L"\u00e9t\u00e9", L"\u00c9T\u00c9", true, true},
  };
  for (const auto& c : cases) {
    const int rc = acutWcMatchEx(c.text, c.pattern, c.ignoreCase);
    EXPECT_EQ(rc, c.match ? RTNORM : RTERROR)
        << "text \"" << std::string(c.text, c.text + wcslen(c.text)) << "\" pattern \""
        << std::string(c.pattern, c.pattern + wcslen(c.pattern)) << "\"";
    // acutWcMatch is only compared on case-sensitive rows, where it must give the same code as
    // acutWcMatchEx.
    if (!c.ignoreCase) {
      EXPECT_EQ(acutWcMatch(c.text, c.pattern), rc);
    }
  }
  // A null text never matches, even with "*".
  EXPECT_EQ(acutWcMatch(nullptr, L"*"), RTERROR);
}

// SetUp takes the counter snapshot last, after the apps are registered, so that TearDown sees only
// what the test itself allocated and left.
struct Sel : ::testing::Test {
  Drawing* dwg = nullptr;
  int previous = 0;
  int doc = 0;
  simhost::Counters before;
  // Entry k holds the handle that the label 'a' + k stands for.
  std::vector<std::wstring> handles; // creation order, by label

  void SetUp() override {
    previous = simhost::currentDrawing();
    doc = simhost::newDrawing();
    dwg = simhost::activeDatabase();
    simhost::clearSelectionFaults();
    simhost::setNoMatchError(false);
    acdbRegApp(L"TIMBRIX_DTM");
    acdbRegApp(L"SARVIK_PUNTEN");
    before = simhost::counters();
  }
  void TearDown() override {
    EXPECT_EQ(simhost::counters(), before) << simhost::describeDelta(before, simhost::counters());
    simhost::setNoMatchError(false);
    simhost::closeDrawing(doc);
    simhost::setCurrentDrawing(previous);
  }
  void add(resbuf* list) {
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
  }
  // Labels of the set's members, in set order; the set is freed.
  std::string labels(const ads_name ss) {
    // Members whose handle was never recorded add no letter. The set is freed here, so callers
    // must not free it again.
    std::string out;
    int32_t n = -1;
    EXPECT_EQ(acedSSLength(ss, &n), RTNORM);
    for (int32_t i = 0; i < n; ++i) {
      ads_name e;
      EXPECT_EQ(acedSSName(ss, i, e), RTNORM);
      simhost::EntityInfo info;
      simhost::entityInfo(e, info);
      for (size_t k = 0; k < handles.size(); ++k)
        if (handles[k] == info.handle) out += static_cast<char>('a' + k);
    }
    acedSSFree(ss);
    return out;
  }
  // Takes the newest entity of the drawing, so it must follow each add at once.
  void record() { handles.push_back(simhost::entities(dwg).back().handle); }

  // a: 3DFACE on TIN_A with TIMBRIX_DTM xdata; b: 3DFACE on DW_POINT, colour 1;
  // c: POINT on dw_lp with SARVIK_PUNTEN; d: LINE on 0 with linetype DASHED;
  // e: LWPOLYLINE with a bulge; f: POINT in paper space; g: LINE erased later.
  void fixture() {
    // Since g is erased at the end, g never appears in any result below.
    const ads_point p0{0, 0, 0}, p1{10, 0, 0}, p2{10, 10, 0}, p3{0, 10, 5};
    add(acutBuildList(RTDXF0, L"3DFACE", 8, L"TIN_A", 10, p0, 11, p1, 12, p2, 13, p2, -3, 1001, L"TIMBRIX_DTM", 1000,
                      L"x", 0));
    record();
    const ads_point q0{20, 0, 0}, q1{30, 0, 0}, q2{30, 10, 0};
    add(acutBuildList(RTDXF0, L"3DFACE", 8, L"DW_POINT", 62, 1, 10, q0, 11, q1, 12, q2, 0));
    record();
    const ads_point c{5, 20, 1};
    add(acutBuildList(RTDXF0, L"POINT", 8, L"dw_lp", 10, c, -3, 1001, L"SARVIK_PUNTEN", 1000, L"1", 0));
    record();
    add(acutBuildList(RTDXF0, L"LINE", 6, L"DASHED", 10, p3, 11, c, 0));
    record();
    const ads_point v0{40, 0, 0}, v1{50, 0, 0};
    add(acutBuildList(RTDXF0, L"LWPOLYLINE", 8, L"PL", 90, 2, 10, v0, 42, 1.0, 10, v1, 0));
    record();
    add(acutBuildList(RTDXF0, L"POINT", 67, 1, 10, c, 0));
    record();
    const ads_point g0{60, 0, 0}, g1{60, 10, 0};
    add(acutBuildList(RTDXF0, L"LINE", 10, g0, 11, g1, 0));
    record();
    ads_name last;
    acdbEntLast(last);
    // acdbEntDel on a live entity erases it; called again on the same name, it brings it back (see
    // 946).
    acdbEntDel(last);
  }
};

// "X" takes every live entity from both spaces in creation order; g is left out because it is
// erased. An absent group is matched as its default. For example, "absent 62 is BYLAYER" gives
// every label except b, which has colour 1.
TEST_F(Sel, FilterTable) {
  fixture();
  using Build = std::function<resbuf*()>;
  struct Case {
    const char* what;
    const wchar_t* mode;
    Build filter;
    const char* expected;
  } cases[] = {
      {"everything live, both spaces, creation order", L"X", [] { return nullptr; }, "abcdef"},
      {"type", L"_X", [] { return acutBuildList(RTDXF0, L"3DFACE", 0); }, "ab"},
      {"type case-insensitive wildcard", L"_x", [] { return acutBuildList(RTDXF0, L"3d*", 0); }, "ab"},
      {"layer comma list ignores case", L"X", [] { return acutBuildList(8, L"DW_POINT,DW_LP", 0); }, "bc"},
      {"absent 62 is BYLAYER", L"X", [] { return acutBuildList(62, 256, 0); }, "acdef"},
      {"explicit colour", L"X", [] { return acutBuildList(62, 1, 0); }, "b"},
      {"absent 6 is BYLAYER", L"X", [] { return acutBuildList(6, L"BYLAYER", 0); }, "abcef"},
      {"absent 67 is model space", L"X", [] { return acutBuildList(67, 0, 0); }, "abcde"},
      {"paper space", L"X", [] { return acutBuildList(67, 1, 0); }, "f"},
      {"not", L"X", [] { return acutBuildList(-4, L"<NOT", RTDXF0, L"POINT", -4, L"NOT>", 0); }, "abde"},
      {"or", L"X", [] { return acutBuildList(-4, L"<OR", RTDXF0, L"LINE", 8, L"PL", -4, L"OR>", 0); }, "de"},
      {"and inside not", L"X",
       [] { return acutBuildList(-4, L"<NOT", -4, L"<AND", RTDXF0, L"3DFACE", 62, 1, -4, L"AND>", -4, L"NOT>", 0); },
       "acdef"},
      {"xdata application", L"X", [] { return acutBuildList(-3, 1001, L"timbrix_*", 0); }, "a"},
      {"filter beginning with -3 then type", L"X",
       [] { return acutBuildList(-3, 1001, L"SARVIK_PUNTEN", RTDXF0, L"POINT", 0); }, "c"},
      {"fence across face a, through point c and the end of line d", L"_F", [] { return nullptr; }, "acd"},
      {"crossing window; the bulged segment of e lies below the window", L"_C",
       [] { return acutBuildList(RTDXF0, L"*", 0); }, "b"},
  };
  // Window corners, used only by the "_C" rows. The window spans x 25 to 45 and y 5 to 25; b's
  // edge at x = 30 runs up to y = 10 and crosses it.
  const ads_point w1{25, 5, 0}, w2{45, 25, 0};
  for (const auto& c : cases) {
    resbuf* filter = c.filter();
    resbuf* fence = nullptr;
    const void* p1 = nullptr;
    const void* p2 = nullptr;
    // The fence list mixes RTPOINT and RT3DPOINT nodes and is passed as the first point argument;
    // "X" rows pass no points.
    if (std::wstring(c.mode) == L"_F") {
      const ads_point f0{-5, 2, 0}, f1{5, 2, 0}, f2{5, 25, 0};
      fence = acutBuildList(RTPOINT, f0, RT3DPOINT, f1, RTPOINT, f2, 0);
      p1 = fence;
    } else if (std::wstring(c.mode) == L"_C") {
      p1 = w1;
      p2 = w2;
    }
    ads_name ss;
    ASSERT_EQ(acedSSGet(c.mode, p1, p2, filter, ss), RTNORM) << c.what;
    EXPECT_EQ(labels(ss), c.expected) << c.what;
    acutRelRb(filter);
    acutRelRb(fence);
  }
}

// Only a (the bulged polyline) and b (a three-corner face) exist here, because fixture() is not
// called.
TEST_F(Sel, FenceAndWindowGeometry) {
  // A bulged segment is taken as its arc: the semicircle from (0,0) to (10,0)
  // with bulge 1 reaches y = -5 (counter-clockwise from start to end).
  const ads_point a{0, 0, 0}, b{10, 0, 0};
  add(acutBuildList(RTDXF0, L"LWPOLYLINE", 10, a, 42, 1.0, 10, b, 0));
  record();
  // A face with a fence entirely inside it.
  const ads_point f0{100, 0, 0}, f1{200, 0, 0}, f2{150, 100, 0};
  add(acutBuildList(RTDXF0, L"3DFACE", 10, f0, 11, f1, 12, f2, 0));
  record();
  struct Case {
    const char* what;
    std::vector<std::array<double, 2>> fence;
    const char* expected;
  } cases[] = {
      {"fence crosses the arc below the chord", {{{5, -6}}, {{5, -4}}}, "a"},
      {"fence touches the arc at its lowest point", {{{0, -5}}, {{10, -5}}}, "a"},
      {"fence above the chord misses the arc", {{{5, 1}}, {{5, 3}}}, ""},
      {"fence entirely inside the face", {{{140, 10}}, {{160, 20}}}, "b"},
      {"fence touching a face corner", {{{200, 0}}, {{210, 0}}}, "b"},
  };
  for (const auto& c : cases) {
    resbuf* fence = nullptr;
    // tail always points at the last rbnext, so each single-point list is appended in fence order.
    resbuf** tail = &fence;
    for (auto& p : c.fence) {
      const ads_point pt{p[0], p[1], 0};
      *tail = acutBuildList(RTPOINT, pt, 0);
      tail = &(*tail)->rbnext;
    }
    ads_name ss;
    ASSERT_EQ(acedSSGet(L"_F", fence, nullptr, nullptr, ss), RTNORM) << c.what;
    EXPECT_EQ(labels(ss), c.expected) << c.what;
    acutRelRb(fence);
  }
  // The window spans x 4 to 6 and y -6 to -4.5, so it holds only the arc's lowest point (5, -5)
  // and none of the chord at y = 0.
  const ads_point w1{4, -6, 0}, w2{6, -4.5, 0};
  ads_name ss;
  ASSERT_EQ(acedSSGet(L"_C", w1, w2, nullptr, ss), RTNORM);
  EXPECT_EQ(labels(ss), "a") << "window around the arc's lowest point only";
  const ads_point inside1{140, 10, 0}, inside2{150, 20, 0};
  ASSERT_EQ(acedSSGet(L"_C", inside1, inside2, nullptr, ss), RTNORM);
  EXPECT_EQ(labels(ss), "b") << "window inside a face";
}

// Checks freeing twice, the no-match switch, bad modes and filters, acedSSAdd, erased members,
// injected faults, the open-set limit and LISP copies, in that order.
TEST_F(Sel, SetCallsNoMatchLimitAndFaults) {
  fixture();
  resbuf* none = acutBuildList(RTDXF0, L"CIRCLE", 0);
  ads_name ss;
  ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, none, ss), RTNORM) << "no match gives an empty set";
  int32_t n = -1;
  EXPECT_EQ(acedSSLength(ss, &n), RTNORM);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(acedSSFree(ss), RTNORM);
  // A set name is dead once freed: freeing it again, or asking its length, gives RTERROR.
  EXPECT_EQ(acedSSFree(ss), RTERROR) << "already freed";
  EXPECT_EQ(acedSSLength(ss, &n), RTERROR) << "freed set";
  // With this switch on, an empty result is an RTERROR instead of an empty set.
  simhost::setNoMatchError(true);
  EXPECT_EQ(acedSSGet(L"X", nullptr, nullptr, none, ss), RTERROR);
  simhost::setNoMatchError(false);
  acutRelRb(none);

  EXPECT_EQ(acedSSGet(L"W", nullptr, nullptr, nullptr, ss), RTERROR) << "unsupported mode";
  resbuf* unbalanced = acutBuildList(-4, L"<NOT", RTDXF0, L"POINT", 0);
  // A "<NOT" with no closing "NOT>" makes the whole call fail.
  EXPECT_EQ(acedSSGet(L"X", nullptr, nullptr, unbalanced, ss), RTERROR);
  acutRelRb(unbalanced);

  // acedSSAdd: empty set, set of one, adding (duplicates ignored).
  ads_name first, empty, one, same;
  acdbEntNext(nullptr, first);
  // With no entity and no set, acedSSAdd makes an empty set; with an entity and no set, it makes a
  // set of that one entity.
  ASSERT_EQ(acedSSAdd(nullptr, nullptr, empty), RTNORM);
  ASSERT_EQ(acedSSAdd(first, nullptr, one), RTNORM);
  ASSERT_EQ(acedSSAdd(first, empty, same), RTNORM);
  ASSERT_EQ(acedSSAdd(first, empty, same), RTNORM);
  // empty now holds a only once, so the item was added to the set passed in and the second add was
  // ignored.
  EXPECT_EQ(labels(empty), "a");
  EXPECT_EQ(labels(one), "a");
  EXPECT_NE(one[0], first[0]) << "set names differ from entity names";

  // An erased entity stays a member of a set made before.
  ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, nullptr, ss), RTNORM);
  acdbEntDel(first);
  ads_name again;
  ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, nullptr, again), RTNORM);
  // ss was made before a was erased and still lists it, while again, made after, does not.
  EXPECT_EQ(labels(ss), "abcdef");
  EXPECT_EQ(labels(again), "bcdef");
  acdbEntDel(first); // restores it

  // Faults.
  simhost::failNextSSGet(RTCAN);
  EXPECT_EQ(acedSSGet(L"X", nullptr, nullptr, nullptr, ss), RTCAN);
  ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, nullptr, ss), RTNORM);
  simhost::failSSNameAt(2);
  ads_name e;
  EXPECT_EQ(acedSSName(ss, 1, e), RTNORM);
  // Only index 2 is made to fail; 99 fails anyway, being past the end.
  EXPECT_EQ(acedSSName(ss, 2, e), RTERROR);
  EXPECT_EQ(acedSSName(ss, 99, e), RTERROR);
  simhost::failSSLengthOf(ss);
  EXPECT_EQ(acedSSLength(ss, &n), RTERROR);
  simhost::clearSelectionFaults();
  acedSSFree(ss);

  // The open-set limit.
  simhost::setOpenSetLimit(3);
  std::vector<std::array<int64_t, 2>> open;
  for (int k = 0; k < 3; ++k) {
    ads_name s;
    ASSERT_EQ(acedSSAdd(nullptr, nullptr, s), RTNORM);
    open.push_back({s[0], s[1]});
  }
  EXPECT_EQ(acedSSGet(L"X", nullptr, nullptr, nullptr, ss), RTERROR);
  EXPECT_EQ(acedSSAdd(nullptr, nullptr, ss), RTERROR);
  for (auto& s : open) {
    ads_name name{s[0], s[1]};
    acedSSFree(name);
  }
  // Puts the limit back, so the calls below are not refused.
  simhost::setOpenSetLimit(128);

  // A copy handed to LISP survives the plug-in's acedSSFree.
  ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, nullptr, ss), RTNORM);
  ads_name lisp;
  ASSERT_TRUE(simhost::lispCopyOfSet(ss, lisp));
  acedSSFree(ss);
  EXPECT_EQ(acedSSLength(lisp, &n), RTNORM);
  // Six members, a to f: a was restored at 946 and g stays erased.
  EXPECT_EQ(n, 6);
  simhost::releaseLispSet(lisp);
  // After releaseLispSet the copy is dead too.
  EXPECT_FALSE(simhost::setAlive(lisp));
}

} // namespace
