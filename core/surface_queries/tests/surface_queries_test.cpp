// uiterste_facetten and get_surface_limits through simhost with the real
// plug-in: extents, scripted picks, texts per prompt language, failures and leaks.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>
#include "simhost/drawing.h"
#include "simhost/interaction.h"
#include "simhost/registry.h"
#include "simhost/selection.h"
#include "surface_queries/surface_queries.h"
#include "testing/foreign_entities.h"
#include "testing/main_plugin.h"

using namespace simhost;

namespace {

using Pt = std::array<double, 3>;

// Writes a registry script with one `language` value into the simulated registry; the plug-in's
// prompts and messages follow it (EN gives English texts, DU Dutch). An ASSERT here only leaves
// this helper, not the calling test.
void SetLanguage(const char* value) {
  std::wstring error;
  ASSERT_TRUE(seedRegistry(std::string("Windows Registry Editor Version 5.00\r\n\r\n"
                                       "[HKEY_LOCAL_MACHINE\\Software\\Sarvik bvba\\Sarvik]\r\n\"language\"=\"") +
                               value + "\"\r\n",
                           &error))
      << narrow(error);
}

// A 3DFACE (with TIMBRIX_DTM `surface` unless empty); answers its entity id.
int64_t Face(const Pt& a, const Pt& b, const Pt& c, const Pt& d, const std::wstring& surface) {
  // Group -3 opens the xdata: 1001 names the application and 1000 carries the surface name. The
  // host takes such a face only once TIMBRIX_DTM is registered, as SetUp does.
  resbuf* list = surface.empty()
                     ? acutBuildList(RTDXF0, L"3DFACE", 10, a.data(), 11, b.data(), 12, c.data(), 13, d.data(), 0)
                     : acutBuildList(RTDXF0, L"3DFACE", 10, a.data(), 11, b.data(), 12, c.data(), 13, d.data(), -3,
                                     1001, L"TIMBRIX_DTM", 1000, surface.c_str(), 0);
  EXPECT_EQ(acdbEntMake(list), RTNORM);
  acutRelRb(list);
  ads_name e;
  // acdbEntLast gives the entity just made; its first word is the id that makeEntityName turns
  // back into a name for picks.
  acdbEntLast(e);
  return e[0];
}

int64_t Line(const Pt& a, const Pt& b) {
  resbuf* list = acutBuildList(RTDXF0, L"LINE", 10, a.data(), 11, b.data(), 0);
  EXPECT_EQ(acdbEntMake(list), RTNORM);
  acutRelRb(list);
  ads_name e;
  acdbEntLast(e);
  return e[0];
}

void Pick(int64_t id) {
  ads_name e;
  makeEntityName(id, e);
  // Every pick uses the same point. Answers queue up and are used one per prompt, in the order
  // they were given.
  const double at[3] = {1, 1, 0};
  answerPick(e, at);
}

} // namespace

class SurfaceQueries : public MainPlugin {
protected:
  void SetUp() override {
    MainPlugin::SetUp();
    SetLanguage("EN");
    // Must come before any face with TIMBRIX_DTM xdata is made.
    acdbRegApp(L"TIMBRIX_DTM");
  }
};
// Runs every test of the suite once per host form, Arx and Brx.
MAIN_PLUGIN_FORMS(SurfaceQueries);

