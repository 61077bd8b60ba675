// elevation_map through simhost with the real plug-in: the bands of single faces
// (levels, layers, corner order), area kept across bands, the 2D mode, intervals,
// texts per prompt language, reading failures and leaks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include "elevation_map/elevation_map.h"
#include "registry/registry.h"
#include "simhost/drawing.h"
#include "simhost/interaction.h"
#include "simhost/registry.h"
#include "simhost/selection.h"
#include "testing/deadline.h"
#include "testing/main_plugin.h"

using namespace simhost;

namespace {

using Pt = std::array<double, 3>;

struct Band {
  std::wstring type;
  std::wstring layer;
  std::array<Pt, 4> c; // groups 10, 11, 12, 13
  int color = 0;
  std::wstring surface; // the SARVIK_ELEV_MAP string
};

// Plan area of the outline 10, 11, 12, 13 of a 3DFACE (10, 11, 13, 12 of a SOLID).
double Area(const Band& b) {
  const std::array<Pt, 4> o = b.type == L"SOLID" ? std::array<Pt, 4>{b.c[0], b.c[1], b.c[3], b.c[2]} : b.c;
  double twice = 0;
  for (int i = 0; i < 4; ++i) twice += o[i][0] * o[(i + 1) % 4][1] - o[(i + 1) % 4][0] * o[i][1];
  return std::fabs(twice) / 2;
}

void SetLanguage(const char* value) {
  std::wstring error;
  ASSERT_TRUE(seedRegistry(std::string("Windows Registry Editor Version 5.00\r\n\r\n"
                                       "[HKEY_LOCAL_MACHINE\\Software\\Sarvik bvba\\Sarvik]\r\n\"language\"=\"") +
                               value + "\"\r\n",
                           &error))
      << narrow(error);
}

} // namespace

class ElevationMap : public MainPlugin {
protected:
  void SetUp() override {
    MainPlugin::SetUp();
    SetLanguage("EN");
    acdbRegApp(L"TIMBRIX_DTM");
  }

  // A new session, for one more case in the same test.
  void Restart() { SetUp(); }

  static void Face(const Pt& a, const Pt& b, const Pt& c, const std::wstring& surface = L"S") {
    resbuf* list = acutBuildList(RTDXF0, L"3DFACE", 8, L"DTM", 10, a.data(), 11, b.data(), 12, c.data(), 13, c.data(),
                                 -3, 1001, L"TIMBRIX_DTM", 1000, surface.c_str(), 0);
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
  }

  // The bands written, in creation order.
  static std::vector<Band> Bands() {
    std::vector<Band> out;
    resbuf* apps = acutBuildList(RTSTR, L"SARVIK_ELEV_MAP", 0);
    for (const EntityInfo& info : entities(activeDatabase())) {
      if (info.layer.rfind(L"ELEV_", 0) != 0) continue;
      ads_name e;
      makeEntityName(info.name, e);
      resbuf* data = acdbEntGetX(e, apps);
      Band b;
      b.type = info.type;
      b.layer = info.layer;
      b.color = info.color;
      for (const resbuf* r = data; r; r = r->rbnext) {
        if (r->restype >= 10 && r->restype <= 13)
          b.c[r->restype - 10] = Pt{r->resval.rpoint[0], r->resval.rpoint[1], r->resval.rpoint[2]};
        if (r->restype == 1000) b.surface = r->resval.rstring;
      }
      acutRelRb(data);
      out.push_back(b);
    }
    acutRelRb(apps);
    return out;
  }

  static std::vector<std::wstring> Layers(const std::vector<Band>& bands) {
    std::vector<std::wstring> out;
    for (const Band& b : bands) out.push_back(b.layer);
    return out;
  }

  // Runs a call that gives the void result and leaves nothing behind; answers its printed text.
  std::wstring Run(const std::wstring& source) {
    std::wstring printed;
    EXPECT_EQ(call(source, &printed), L"nil");
    EXPECT_EQ(lastCall().kind, ResultKind::Void) << narrow(source);
    return printed;
  }
};
MAIN_PLUGIN_FORMS(ElevationMap);

