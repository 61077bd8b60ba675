// volume_facetten, oppervlakte_facetten, clip_facetten, opp_vlak and opp_model
// through simhost with the real plug-in, in both host forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cwctype>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "simhost/drawing.h"
#include "simhost/interaction.h"
#include "simhost/selection.h"
#include "simhost/testapi.h"
#include "testing/deadline.h"
#include "testing/foreign_entities.h"
#include "testing/main_plugin.h"

namespace {

struct P3 {
  double x, y, z;
};

std::wstring Num(double v) {
  wchar_t buf[64];
  swprintf(buf, 64, L"%.17g", v);
  std::wstring s = buf;
  if (s.find_first_of(L".e") == std::wstring::npos) s += L".0";
  return s;
}

std::wstring Point(const P3& p) { return L"(" + Num(p.x) + L" " + Num(p.y) + L" " + Num(p.z) + L")"; }

// The numbers of a value in LISP notation, in order.
std::vector<double> Numbers(const std::wstring& text) {
  std::vector<double> out;
  const wchar_t* s = text.c_str();
  while (*s) {
    if (std::iswdigit(*s) || ((*s == L'-' || *s == L'.') && std::iswdigit(s[1]))) {
      wchar_t* end = nullptr;
      out.push_back(std::wcstod(s, &end));
      s = end;
    } else {
      ++s;
    }
  }
  return out;
}

double Sum(const std::vector<double>& v, size_t from, size_t step) {
  double total = 0;
  for (size_t i = from; i < v.size(); i += step) total += v[i];
  return total;
}

class TinFunctions : public MainPlugin {
protected:
  // Evaluates LISP; a failure of the evaluator fails the test.
  std::wstring Eval(const std::wstring& source) {
    const std::wstring value = simhost::evalLisp(source);
    EXPECT_EQ(value.rfind(L"; error", 0), std::wstring::npos) << narrow(source) << " -> " << narrow(value);
    return value;
  }
  // Calls one of the plug-in's functions; checks that it left nothing behind.
  std::wstring Call(const std::wstring& source) {
    const std::wstring value = Eval(source);
    const simhost::CallRecord record = simhost::lastCall();
    EXPECT_EQ(record.delta, simhost::Counters{})
        << narrow(source) << ": " << narrow(simhost::describeDelta({}, record.delta));
    printed_ = record.printed;
    return value;
  }

  // A 3DFACE with corners 10, 11, 12 (13 = 12).
  void Face(const P3& g10, const P3& g11, const P3& g12) {
    const ads_point c = {g10.x, g10.y, g10.z}, b = {g11.x, g11.y, g11.z}, a = {g12.x, g12.y, g12.z};
    resbuf* list = acutBuildList(RTDXF0, L"3DFACE", 10, c, 11, b, 12, a, 13, a, 0);
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
  }
  // A face given as A, B, C counter-clockwise in plan (written C, B, A into 10, 11, 12).
  void FaceABC(const P3& a, const P3& b, const P3& c) { Face(c, b, a); }

  // A set held by LISP in the variable `name`, of the entities that `filter` selects.
  void Select(const wchar_t* name, resbuf* filter) {
    ads_name ss;
    ASSERT_EQ(simhost::ssGet(L"X", nullptr, nullptr, filter, ss, true), RTNORM);
    acutRelRb(filter);
    resbuf* value = acutNewRb(RTPICKS);
    value->resval.rlname[0] = ss[0];
    value->resval.rlname[1] = ss[1];
    ASSERT_EQ(acedPutSym(name, value), RTNORM);
    acutRelRb(value);
    sets_[name] = {ss[0], ss[1]};
  }
  void SelectFaces() { Select(L"ss", acutBuildList(RTDXF0, L"3DFACE", 0)); }
  // The length of a set held by LISP, or -1 when it can no longer be read.
  int Length(const wchar_t* name = L"ss") {
    const ads_name ss = {sets_[name][0], sets_[name][1]};
    int32_t n = 0;
    return acedSSLength(ss, &n) == RTNORM ? static_cast<int>(n) : -1;
  }
  // The number of live 3DFACEs in the drawing, and those on `layer` with xdata `app`.
  int FaceCount(const wchar_t* layer = nullptr, const wchar_t* app = nullptr) {
    resbuf* filter =
        layer ? acutBuildList(RTDXF0, L"3DFACE", 8, layer, -3, 1001, app, 0) : acutBuildList(RTDXF0, L"3DFACE", 0);
    ads_name ss;
    const int status = simhost::ssGet(L"X", nullptr, nullptr, filter, ss, true);
    acutRelRb(filter);
    if (status != RTNORM) return 0;
    int32_t n = 0;
    acedSSLength(ss, &n);
    simhost::releaseLispSet(ss);
    return n;
  }