TEST_P(SurfaceQueries, UitersteFacettenGivesThePlanBoxOfCorners10To12) {
  Face({1, 2, 50}, {4, 3, -7}, {2, 8, 0}, {-100, -100, 0}, L"S"); // the fourth corner does not count
  Face({3, 1.5, 0}, {5, 2, 0}, {4, 4, 0}, {4, 4, 0}, L"");
  // Only corners 10 to 12 count. x runs 1, 4, 2, 3, 5, 4 and y runs 2, 3, 8, 1.5, 2, 4, which
  // gives (1.0 5.0 1.5 8.0); the -100 of corner 13 would have lowered both minimums.
  EXPECT_EQ(call(L"(uiterste_facetten (ssget \"X\"))"), L"(1.0 5.0 1.5 8.0)");
  // Entities of other types are left out, and the line says how many.
  Line({-2, 3, 0}, {2, 9.5, 0});
  // ssget "X" now holds the 2 faces, the LINE and the six top-level foreign entities: 9 in all, 7
  // of them not a 3DFACE.
  ASSERT_EQ(foreign_entities::Make(-50, -50, 50, 50), L"T");
  const std::wstring others = foreign_entities::Snapshot();
  std::wstring printed;
  EXPECT_EQ(call(L"(uiterste_facetten (ssget \"X\"))", &printed), L"(1.0 5.0 1.5 8.0)");
  EXPECT_EQ(printed, L"\nWeggelaten: 7 van 9 entiteiten van de selectie (geen 3DFACE).");
  // The entities left out were neither erased nor changed.
  EXPECT_EQ(foreign_entities::Snapshot(), others);
  // Only the two LINEs (ours and the foreign one) are selected, so no face is left and the answer
  // is nil.
  EXPECT_EQ(call(L"(uiterste_facetten (ssget \"X\" '((0 . \"LINE\"))))", &printed), L"nil");
  EXPECT_EQ(printed, L"\nWeggelaten: 2 van 2 entiteiten van de selectie (geen 3DFACE).");

  // An empty set prints nothing and answers nil.
  const LispCase failures[] = {
      {L"(uiterste_facetten)", L"\nGeen argumenten toegekend !"},
      {L"(uiterste_facetten 5)", L"\nFOUT : MAIN.ARX : argument : selectieset !"},
      {L"(uiterste_facetten (entlast))", L"\nFOUT : MAIN.ARX : argument : selectieset !"},
      {L"(uiterste_facetten (ssadd))", L""}, // no entity: nothing to start from
  };
  // callNil also checks that no host resource was left behind.
  for (const LispCase& c : failures) EXPECT_EQ(callNil(c.source), c.expected) << narrow(c.source);
}