TEST_P(ElevationMap, BandsOfSingleFaces) {
  const struct {
    const char* what;
    Pt a, b, c;
    double interval;
    double first; // the first level
    std::vector<std::wstring> layers;
  } cases[] = {
      {"inside one band", {0, 0, 12.3}, {10, 0, 12.4}, {0, 10, 12.35}, 0.5, 12.0, {L"ELEV_1250"}},
      {"three bands, the middle one holding M",
       {0, 0, 12.3},
       {10, 0, 12.6},
       {0, 10, 13.2},
       0.5,
       12.0,
       {L"ELEV_1250", L"ELEV_1300", L"ELEV_1300", L"ELEV_1300", L"ELEV_1350"}},
      {"negative, toward zero", {0, 0, -1.23}, {10, 0, -1.05}, {0, 10, -1.1}, 0.5, -1.0, {L"ELEV_-100"}},
      {"across zero",
       {0, 0, -0.3},
       {10, 0, 0.7},
       {0, 10, 0.2},
       0.5,
       0.0,
       {L"ELEV_0", L"ELEV_50", L"ELEV_50", L"ELEV_50", L"ELEV_100"}},
      {"flat on a level", {0, 0, 12.5}, {10, 0, 12.5}, {0, 10, 12.5}, 0.5, 12.5, {L"ELEV_1250"}},
      {"M on a level", {0, 0, 1.0}, {10, 0, 2.0}, {0, 10, 3.0}, 1.0, 1.0, {L"ELEV_100", L"ELEV_200", L"ELEV_300"}},
      {"an interval of more than two decimals starts from whole centimetres",
       {0, 0, 0.3},
       {10, 0, 0.5},
       {0, 10, 0.4},
       0.1234,
       0.24,
       {L"ELEV_36", L"ELEV_49", L"ELEV_49", L"ELEV_49", L"ELEV_61"}},
      {"0.29 is 29 cm",
       {0, 0, 0.3},
       {10, 0, 0.9},
       {0, 10, 0.6},
       0.29,
       0.29,
       {L"ELEV_58", L"ELEV_87", L"ELEV_87", L"ELEV_87", L"ELEV_116"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    resetSession(true);
    ASSERT_NE(app = loadApplication(pluginPath(GetParam()), GetParam()), 0);
    acdbRegApp(L"TIMBRIX_DTM");
    Face(k.a, k.b, k.c);
    Run(L"(elevation_map " + std::to_wstring(k.interval) + L" \"S\" \"3D\")");
    const std::vector<Band> bands = Bands();
    EXPECT_EQ(Layers(bands), k.layers);
    double area = 0;
    for (const Band& b : bands) {
      EXPECT_EQ(b.type, L"3DFACE");
      EXPECT_EQ(b.color, 256);
      EXPECT_EQ(b.surface, L"S");
      area += Area(b);
      // Every corner is a corner of the face or a cut point at a level, and lies in its band.
      const double top = std::stod(b.layer.substr(5)) / 100;
      for (const Pt& p : b.c) {
        const bool corner = p == k.a || p == k.b || p == k.c;
        const double steps = (p[2] - k.first) / k.interval;
        EXPECT_TRUE(corner || std::fabs(steps - std::round(steps)) < 1e-9) << p[2];
        EXPECT_LE(p[2], top + 0.005 + 1e-9);
        EXPECT_GE(p[2], top - k.interval - 0.005 - 1e-9);
      }
    }
    EXPECT_NEAR(area, 50.0, 1e-9);
  }
}

namespace {

bool Near(const Pt& p, const Pt& q) {
  return std::fabs(p[0] - q[0]) < 1e-9 && std::fabs(p[1] - q[1]) < 1e-9 && std::fabs(p[2] - q[2]) < 1e-9;
}

// The plan point of a-b at `level`, with that height.
Pt AtLevel(const Pt& a, const Pt& b, double level) {
  const double t = (level - a[2]) / (b[2] - a[2]);
  return Pt{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), level};
}

} // namespace

TEST_P(ElevationMap, CutAndTopTablesInCornerOrder) {
  // L, M, H given as corners 12, 10, 11 (the order by height is not the corner order).
  const Pt L{0, 0, 0}, M{10, 0, 1}, H{0, 10, 2};
  Face(M, H, L, L"S");
  // Upper first cut: L, M just below the first cutting level.
  const Pt l{20, 0, 0.05}, m{30, 0, 0.1}, h{20, 10, 1.0};
  Face(h, l, m, L"S");
  Run(L"(elevation_map 0.5 \"S\" \"\")");
  const Pt A1 = AtLevel(L, H, 0.5), B1 = AtLevel(L, M, 0.5), A2 = AtLevel(L, H, 1.0), A3 = AtLevel(L, H, 1.5),
           B3 = AtLevel(M, H, 1.5);
  const Pt a = AtLevel(l, h, 0.5), b = AtLevel(m, h, 0.5);
  // Bands as (p1, p2, p3, p4); a 3DFACE holds them as 10 = p1, 11 = p2, 12 = p4, 13 = p3.
  const struct {
    const wchar_t* layer;
    Pt p1, p2, p3, p4;
  } expected[] = {
      {L"ELEV_0", L, L, L, L},       // first cut at L itself, B on the lower edge
      {L"ELEV_50", L, L, A1, B1},    // B on the same edge as before
      {L"ELEV_100", A1, B1, A2, M},  // B reaches M, still the lower edge
      {L"ELEV_150", A2, A3, B3, B3}, // B on the upper edge after the lower: three pieces
      {L"ELEV_150", A2, B3, M, M},   {L"ELEV_150", M, M, B3, B3},
      {L"ELEV_200", A3, H, B3, B3}, // top, the last B on the upper edge
      {L"ELEV_50", m, l, b, a},     // first cut with B on the upper edge
      {L"ELEV_100", a, h, b, b},    // top after it
  };
  const std::vector<Band> bands = Bands();
  ASSERT_EQ(bands.size(), std::size(expected));
  for (size_t i = 0; i < bands.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& e = expected[i];
    EXPECT_EQ(bands[i].layer, e.layer);
    EXPECT_TRUE(Near(bands[i].c[0], e.p1));
    EXPECT_TRUE(Near(bands[i].c[1], e.p2));
    EXPECT_TRUE(Near(bands[i].c[2], e.p4));
    EXPECT_TRUE(Near(bands[i].c[3], e.p3));
  }

  // The same bands as flat SOLIDs: 10 = p1, 11 = p2, 12 = p3, 13 = p4, all at height 0.
  const size_t faces = bands.size();
  Run(L"(elevation_map 0.5 \"S\" \"2D\")");
  const std::vector<Band> all = Bands();
  ASSERT_EQ(all.size(), 2 * faces);
  for (size_t i = 0; i < faces; ++i) {
    SCOPED_TRACE(i);
    const Band& s = all[faces + i];
    EXPECT_EQ(s.type, L"SOLID");
    EXPECT_EQ(s.layer, expected[i].layer);
    const Pt order[4] = {expected[i].p1, expected[i].p2, expected[i].p3, expected[i].p4};
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(Near(s.c[k], Pt{order[k][0], order[k][1], 0.0}));
  }
  // Any other mode writes 3DFACEs, the lower-case 2d included.
  Run(L"(elevation_map 0.5 \"S\" \"2d\")");
  const std::vector<Band> again = Bands();
  ASSERT_EQ(again.size(), 3 * faces);
  EXPECT_EQ(again.back().type, L"3DFACE");
}

TEST_P(ElevationMap, AreaIsKeptAndBandsLineUpAcrossFaces) {
  // A small surface of faces with varied heights, one face of another surface.
  const Pt p[] = {{0, 0, 10.02}, {10, 0, 11.73}, {20, 0, 10.55}, {0, 10, 12.91}, {10, 10, 10.3}, {20, 10, 13.37}};
  Face(p[0], p[1], p[4]);
  Face(p[0], p[4], p[3]);
  Face(p[1], p[2], p[5]);
  Face(p[1], p[5], p[4]);
  Face(p[0], p[1], p[3], L"OTHER");
  const std::wstring printed = Run(L"(elevation_map 0.29 \"S\" \"\")");
  EXPECT_EQ(printed, L"\nSelected surface: S \nTotal coloured 3DFACE's: 5");
  std::map<std::wstring, double> byBand;
  double area = 0;
  for (const Band& b : Bands()) {
    byBand[b.layer] += Area(b);
    area += Area(b);
    EXPECT_EQ(b.surface, L"S");
  }
  EXPECT_NEAR(area, 200.0, 1e-9);
  // Levels are multiples of 0.29 m in every face.
  for (const auto& [layer, sum] : byBand) {
    const long cm = std::stol(layer.substr(5));
    EXPECT_EQ(cm % 29, 0) << narrow(layer);
    EXPECT_GT(sum, 0.0);
  }
  EXPECT_EQ(byBand.begin()->first, L"ELEV_1015"); // 35 x 29 cm: the band above 10.02
  EXPECT_EQ(byBand.rbegin()->first, L"ELEV_1363");
}

TEST_P(ElevationMap, ArgumentsIntervalsAndNames) {
  Face({0, 0, 1}, {10, 0, 2}, {0, 10, 3});
  Face({0, 0, 1}, {10, 0, 2}, {0, 10, 3}, L"s");
  const LispCase failures[] = {
      {L"(elevation_map)", L"\nError: no arguments to elevation_map!"},
      {L"(elevation_map 1 \"S\" \"\")", L"\nError: elevation_map argument 1 is not a real."},
      {L"(elevation_map 1.0)", L"\nError: elevation_map argument 2 is not a string."},
      {L"(elevation_map 1.0 2 \"\")", L"\nError: elevation_map argument 2 is not a string."},
      {L"(elevation_map 1.0 \"S\")", L"\nError: elevation_map argument 3 is not a string."},
      {L"(elevation_map 1.0 \"S\" nil)", L"\nError: elevation_map argument 3 is not a string."},
      {L"(elevation_map 0.0099 \"S\" \"\")", L"\nError: interval submitted."},
      {L"(elevation_map 0.0 \"S\" \"\")", L"\nError: interval submitted."},
      {L"(elevation_map -1.0 \"S\" \"\")", L"\nError: interval submitted."},
  };
  for (const LispCase& c : failures) EXPECT_EQ(callNil(c.source), c.expected) << narrow(c.source);
  EXPECT_TRUE(Bands().empty());
  EXPECT_EQ(eval(L"(tblsearch \"appid\" \"SARVIK_ELEV_MAP\")"), L"nil") << "nothing registered yet";

  // Intervals of 100 and more: the message once per face of the surface, nothing written.
  EXPECT_EQ(Run(L"(elevation_map 100.0 \"S\" \"\")"),
            L"\nSelected surface: S \nError: interval submitted.\nTotal coloured 3DFACE's: 2");
  EXPECT_TRUE(Bands().empty());
  EXPECT_NE(eval(L"(tblsearch \"appid\" \"SARVIK_ELEV_MAP\")"), L"nil");
  // The empty name cancels; a name that no face carries writes nothing and counts all faces.
  EXPECT_EQ(Run(L"(elevation_map 1.0 \"\" \"\")"), L"\nFunction canceled.");
  EXPECT_EQ(Run(L"(elevation_map 1.0 \"T\" \"\")"), L"\nSelected surface: T \nTotal coloured 3DFACE's: 2");
  EXPECT_TRUE(Bands().empty());
  // The name is compared with case; twice in a row writes each face's bands once per call.
  Run(L"(elevation_map 1.0 \"s\" \"\")");
  const size_t once = Bands().size();
  EXPECT_EQ(once, 3u);
  Run(L"(elevation_map 1.0 \"s\" \"\")");
  EXPECT_EQ(Bands().size(), 2 * once);

  // A long surface name is held whole.
  const std::wstring longName(300, L'N');
  Face({0, 0, 1.2}, {10, 0, 1.4}, {0, 10, 1.3}, longName);
  const std::wstring printed = Run(L"(elevation_map 1.0 \"" + longName + L"\" \"\")");
  EXPECT_EQ(printed.find(L"\nSelected surface: " + longName + L" "), 0u);
  const std::vector<Band> bands = Bands();
  const bool written = bands.size() == 2 * once + 1 && bands.back().surface == longName;
  const bool reported = printed.find(L"\n1 bands not written.\n") != std::wstring::npos;
  EXPECT_TRUE(written != reported) << "either written whole or reported as refused";
}

TEST_P(ElevationMap, EmptySelectionAndReadingFailures) {
  // No TIMBRIX_DTM face at all: the host answers an empty set.
  EXPECT_EQ(Run(L"(elevation_map 1.0 \"S\" \"\")"),
            L"\nSelected surface: S Empty selection set in ARX function 'elevation_map'\n");
  // The selection fails: the void result and no message.
  Face({0, 0, 1}, {10, 0, 2}, {0, 10, 3});
  Face({0, 0, 1}, {10, 0, 2}, {0, 10, 3});
  failNextSSGet(RTERROR);
  EXPECT_EQ(Run(L"(elevation_map 1.0 \"S\" \"\")"), L"\nSelected surface: S ");

  ads_name second;
  ASSERT_EQ(acdbEntLast(second), RTNORM);
  const struct {
    const char* what;
    std::function<void()> arm;
    std::wstring message;
  } cases[] = {
      {"a face cannot be named", [] { failSSNameAt(1); },
       L"\nError using ads_ssname in ARX function 'elevation_map'\n"},
      {"a face cannot be read", [&] { failEntGetFor(second); }, L"\nFout opgetreden bij ads_entget"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.arm();
    EXPECT_EQ(callNil(L"(elevation_map 1.0 \"S\" \"\")"), L"\nSelected surface: S " + c.message);
    EXPECT_EQ(lastCall().kind, ResultKind::Nil);
    clearSelectionFaults();
    clearDatabaseFaults();
    EXPECT_TRUE(Bands().empty()) << "the bands of the first face are discarded";
  }
  // The next call writes only its own bands.
  Run(L"(elevation_map 1.0 \"S\" \"\")");
  EXPECT_EQ(Bands().size(), 6u);
  // Bands the host refuses are counted in one line before the total.
  refuseEntMake(2);
  EXPECT_EQ(Run(L"(elevation_map 1.0 \"S\" \"\")"),
            L"\nSelected surface: S \n2 bands not written.\n\nTotal coloured 3DFACE's: 2");
  clearDatabaseFaults();
  EXPECT_EQ(Bands().size(), 10u);
}

TEST_P(ElevationMap, FacesWhoseLevelsCannotBeFormedAreRefused) {
  const struct {
    const char* what;
    Pt a, b, c;
  } cases[] = {
      // 2e14 + 0.01 is 2e14 again: the levels would never reach the top
      {"interval lost against the heights", {0, 0, 2e14}, {10, 0, 2e14}, {0, 10, 2e14 + 1000}},
      {"more than a million levels", {0, 0, 0}, {10, 0, 0}, {0, 10, 10000.01}},
      {"centimetres beyond the range of a double", {0, 0, 1e307}, {10, 0, 1e307}, {0, 10, 2e307}},
  };
  const Pt good[3] = {{0, 0, 1}, {10, 0, 1.2}, {0, 10, 1.5}};
  Face(good[0], good[1], good[2]);
  Run(L"(elevation_map 0.01 \"S\" \"\")");
  const size_t goodBands = Bands().size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    Face(c.a, c.b, c.c);
    Face(good[0], good[1], good[2]); // the call goes on with the next face
    const Deadline deadline(60, c.what);
    EXPECT_EQ(Run(L"(elevation_map 0.01 \"S\" \"\")"),
              L"\nSelected surface: S \nError: face heights out of range in function draw_colorlevels"
              L"\nTotal coloured 3DFACE's: 2");
    EXPECT_EQ(Bands().size(), goodBands);
  }
}

TEST_P(ElevationMap, LevelsEndWhereAddingTheIntervalNoLongerMovesThem) {
  // Doubles lie 2^-5 apart above 2^47, and the interval 2^-6 is half of that: added to
  // a level whose last bit is 1 it rounds up to the next double, added to the next it
  // rounds back. The face's first level is its bottom L; its top lies above both levels.
  const double interval = std::ldexp(1.0, -6), L = std::ldexp(1.0, 47) + std::ldexp(1.0, -5);
  const double second = L + interval, H = L + 2 * std::ldexp(1.0, -5);
  ASSERT_GT(second, L);
  ASSERT_EQ(second + interval, second);
  ASSERT_GT(H + interval, H);
  Face({0, 0, L}, {10, 0, L}, {0, 10, H});
  const Deadline deadline(60, "elevation_map at a level the interval cannot move");
  EXPECT_EQ(Run(L"(elevation_map 0.015625 \"S\" \"\")"), L"\nSelected surface: S \nTotal coloured 3DFACE's: 1");
  // The cut at L, the three pieces of the band that holds the middle corner, the top.
  const std::vector<Band> bands = Bands();
  ASSERT_EQ(bands.size(), 5u);
  EXPECT_EQ(bands.back().layer, MAIN_BandLayerName(second));
  double area = 0;
  for (const Band& b : bands) area += Area(b);
  EXPECT_NEAR(area, 50.0, 1e-9);
}

// Five million bands are made, one more is refused before the first is made: faces
// from 0 to n x 2^-6 give n + 1 bands each at the interval 2^-6.
TEST_P(ElevationMap, MoreThanFiveMillionBandsAreRefused) {
  const double interval = std::ldexp(1.0, -6);
  for (const double last : {999999.0, 1000000.0}) {
    Restart();
    for (int i = 0; i < 5; ++i) {
      const double x = 20.0 * i;
      Face({x, 0, 0}, {x + 10, 0, 0}, {x, 10, (i < 4 ? 999999.0 : last) * interval});
    }
    breakAtPoll(6); // polls 1 to 5 count the faces' bands, 6 comes before the first is made
    std::wstring printed;
    EXPECT_EQ(call(L"(elevation_map 0.015625 \"S\" \"\")", &printed), L"nil");
    breakAtPoll(0);
    EXPECT_EQ(printed, last == 999999.0 ? L"\nSelected surface: S \nUser break\n"
                                        : L"\nSelected surface: S \nError: the interval gives more than 5000000 bands.")
        << last;
    EXPECT_EQ(lastCall().kind, ResultKind::Nil);
    EXPECT_TRUE(Bands().empty());
  }
}

TEST_P(ElevationMap, AUserBreakEndsTheCallAndKeepsTheBandsWritten) {
  // Two faces of five bands each: polls 1 and 2 count them, 3 and 4 cut them, 5 to 14 write.
  for (int i = 0; i < 2; ++i) Face({20.0 * i, 0, 12.3}, {20.0 * i + 10, 0, 12.6}, {20.0 * i, 10, 13.2});
  for (const auto& [poll, written] : {std::pair{1, 0u}, std::pair{3, 0u}, std::pair{5 + 3, 3u}}) {
    breakAtPoll(poll);
    std::wstring printed;
    EXPECT_EQ(call(L"(elevation_map 0.5 \"S\" \"\")", &printed), L"nil");
    breakAtPoll(0);
    EXPECT_EQ(printed, L"\nSelected surface: S \nUser break\n") << poll;
    EXPECT_EQ(lastCall().kind, ResultKind::Nil);
    const std::vector<Band> bands = Bands();
    EXPECT_EQ(bands.size(), written) << poll;
  }
}

TEST_P(ElevationMap, DutchTexts) {
  SetLanguage("DU");
  Face({0, 0, 1}, {10, 0, 2}, {0, 10, 3});
  EXPECT_EQ(Run(L"(elevation_map 1.0 \"S\" \"\")"), L"\nGeselecteerde DTM: S \nTotaal aantal ingekleurde 3DFACE's: 1");
  EXPECT_EQ(Run(L"(elevation_map 1.0 \"\" \"\")"), L"\nFunctie afgesloten.");
  SetLanguage("EN");
}

// The routines of one face, called here directly.
TEST(ElevationBands, EdgePointAtLevelAndLayerNames) {
  const double a[3] = {0, 0, 1}, b[3] = {10, 20, 3};
  double p[3] = {9, 9, 9};
  EXPECT_EQ(MAIN_EdgePointAtLevel(a, b, 1, 3, 0.5, p), 0);
  EXPECT_EQ(MAIN_EdgePointAtLevel(a, b, 1, 3, 3.5, p), 0);
  EXPECT_EQ(MAIN_EdgePointAtLevel(a, b, 1, 3, 1, p), 1);
  EXPECT_EQ(Pt(std::to_array(p)), (Pt{0, 0, 1}));
  EXPECT_EQ(MAIN_EdgePointAtLevel(a, b, 1, 3, 3, p), 1);
  EXPECT_EQ(Pt(std::to_array(p)), (Pt{10, 20, 3}));
  EXPECT_EQ(MAIN_EdgePointAtLevel(a, b, 1, 3, 2.5, p), 1);
  EXPECT_TRUE(Near(Pt(std::to_array(p)), Pt{7.5, 15, 2.5}));

  const struct {
    double level;
    const wchar_t* name;
  } names[] = {{12.5, L"ELEV_1250"},   {-1, L"ELEV_-100"},        {0, L"ELEV_0"},
               {-0.000001, L"ELEV_0"}, {0.58 + 0.29, L"ELEV_87"}, {-0.5, L"ELEV_-50"}};
  for (const auto& n : names) EXPECT_EQ(MAIN_BandLayerName(n.level), n.name) << n.level;
}

// The band list of this process, seen by calling the handlers here directly: a
// face's bands are appended to it, and every exit of elevation_map leaves it empty.
TEST(ElevationBands, BandListIsEmptyAfterEveryCall) {
  resetSession(true);
  SetLanguage("EN");
  acdbRegApp(L"TIMBRIX_DTM");
  const Pt a{0, 0, 12.3}, b{10, 0, 12.6}, c{0, 10, 13.2};
  for (int i = 0; i < 2; ++i) {
    resbuf* list = acutBuildList(RTDXF0, L"3DFACE", 10, a.data(), 11, b.data(), 12, c.data(), 13, c.data(), -3, 1001,
                                 L"TIMBRIX_DTM", 1000, L"S", 0);
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
  }
  ads_name face;
  ASSERT_EQ(acdbEntLast(face), RTNORM);
  ASSERT_EQ(draw_colorlevels(face, 0.5, L"S"), 1);
  ASSERT_EQ(MAIN_BandList.size(), 5u);
  EXPECT_EQ(MAIN_BandList[1].layer, L"ELEV_1300");
  EXPECT_EQ(draw_colorlevels(face, 100.0, L"S"), 0);
  EXPECT_EQ(MAIN_BandList.size(), 5u) << "nothing appended after a failure";

  // The bands of one surface share one copy of its name, however long it is; a
  // band of another surface has its own.
  const std::wstring longName(255, L'N');
  MAIN_BandList.clear();
  ASSERT_EQ(draw_colorlevels(face, 0.5, longName.c_str()), 1);
  ASSERT_EQ(draw_colorlevels(face, 0.5, longName.c_str()), 1);
  ASSERT_EQ(draw_colorlevels(face, 0.5, L"S"), 1);
  ASSERT_EQ(MAIN_BandList.size(), 15u);
  for (size_t k = 0; k < 15; ++k) {
    const ELEV_BAND& first = MAIN_BandList[k < 10 ? 0 : 10];
    EXPECT_EQ(*MAIN_BandList[k].surface, k < 10 ? longName : std::wstring(L"S")) << k;
    EXPECT_EQ(MAIN_BandList[k].surface.get(), first.surface.get()) << k;
  }
  EXPECT_NE(MAIN_BandList[0].surface.get(), MAIN_BandList[10].surface.get());
  MAIN_BandList.clear();

  const struct {
    const char* what;
    std::function<void()> arm;
  } cases[] = {
      {"normal", [] {}},
      {"a face cannot be named", [] { failSSNameAt(1); }},
      {"a face cannot be read", [&] { failEntGetFor(face); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    MAIN_BandList.resize(3); // left over from elsewhere: dropped
    k.arm();
    resbuf* args = acutBuildList(RTREAL, 0.5, RTSTR, L"S", RTSTR, L"", 0);
    EXPECT_EQ(elevation_map(args), 0);
    acutRelRb(args);
    clearSelectionFaults();
    clearDatabaseFaults();
    EXPECT_TRUE(MAIN_BandList.empty());
  }
  resetSession(true);
}