  // The host's user break answers from the k-th poll of the next call on.
  void BreakAtPoll(int k) { simhost::breakAtPoll(k); }

  std::map<std::wstring, std::array<int64_t, 2>> sets_;
  std::wstring printed_;
};

// ---- worked results ---------------------------------------------------------------------

TEST_P(TinFunctions, VolumeOfOneFaceTwoFacesAndAFaceBelowZero) {
  // Heights 1 (A, group 12), 2 (B, 11) and 3 (C, 10); plan area 10.
  Face({0, 0, 3}, {0, 5, 2}, {4, 0, 1});
  SelectFaces();
  const auto one = Numbers(Call(L"(volume_facetten 0 ss nil nil)"));
  const std::vector<double> expected = {1, 2, 3, 2, 10, 20};
  ASSERT_EQ(one.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(one[i], expected[i], 1e-9) << i;
  EXPECT_EQ(printed_, L"\nBerekenen...\n\n");

  // A second face, below the level 0: twelve reals, the set's first face first.
  Face({10, 0, -3}, {10, 5, -3}, {14, 0, -6});
  SelectFaces();
  const auto two = Numbers(Call(L"(volume_facetten 2 ss nil nil)"));
  ASSERT_EQ(two.size(), 12u);
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(two[i], expected[i], 1e-9) << i;
  EXPECT_NEAR(two[6], -6, 1e-12);
  EXPECT_NEAR(two[9], -4, 1e-12);
  EXPECT_NEAR(two[10], 10, 1e-9) << "a positive area";
  EXPECT_NEAR(two[11], -40, 1e-9) << "a negative volume";
  // The set stays the caller's.
  EXPECT_EQ(Length(), 2);
}

TEST_P(TinFunctions, AreasAndTheShapesOfTheirResults) {
  Face({0, 0, 0}, {0, 5, 3}, {4, 0, 0});
  Face({4, 0, 0}, {0, 5, 3}, {4, 5, 3});
  SelectFaces();
  const std::wstring plan = Call(L"(opp_vlak 0 ss)");
  const std::wstring space = Call(L"(opp_model 0 ss)");
  ASSERT_EQ(plan.front(), L'(') << "a list of one real";
  ASSERT_EQ(space.front(), L'(');
  ASSERT_EQ(Numbers(plan).size(), 1u);
  EXPECT_NEAR(Numbers(plan)[0], 20, 1e-9);
  EXPECT_NEAR(Numbers(space)[0], 4 * std::sqrt(25.0 + 9.0), 1e-9);
  const std::wstring total = Call(L"(oppervlakte_facetten 0 ss nil nil)");
  ASSERT_NE(total.front(), L'(') << "a bare real";
  EXPECT_NEAR(Numbers(total)[0], Numbers(space)[0], 1e-9);
  EXPECT_GE(Numbers(total)[0], Numbers(plan)[0]);

  // An empty set.
  Select(L"empty", acutBuildList(RTDXF0, L"NOTHING", 0));
  EXPECT_EQ(Numbers(Call(L"(opp_vlak 0 empty)")), std::vector<double>{0});
  EXPECT_EQ(Call(L"(opp_model 0 empty)").front(), L'(');
  EXPECT_EQ(Call(L"(volume_facetten 0 empty nil nil)"), L"nil");
  EXPECT_EQ(Numbers(Call(L"(oppervlakte_facetten 0 empty nil nil)")), std::vector<double>{0});
}

TEST_P(TinFunctions, ProgressLinePerLanguageCode) {
  Face({0, 0, 0}, {0, 5, 0}, {4, 0, 0});
  SelectFaces();
  const struct {
    int code;
    const wchar_t* stage;
    const wchar_t* reader;
  } cases[] = {
      {0, L"\nBerekenen...\n", L"\nBerekenen...\n"},
      {1, L"\nBerechnen...\n", L"\nBerechnen...\n"},
      {2, L"\nComputing...\n", L"\nCalculating...\n"},
      {3, L"\nCalcul ...\n", L"\nCalcul...\n"},
      {7, L"", L""},
      {-1, L"", L""},
  };
  for (const auto& c : cases) {
    const std::wstring code = std::to_wstring(c.code);
    Call(L"(volume_facetten " + code + L" ss nil nil)");
    EXPECT_EQ(printed_, std::wstring(c.stage) + L"\n") << c.code;
    Select(L"empty", acutBuildList(RTDXF0, L"NOTHING", 0));
    Call(L"(clip_facetten " + code + L" \"S\" empty nil nil)");
    EXPECT_EQ(printed_, std::wstring(c.stage) + L"\n") << c.code;
    Call(L"(opp_vlak " + code + L" ss)");
    EXPECT_EQ(printed_, c.reader) << c.code;
    Call(L"(opp_model " + code + L" ss)");
    EXPECT_EQ(printed_, c.reader) << c.code;
  }
  Call(L"(oppervlakte_facetten 1 ss nil nil)");
  EXPECT_EQ(printed_, L"\nBerechnen...\n\n");
}

// ---- arguments ----------------------------------------------------------------------------

TEST_P(TinFunctions, EveryArgumentMessage) {
  Face({0, 0, 0}, {0, 5, 0}, {4, 0, 0});
  SelectFaces();
  const std::wstring none = L"\nGeen argumenten toegekend !";
  const std::wstring first = L"\nFOUT : MAIN.ARX : eerste argument is geen integer !";
  const std::wstring set = L"\nFOUT : MAIN.ARX : derde argument is geen selectieset !";
  const std::wstring third = L"\nFOUT : MAIN.ARX : derde argument is geen lijst \n!";
  const std::wstring fourth = L"\nFOUT : MAIN.ARX : Vierde argument is geen lijst !";
  const std::wstring line = L"'((0 0 0) (1 1 0))";
  const struct {
    std::wstring call;
    std::wstring message;
  } cases[] = {
      {L"(volume_facetten)", none},
      {L"(volume_facetten 1.0 ss nil nil)", first},
      {L"(volume_facetten 100000 ss nil nil)", first},
      {L"(volume_facetten ss)", first},
      {L"(volume_facetten 0)", set},
      {L"(volume_facetten 0 5 nil nil)", set},
      {L"(volume_facetten 0 \"ss\" nil nil)", set},
      {L"(volume_facetten 0 ss 5 nil)", third},
      {L"(volume_facetten 0 ss \"lijst\")", third},
      {L"(volume_facetten 0 ss nil 5)", fourth},
      {L"(volume_facetten 0 ss " + line + L" T)", fourth},
      {L"(oppervlakte_facetten)", none},
      {L"(oppervlakte_facetten 0.5 ss nil nil)", first},
      {L"(oppervlakte_facetten 0 nil nil nil)", set},
      {L"(oppervlakte_facetten 0 ss '(0 0 0) nil)", third},
      {L"(oppervlakte_facetten 0 ss nil \"x\")", fourth},
      {L"(clip_facetten)", none},
      {L"(clip_facetten \"S\" ss nil nil)", first},
      {L"(clip_facetten 0)", L"\nFOUT : MAIN.ARX : tweede argument is geen string !"},
      {L"(clip_facetten 0 5 ss nil nil)", L"\nFOUT : MAIN.ARX : tweede argument is geen string !"},
      {L"(clip_facetten 0 \"S\")", set},
      {L"(clip_facetten 0 \"S\" 5 nil nil)", set},
      {L"(clip_facetten 0 \"S\" ss 5 nil)", L"\nFOUT : MAIN.ARX : vierde argument is geen lijst \n!"},
      {L"(clip_facetten 0 \"S\" ss " + line + L" 5)", L"\nFOUT : MAIN.ARX : vijfde argument is geen lijst !"},
      {L"(opp_vlak)", none},
      {L"(opp_vlak 2.0 ss)", L"\nFOUT : MAIN.ARX : eerste argument :LANGUAGE: integer !"},
      {L"(opp_vlak 0)", L"\nFOUT : MAIN.ARX : tweede argument : selectieset !"},
      {L"(opp_vlak 0 \"ss\")", L"\nFOUT : MAIN.ARX : tweede argument : selectieset !"},
      {L"(opp_model)", none},
      {L"(opp_model ss ss)", L"\nFOUT : MAIN.ARX : eerste argument :LANGUAGE: integer !"},
      {L"(opp_model 0 1)", L"\nFOUT : MAIN.ARX : tweede argument : selectieset !"},
  };
  for (const auto& c : cases) {
    const std::string call(c.call.begin(), c.call.end());
    EXPECT_EQ(Call(c.call), L"nil") << call;
    EXPECT_EQ(printed_, c.message) << call;
  }
  // Nothing was released or erased on the way.
  EXPECT_EQ(Length(), 1);
  EXPECT_EQ(FaceCount(), 1);
  // Missing breakline and polygon arguments count as nil.
  EXPECT_EQ(Numbers(Call(L"(volume_facetten 0 ss)")).size(), 6u);
  EXPECT_EQ(Numbers(Call(L"(volume_facetten 0 ss nil)")).size(), 6u);
}

// ---- selection sets -------------------------------------------------------------------------

TEST_P(TinFunctions, OnlyTheAreaInSpaceAndTheClipReleaseTheirSet) {
  Face({0, 0, 0}, {0, 5, 0}, {4, 0, 0});
  SelectFaces();
  Call(L"(volume_facetten 0 ss nil nil)");
  Call(L"(opp_vlak 0 ss)");
  Call(L"(opp_model 0 ss)");
  EXPECT_EQ(Length(), 1);
  Call(L"(oppervlakte_facetten 0 ss nil nil)");
  // The set is dead now: reading it again is a failed read.
  const LispCase again[] = {
      {L"(oppervlakte_facetten 0 ss nil nil)", L"\nFout opgetreden bij acedSSLength"},
      {L"(volume_facetten 0 ss nil nil)", L"\nFout opgetreden bij acedSSLength"},
      {L"(clip_facetten 0 \"S\" ss nil nil)", L"\nFout opgetreden bij acedSSLength"},
      {L"(opp_vlak 0 ss)", L"\nBerekenen...\n\nFout opgetreden bij acedSSLength"},
  };
  for (const LispCase& a : again) {
    EXPECT_EQ(Call(a.source), L"nil") << narrow(a.source);
    EXPECT_EQ(printed_, a.expected);
  }
  EXPECT_EQ(FaceCount(), 1);
}

// ---- refinement and clip --------------------------------------------------------------------

// A 4 x 4 grid of 10 m squares, two faces each, on the plane z = 1 + 0.1 x + 0.2 y.
double Plane(double x, double y) { return 1 + 0.1 * x + 0.2 * y; }

class TinSurface : public TinFunctions {
protected:
  void SetUp() override {
    TinFunctions::SetUp();
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        const double x = i * 10, y = j * 10;
        auto at = [](double px, double py) { return P3{px, py, Plane(px, py)}; };
        FaceABC(at(x, y), at(x + 10, y), at(x + 10, y + 10));
        FaceABC(at(x, y), at(x + 10, y + 10), at(x, y + 10));
      }
    SelectFaces();
    // A quadrilateral inside the surface; its sides are the breaklines, each
    // vertex the first point of one pair.
    const P3 v[4] = {{5, 3, 0}, {32, 8, 0}, {28, 33, 0}, {7, 31, 0}};
    polygon_ = breaklines_ = flat_ = L"'(";
    for (int i = 0; i < 4; ++i) {
      polygon_ += Point(v[i]) + L" ";
      breaklines_ += L"(" + Point(v[i]) + L" " + Point(v[(i + 1) % 4]) + L") ";
      flat_ += Point(v[i]) + L" " + Point(v[(i + 1) % 4]) + L" ";
    }
    polygon_ += L")";
    breaklines_ += L")";
    flat_ += L")";
    double twice = 0, cx = 0, cy = 0;
    for (int i = 0; i < 4; ++i) {
      const P3 &a = v[i], &b = v[(i + 1) % 4];
      const double cross = a.x * b.y - b.x * a.y;
      twice += cross;
      cx += (a.x + b.x) * cross;
      cy += (a.y + b.y) * cross;
    }
    area_ = twice / 2;
    volume_ = area_ * Plane(cx / (3 * twice), cy / (3 * twice)); // z is linear: mean over the area
  }

  std::wstring polygon_, breaklines_, flat_;
  double area_ = 0, volume_ = 0;
};

TEST_P(TinSurface, RefinedAndClippedFacesKeepThePolygonsAreaAndVolume) {
  const auto values = Numbers(Call(L"(volume_facetten 0 ss " + breaklines_ + L" " + polygon_ + L")"));
  ASSERT_EQ(values.size() % 6, 0u);
  EXPECT_GT(values.size() / 6, 16u);
  EXPECT_NEAR(Sum(values, 4, 6), area_, 1e-6);
  EXPECT_NEAR(Sum(values, 5, 6), volume_, 1e-5);

  // The same breaklines written flat give the same faces.
  EXPECT_EQ(Numbers(Call(L"(volume_facetten 0 ss " + flat_ + L" " + polygon_ + L")")), values);

  // In space: the plan area times the slope factor of the plane.
  const auto space = Numbers(Call(L"(oppervlakte_facetten 0 ss " + breaklines_ + L" " + polygon_ + L")"));
  EXPECT_NEAR(space[0], area_ * std::sqrt(1 + 0.01 + 0.04), 1e-6);
}

TEST_P(TinSurface, ClipWritesTheNamedSurfaceAndErasesTheOriginals) {
  acdbRegApp(L"TIMBRIX_DTM");
  const std::wstring before = Call(L"(volume_facetten 0 ss " + breaklines_ + L" " + polygon_ + L")");
  EXPECT_EQ(Call(L"(clip_facetten 0 \"GRONDSLAG\" ss " + breaklines_ + L" " + polygon_ + L")"), L"nil");
  EXPECT_EQ(printed_, L"\nBerekenen...\n\n");
  EXPECT_EQ(Length(), -1) << "the set was released";

  // Only the new faces are left: all on the layer, all carrying the surface's name.
  const int left = FaceCount();
  EXPECT_EQ(static_cast<size_t>(left), Numbers(before).size() / 6);
  EXPECT_EQ(FaceCount(L"GRONDSLAG", L"TIMBRIX_DTM"), left);
  SelectFaces();
  ads_name first;
  const ads_name ss = {sets_[L"ss"][0], sets_[L"ss"][1]};
  ASSERT_EQ(acedSSName(ss, 0, first), RTNORM);
  resbuf* xdata = simhost::entityXData(first, L"TIMBRIX_DTM");
  ASSERT_NE(xdata, nullptr);
  EXPECT_EQ(xdata->restype, 1000);
  EXPECT_STREQ(xdata->resval.rstring, L"GRONDSLAG");
  EXPECT_EQ(xdata->rbnext, nullptr);
  acutRelRb(xdata);
  // Group 13 repeats corner A (group 12); no colour is given.
  resbuf* data = acdbEntGet(first);
  const double* g12 = nullptr;
  const double* g13 = nullptr;
  for (const resbuf* rb = data; rb; rb = rb->rbnext) {
    if (rb->restype == 12) g12 = rb->resval.rpoint;
    if (rb->restype == 13) g13 = rb->resval.rpoint;
    EXPECT_NE(rb->restype, 62);
  }
  ASSERT_TRUE(g12 && g13);
  EXPECT_TRUE(g12[0] == g13[0] && g12[1] == g13[1] && g12[2] == g13[2]);
  acutRelRb(data);

  // Read back, the new faces give the same corners: the same six reals per face
  // (in the reverse order, as the faces were written in list order).
  SelectFaces();
  const auto after = Numbers(Call(L"(volume_facetten 0 ss nil nil)"));
  const auto expected = Numbers(before);
  ASSERT_EQ(after.size(), expected.size());
  EXPECT_NEAR(Sum(after, 4, 6), area_, 1e-6);
  EXPECT_NEAR(Sum(after, 5, 6), volume_, 1e-5);
  const size_t faces = after.size() / 6;
  for (size_t f = 0; f < faces; ++f)
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(after[f * 6 + i], expected[(faces - 1 - f) * 6 + i]);
}

TEST_P(TinSurface, ARefusedFaceUndoesTheClip) {
  // TIMBRIX_DTM is not registered: the host refuses the new faces.
  EXPECT_EQ(Call(L"(clip_facetten 0 \"GRONDSLAG\" ss nil " + polygon_ + L")"), L"nil");
  EXPECT_EQ(printed_, L"\nBerekenen...\n\n\nFOUT : MAIN.ARX : facet niet aangemaakt, oppervlak niet geknipt !");
  EXPECT_EQ(FaceCount(), 32) << "the originals are kept and nothing new is left";
  EXPECT_EQ(Length(), 32);

  // A layer name the host refuses after some faces were made.
  acdbRegApp(L"TIMBRIX_DTM");
  EXPECT_EQ(Call(L"(clip_facetten 0 \"a<b\" ss nil " + polygon_ + L")"), L"nil");
  EXPECT_EQ(FaceCount(), 32);
}

TEST_P(TinSurface, APolygonThatMissesTheSurfaceStillErasesIt) {
  acdbRegApp(L"TIMBRIX_DTM");
  EXPECT_EQ(Call(L"(clip_facetten 0 \"GRONDSLAG\" ss nil '((100 100 0) (110 100 0) (110 110 0)))"), L"nil");
  EXPECT_EQ(FaceCount(), 0);
}

// ---- breaks and failed reads ----------------------------------------------------------------

TEST_P(TinSurface, UserBreakWhileReadingAndWhileSplitting) {
  for (const wchar_t* call : {L"(volume_facetten 0 ss nil nil)", L"(oppervlakte_facetten 0 ss nil nil)",
                              L"(clip_facetten 0 \"S\" ss nil nil)", L"(opp_vlak 0 ss)", L"(opp_model 3 ss)"}) {
    const std::string what(call, call + wcslen(call));
    BreakAtPoll(1);
    EXPECT_EQ(Call(call), L"nil") << what;
    BreakAtPoll(0);
    EXPECT_TRUE(printed_.size() >= 11 && printed_.compare(printed_.size() - 11, 11, L"\nUser break") == 0) << what;
  }
  EXPECT_EQ(Length(), 32) << "nothing released";
  EXPECT_EQ(FaceCount(), 32);

  // The read polls once per face; the next poll is the first face of the segment pass.
  acdbRegApp(L"TIMBRIX_DTM");
  BreakAtPoll(33);
  EXPECT_EQ(Call(L"(clip_facetten 0 \"S\" ss " + breaklines_ + L" " + polygon_ + L")"), L"nil");
  BreakAtPoll(0);
  EXPECT_EQ(printed_, L"\nBerekenen...\n\n\nUser break\n");
  EXPECT_EQ(FaceCount(), 32) << "nothing written, nothing erased";
}

// ---- selections that hold more than faces -------------------------------------------------

TEST_P(TinSurface, AMixedSelectionGivesTheResultsOfItsFacesAndLeavesTheRestAlone) {
  ASSERT_EQ(foreign_entities::Make(0, 0, 40, 40), L"T");
  const std::wstring others = foreign_entities::Snapshot();
  const std::wstring stage = L" ss " + breaklines_ + L" " + polygon_ + L")";
  auto line = [](const wchar_t* start, const wchar_t* rest) { return std::wstring(start) + L"6" + rest; };
  const std::wstring dutch = line(L"\nWeggelaten: ", L" van 38 entiteiten van de selectie (geen 3DFACE).");
  const struct {
    std::wstring call;
    std::wstring line;
    bool lineFirst; // the stage says it before its progress line, the area sums after theirs
  } cases[] = {
      {L"(volume_facetten 0" + stage, dutch, true},
      {L"(volume_facetten 7 ss nil nil)", dutch, true},
      {L"(oppervlakte_facetten 1" + stage, line(L"\nAusgelassen: ", L" von 38 Objekten der Auswahl (kein 3DFACE)."),
       true},
      {L"(opp_vlak 2 ss)", line(L"\nLeft out: ", L" of 38 entities of the selection (not a 3DFACE)."), false},
      {L"(opp_model 3 ss)", line(L"\nIgnorées : ", L" sur 38 entités de la sélection (pas une 3DFACE)."), false},
  };
  for (const auto& c : cases) {
    SelectFaces();
    const std::wstring alone = Call(c.call);
    const std::wstring printedAlone = printed_;
    EXPECT_EQ(printedAlone.find(L"3DFACE"), std::wstring::npos) << narrow(c.call);
    Select(L"ss", nullptr);
    ASSERT_EQ(Length(), 38);
    EXPECT_EQ(Call(c.call), alone) << narrow(c.call);
    EXPECT_EQ(printed_, c.lineFirst ? c.line + printedAlone : printedAlone + c.line) << narrow(c.call);
  }
  EXPECT_EQ(FaceCount(), 32);
  EXPECT_EQ(foreign_entities::Snapshot(), others);

  // clip_facetten writes the faces its faces give and erases those faces alone.
  SelectFaces();
  const auto expected = Numbers(Call(L"(volume_facetten 0" + stage));
  acdbRegApp(L"TIMBRIX_DTM");
  Select(L"ss", nullptr);
  EXPECT_EQ(Call(L"(clip_facetten 2 \"GRONDSLAG\"" + stage), L"nil");
  EXPECT_EQ(printed_,
            line(L"\nLeft out: ", L" of 38 entities of the selection (not a 3DFACE).") + L"\nComputing...\n\n");
  EXPECT_EQ(Length(), -1) << "the set was released";
  EXPECT_EQ(foreign_entities::Snapshot(), others) << "no entity but the faces read was erased or changed";
  EXPECT_EQ(static_cast<size_t>(FaceCount()), expected.size() / 6);
  EXPECT_EQ(FaceCount(L"GRONDSLAG", L"TIMBRIX_DTM"), FaceCount()) << "every original face was erased";
  SelectFaces();
  const auto after = Numbers(Call(L"(volume_facetten 0 ss nil nil)"));
  ASSERT_EQ(after.size(), expected.size());
  EXPECT_NEAR(Sum(after, 4, 6), area_, 1e-6);
  EXPECT_NEAR(Sum(after, 5, 6), volume_, 1e-5);

  // A set without faces: nothing to write, nothing erased.
  Select(L"others", acutBuildList(-4, L"<NOT", RTDXF0, L"3DFACE", -4, L"NOT>", 0));
  ASSERT_EQ(Length(L"others"), 6);
  const int faces = FaceCount();
  EXPECT_EQ(Call(L"(clip_facetten 0 \"S\" others nil nil)"), L"nil");
  EXPECT_EQ(printed_, L"\nWeggelaten: 6 van 6 entiteiten van de selectie (geen 3DFACE).\nBerekenen...\n\n");
  EXPECT_EQ(FaceCount(), faces);
  EXPECT_EQ(foreign_entities::Snapshot(), others);
  Select(L"others", acutBuildList(-4, L"<NOT", RTDXF0, L"3DFACE", -4, L"NOT>", 0));
  EXPECT_EQ(Call(L"(volume_facetten 0 others nil nil)"), L"nil");
  EXPECT_EQ(Numbers(Call(L"(opp_vlak 0 others)")), std::vector<double>{0});
}

// A 7 x 7 grid of squares over 100 m, two faces each, with two breaklines, moved
// by 1e11: there the segment pass would split its own pieces without end. Each of
// the three functions says so and answers nil, leaving the drawing and the set as
// they were. Moved by 1e6, the same calls answer and clip_facetten writes its
// surface.
TEST_P(TinFunctions, BreaklinesAtCoordinatesTooLargeForTheToleranceAreRefused) {
  const std::wstring refused =
      L"\nBerekenen...\n\n\nFOUT : MAIN.ARX : breeklijnen niet in te passen, de coördinaten "
      L"zijn te groot voor de tolerantie van 1e-6 !";
  for (const double offset : {1e11, 1e6}) {
    SCOPED_TRACE(offset);
    SetUp();
    acdbRegApp(L"TIMBRIX_DTM");
    const double step = 100.0 / 7;
    const auto at = [&](int i, int j) { return P3{offset + i * step, offset + j * step, 10 + i + 0.5 * j}; };
    for (int i = 0; i < 7; ++i)
      for (int j = 0; j < 7; ++j) {
        FaceABC(at(i, j), at(i + 1, j), at(i + 1, j + 1));
        FaceABC(at(i, j), at(i + 1, j + 1), at(i, j + 1));
      }
    const auto point = [&](double x, double y, double z) { return Point({offset + x, offset + y, z}); };
    const std::wstring lines = L"'((" + point(21.3, 61.9, 0) + L" " + point(52.9, 13.1, 5) + L") (" +
                               point(52.7, 0.2, 0) + L" " + point(37.0, 53.6, 5) + L"))";
    const Deadline deadline(30, "the refinement at 1e11");
    const bool tooLarge = offset == 1e11;

    SelectFaces();
    const std::wstring volume = Call(L"(volume_facetten 0 ss " + lines + L" nil)");
    if (tooLarge) {
      EXPECT_EQ(volume, L"nil");
      EXPECT_EQ(printed_, refused);
      EXPECT_EQ(Length(), 98);
    } else {
      EXPECT_EQ(Numbers(volume).size() % 6, 0u);
      EXPECT_GT(Numbers(volume).size(), 6u * (98 + 2 * 7));
      EXPECT_EQ(printed_, L"\nBerekenen...\n\n");
    }

    SelectFaces();
    const std::wstring area = Call(L"(oppervlakte_facetten 0 ss " + lines + L" nil)");
    EXPECT_EQ(area == L"nil", tooLarge) << narrow(area);
    EXPECT_EQ(printed_, tooLarge ? refused : L"\nBerekenen...\n\n");
    EXPECT_EQ(Length(), tooLarge ? 98 : -1) << "released only after an answer";

    SelectFaces();
    EXPECT_EQ(Call(L"(clip_facetten 0 \"S\" ss " + lines + L" nil)"), L"nil");
    EXPECT_EQ(printed_, tooLarge ? refused : L"\nBerekenen...\n\n");
    if (tooLarge) {
      EXPECT_EQ(Length(), 98);
      EXPECT_EQ(FaceCount(), 98) << "nothing written, nothing erased";
      EXPECT_EQ(FaceCount(L"S", L"TIMBRIX_DTM"), 0);
    } else {
      EXPECT_EQ(static_cast<size_t>(FaceCount(L"S", L"TIMBRIX_DTM")), Numbers(volume).size() / 6);
      EXPECT_EQ(FaceCount(), FaceCount(L"S", L"TIMBRIX_DTM")) << "the originals erased";
    }
  }
}

TEST_P(TinFunctions, FacesThatTheBreaklinePointsCannotFindAreCounted) {
  // Two squares of two faces each. On layer FOUND the corners 10, 11, 12 of
  // every face run clockwise in plan; on layer MIXED those of the second square
  // run counter-clockwise, and a face without plan area comes with them.
  auto face = [](const wchar_t* layer, const P3& g10, const P3& g11, const P3& g12) {
    const ads_point c = {g10.x, g10.y, g10.z}, b = {g11.x, g11.y, g11.z}, a = {g12.x, g12.y, g12.z};
    resbuf* list = acutBuildList(RTDXF0, L"3DFACE", 8, layer, 10, c, 11, b, 12, a, 13, a, 0);
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
  };
  for (const wchar_t* layer : {L"FOUND", L"MIXED"}) {
    face(layer, {10, 10, 1}, {10, 0, 1}, {0, 0, 1});
    face(layer, {0, 10, 1}, {10, 10, 1}, {0, 0, 1});
  }
  face(L"FOUND", {30, 10, 2}, {30, 0, 2}, {20, 0, 2});
  face(L"FOUND", {20, 10, 2}, {30, 10, 2}, {20, 0, 2});
  face(L"MIXED", {20, 0, 2}, {30, 0, 2}, {30, 10, 2});
  face(L"MIXED", {20, 0, 2}, {30, 10, 2}, {20, 10, 2});
  face(L"MIXED", {40, 0, 3}, {45, 5, 3}, {50, 10, 3});
  Select(L"found", acutBuildList(RTDXF0, L"3DFACE", 8, L"FOUND", 0));
  Select(L"mixed", acutBuildList(RTDXF0, L"3DFACE", 8, L"MIXED", 0));

  // A breakline point in the first triangle of each square: it splits that
  // face into three where the face is found.
  const std::wstring points = L" '(((7 2 0) (7 3 0)) ((27 2 0) (27 3 0))) nil)";
  const std::wstring counted =
      L"\nWeggelaten: 2 van 5 facetten van de selectie (hoekpunten 10, 11, 12 tegen de klok in).";
  const struct {
    std::wstring call;
    size_t faces;
    std::wstring printed;
  } cases[] = {
      {L"(volume_facetten 0 found" + points, 8, L"\nBerekenen...\n\n"},
      {L"(volume_facetten 0 mixed" + points, 7, counted + L"\nBerekenen...\n\n"},
      {L"(volume_facetten 2 mixed" + points, 7,
       L"\nLeft out: 2 of 5 faces of the selection (corners 10, 11, 12 counter-clockwise).\nComputing...\n\n"},
      // Without breakline points nothing is looked up and nothing is left out.
      {L"(volume_facetten 0 mixed nil nil)", 5, L"\nBerekenen...\n\n"},
      {L"(oppervlakte_facetten 0 mixed" + points, 1, counted + L"\nBerekenen...\n\n"}, // releases the set
  };
  for (const auto& c : cases) {
    const auto values = Numbers(Call(c.call));
    EXPECT_EQ(values.size(), c.call.find(L"oppervlakte") == 1 ? 1 : 6 * c.faces) << narrow(c.call);
    EXPECT_EQ(printed_, c.printed) << narrow(c.call);
  }
}

MAIN_PLUGIN_FORMS(TinFunctions);
MAIN_PLUGIN_FORMS(TinSurface);

} // namespace