TEST_P(SurfaceQueries, UitersteFacettenFailures) {
  Face({1, 2, 0}, {4, 3, 0}, {2, 8, 0}, {2, 8, 0}, L"S");
  // Two faces, so a fault armed on index 1 or on the second entity strikes after one face has
  // already been read.
  const int64_t second = Face({1, 2, 0}, {4, 3, 0}, {2, 8, 0}, {2, 8, 0}, L"S");
  eval(L"(setq ss (ssget \"X\"))");
  const struct {
    const char* what;
    std::function<void()> arm;
    const wchar_t* printed;
  } cases[] = {
      {"set name", [] { failSSNameAt(1); }, L"\nFout opgetreden bij acedSSName"},
      {"data list",
       [&] {
         ads_name e;
         makeEntityName(second, e);
         failEntGetFor(e);
       },
       L"\nFout opgetreden bij acdbEntGet"},
      {"user break", [] { breakAtPoll(1); }, L"\nUser break"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.arm();
    EXPECT_EQ(callNil(L"(uiterste_facetten ss)"), c.printed);
    // Every fault and the break are cleared after each case, so that the next case meets only its
    // own fault.
    clearSelectionFaults();
    clearDatabaseFaults();
    breakAtPoll(0);
  }
  // With all faults cleared, the same set still gives x 1..4 and y 2..8.
  EXPECT_EQ(call(L"(uiterste_facetten ss)"), L"(1.0 4.0 2.0 8.0)");
}

TEST_P(SurfaceQueries, GetSurfaceLimitsOfThePickedSurfaceWithAllSurfaceFaces) {
  const int64_t a = Face({0, 0, 10}, {10, 0, 11}, {0, 10, 14.5}, {0, 10, 14.5}, L"A"); // corner 12 the highest
  Face({10, 0, 11}, {10, 12, 9.5}, {0, 10, 12}, {0, 10, 12}, L"A");
  Face({100, 100, 50}, {110, 100, 60}, {100, 110, 1}, {100, 110, 1}, L"a"); // another surface: the name has case
  Face({-50, -50, 0}, {-40, -50, 0}, {-50, -40, 0}, {-50, -40, 0}, L"");    // no TIMBRIX_DTM: not in the set
  Pick(a);
  std::wstring printed;
  // rfind at position 0 tests only the start, because the printed set carries a changing id.
  EXPECT_EQ(call(L"(setq r (get_surface_limits 1 2))", &printed).rfind(L"(\"A\" <Selection set: ", 0), 0u);
  EXPECT_EQ(printed, L"\nSelected surface: A ");
  // Over the two faces of A, x runs 0..10, y runs 0..12 and z runs 9.5..14.5 (9.5 from the second
  // face, 14.5 from corner 12 of the first). The face of surface "a" at x 100 does not widen the
  // limits.
  EXPECT_EQ(eval(L"(cdr (cdr r))"), L"(0.0 10.0 0.0 12.0 9.5 14.5)");
  EXPECT_EQ(eval(L"(sslength (cadr r))"), L"3");
}

TEST_P(SurfaceQueries, PicksUntilAFaceOfANamedSurface) {
  const int64_t face = Face({0, 0, 1}, {10, 0, 2}, {0, 10, 3}, {0, 10, 3}, L"S");
  const int64_t bare = Face({20, 0, 1}, {30, 0, 2}, {20, 10, 3}, {20, 10, 3}, L"");
  const int64_t line = Line({0, 0, 0}, {5, 5, 0});
  const std::wstring notAFace = L"\nSelect a 3DFACE from the surface please.\n";
  const std::wstring canceled = L"\nFunction canceled.";
  const struct {
    const char* what;
    // Each answer fills one prompt in turn. A face of no surface ends the call with no new prompt.
    std::vector<int64_t> answers; // entity ids; 0 nothing picked, -1 Enter, -2 Esc
    std::wstring printed;
    bool found;
  } cases[] = {
      {"a face at once", {face}, L"\nSelected surface: S ", true},
      {"a line first", {line, face}, notAFace + L"\nSelected surface: S ", true},
      {"nothing, then Enter",
       {0, -1, face},
       L"\nWrong user input\n" + notAFace + L"\nWrong user input\n" + notAFace + L"\nSelected surface: S ",
       true},
      {"Esc", {-2}, L"\nUser break\n" + canceled, false},
      {"a line, then Esc", {line, -2}, notAFace + L"\nUser break\n" + canceled, false},
      {"a face of no surface", {bare}, L"\nThe selected 3DFACE does not belong to a named surface." + canceled, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Answers left over from an earlier case would otherwise be used by this call.
    clearAnswers();
    for (int64_t id : c.answers) {
      if (id > 0) Pick(id);
      if (id == 0) answerNothing();
      if (id == -1) answerNone();
      if (id == -2) answerCancel();
    }
    // Events are marked before the call so that only this call's prompts are counted.
    const size_t mark = eventCount();
    std::wstring printed;
    const std::wstring value = call(L"(get_surface_limits)", &printed);
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(value == L"nil", !c.found) << narrow(value);
    size_t prompts = 0;
    for (const Event& e : events(mark))
      if (e.kind == EventKind::Prompt) {
        EXPECT_EQ(e.text, L"\nSelect surface to colour: ");
        ++prompts;
      }
    // One prompt for each queued answer and none left over: every answer was used by exactly one
    // prompt.
    EXPECT_EQ(prompts, c.answers.size());
    EXPECT_EQ(pendingAnswers(), 0u);
  }
  // A break before the first pick.
  breakAtPoll(1);
  // The break strikes at the first poll, before any pick is asked for.
  EXPECT_EQ(callNil(L"(get_surface_limits)"), L"\nUser break\n" + canceled);
  breakAtPoll(0);
}

// call() checks a zero resource delta, so the set the plug-in builds must be released on each
// failure path as well.
TEST_P(SurfaceQueries, GetSurfaceLimitsFailuresReleaseTheSelection) {
  const int64_t face = Face({0, 0, 1}, {10, 0, 2}, {0, 10, 3}, {0, 10, 3}, L"S");
  const int64_t second = Face({10, 0, 2}, {10, 10, 1}, {0, 10, 3}, {0, 10, 3}, L"S");
  const struct {
    const char* what;
    std::function<void()> arm;
    std::wstring message;
  } cases[] = {
      {"the selection fails", [] { failNextSSGet(RTERROR); }, L""},
      {"a face cannot be named", [] { failSSNameAt(1); }, L"\nFout opgetreden bij ads_ssname\n"},
      {"a face cannot be read",
       [&] {
         ads_name e;
         makeEntityName(second, e);
         failEntGetFor(e);
       },
       L"\nFout opgetreden bij ads_entget"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each call uses its pick, so one is queued on every round.
    Pick(face);
    c.arm();
    EXPECT_EQ(callNil(L"(get_surface_limits)"), L"\nSelected surface: S " + c.message);
    clearSelectionFaults();
    clearDatabaseFaults();
  }
  Pick(face);
  // Both S faces together give x 0..10, y 0..10 and z 1..3.
  EXPECT_EQ(call(L"(cdr (cdr (get_surface_limits)))"), L"(0.0 10.0 0.0 10.0 1.0 3.0)");
}

TEST_P(SurfaceQueries, DutchTexts) {
  SetLanguage("DU");
  const int64_t face = Face({0, 0, 1}, {10, 0, 2}, {0, 10, 3}, {0, 10, 3}, L"S");
  const int64_t bare = Face({20, 0, 1}, {30, 0, 2}, {20, 10, 3}, {20, 10, 3}, L"");
  const int64_t line = Line({0, 0, 0}, {5, 5, 0});
  // The LINE is refused with the Dutch text and the face that follows is accepted.
  Pick(line);
  Pick(face);
  EXPECT_EQ(eval(L"(car (get_surface_limits))"), L"\"S\"");
  // eval does not capture the printed text, so it is read from the record of the last call.
  EXPECT_EQ(lastCall().printed, L"\nSelecteer een 3DFACE van het DTM aub.\n\nGeselecteerde DTM: S ");
  Pick(bare);
  EXPECT_EQ(callNil(L"(get_surface_limits)"),
            L"\nDe geselecteerde 3DFACE behoort niet tot een DTM.\nFunction canceled.");
  bool dutchPrompt = false;
  // Scans every event of the session for the Dutch prompt.
  for (const Event& e : events())
    dutchPrompt |= e.kind == EventKind::Prompt && e.text == L"\nSelecteer te kleuren DTM: ";
  EXPECT_TRUE(dutchPrompt);
  SetLanguage("EN");
}

// The extents of one face, called here directly.
TEST(SurfaceExtents, FaceExtentsReadsCorners10To12) {
  // No plug-in is loaded here: MAIN_FaceExtents is called directly on a fresh drawing.
  resetSession(true);
  const int64_t id = Face({1, 5, 3}, {-2, 7, 9}, {4, 6, -1}, {100, 100, 100}, L"");
  ads_name face;
  makeEntityName(id, face);
  // Seeding every field with 7 shows that success overwrites all six and that failure leaves them
  // alone.
  SURFACE_EXTENTS e = {7, 7, 7, 7, 7, 7};
  ASSERT_EQ(MAIN_FaceExtents(&e, face), 1);
  // x (1, -2, 4) gives -2..4, y (5, 7, 6) gives 5..7 and z (3, 9, -1) gives -1..9; corner 13 at
  // 100 is ignored.
  EXPECT_EQ(std::vector<double>({e.xmin, e.xmax, e.ymin, e.ymax, e.zmin, e.zmax}),
            std::vector<double>({-2, 4, 5, 7, -1, 9}));
  failEntGetFor(face);
  SURFACE_EXTENTS kept = {7, 7, 7, 7, 7, 7};
  // A failed read answers 0 and writes nothing.
  EXPECT_EQ(MAIN_FaceExtents(&kept, face), 0);
  EXPECT_EQ(kept.xmin, 7);
  // The fault and the drawing are cleared so that later tests do not inherit them.
  clearDatabaseFaults();
  resetSession(true);
}
