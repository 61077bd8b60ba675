// What the host sees when memory runs out inside a LISP function: for one or more
// functions of every family, the call is repeated with the n-th allocation
// failing (and every one after it), n = 1, 2, ... until the call runs through:
// the plug-in's own allocations, and the host's allocation calls, which either
// answer null or throw from inside the host (an exception of another module,
// with a C++ runtime of its own under Windows). Every such call must end with
// the line naming the function and nil, let no exception out, leave no result
// buffer, string, selection set or half-made entity behind, and leave the
// drawing's entities exactly as they were before the call (every entity, its
// handle and its data): whatever the call made, erased or changed is taken back. The run that goes through writes what
// a call without any shortage writes. The sanitizer build's leak check covers
// the plug-in's own lists.
#include <string>
#include <stdexcept>
#include <new>
#include "entry/barrier.h"
#include "simhost/classes/scripting.h"
#include "simhost/drawing.h"
#include "simhost/dxf.h"
#include "simhost/interaction.h"
#include "testing/failing_allocator.h"
#include "testing/main_plugin.h"
#include "testing/saved_entities.h"
#include "testing/survey_drawing.h"

namespace {

// Two faces of the named surface S, a survey point with its elevation label,
// points for a new surface, a small map network on layer NET, a 3D polyline and
// the block of projected points.
const std::wstring kDrawing =
    LR"((progn
  (regapp "TIMBRIX_DTM") (regapp "SARVIK_NR") (regapp "SARVIK_STN") (regapp "SARVIK_ELEV") (regapp "SARVIK_FEAT")
  (regapp "SARVIK_POINTHANDLE") (regapp "SARVIK_LABEL") (regapp "SARVIK_PUNTEN")
)" + std::wstring(kSurfaceS) +
    LR"(
  (entmake '((0 . "POINT") (8 . "PUNTEN") (10 4.0 3.0 7.5)
             (-3 ("SARVIK_NR" (1000 . "101")) ("SARVIK_STN" (1000 . "ST1")) ("SARVIK_ELEV" (1000 . "12.3"))
                 ("SARVIK_FEAT" (1000 . "BOOM")))))
  (setq pt (entlast))
  (entmake (list '(0 . "TEXT") '(8 . "0") '(10 4.0 3.0 0.0) '(40 . 1.0) '(1 . "12.3")
                 (list -3 (list "SARVIK_POINTHANDLE" (cons 1000 (cdr (assoc 5 (entget pt)))))
                          '("SARVIK_LABEL" (1000 . "SARVIK_ELEV")))))
)" + kSurveyPoints +
    LR"(
  (entmake '((0 . "LWPOLYLINE") (8 . "NET") (90 . 3) (70 . 0) (10 0.0 0.0) (10 5.0 0.0) (10 5.0 4.0)))
  (entmake '((0 . "LWPOLYLINE") (8 . "NET") (90 . 3) (70 . 0) (10 5.0 4.0) (10 0.0 4.0) (10 0.0 0.2)))
  (entmake '((0 . "LWPOLYLINE") (8 . "NET") (90 . 2) (70 . 0) (10 2.5 -1.0) (10 2.5 5.0)))
  (entmake '((0 . "POLYLINE") (8 . "0") (66 . 1) (70 . 8)))
  (entmake '((0 . "VERTEX") (8 . "0") (10 0.0 0.0 0.0) (70 . 32)))
  (entmake '((0 . "VERTEX") (8 . "0") (10 5.0 0.0 1.0) (70 . 32)))
  (entmake '((0 . "VERTEX") (8 . "0") (10 5.0 5.0 2.0) (70 . 32)))
  (entmake '((0 . "SEQEND") (8 . "0")))
  (setq pline (ssname (ssget "X" '((0 . "POLYLINE"))) 0))
)" + kProjectedPointBlock +
    LR"(
  (regapp "TIMBRIX_DWARSPROFIEL") (regapp "TIMBRIX_DP")
  (entmake '((0 . "BLOCK") (2 . "DW_POINT") (10 0.0 0.0 0.0) (70 . 2)))
  (entmake '((0 . "ATTDEF") (10 0.0 0.0 0.0) (40 . 0.5) (1 . "") (3 . "NAAM") (2 . "NAAM") (70 . 0)))
  (entmake '((0 . "ATTDEF") (10 0.0 -1.0 0.0) (40 . 0.5) (1 . "") (3 . "NR") (2 . "NR") (70 . 0)))
  (entmake '((0 . "ENDBLK")))
  (entmake '((0 . "INSERT") (2 . "DW_POINT") (66 . 1) (10 1.0 0.0 0.0)))
  (entmake '((0 . "ATTRIB") (10 1.0 0.0 0.0) (40 . 0.5) (1 . "P") (2 . "NAAM") (70 . 0)))
  (entmake '((0 . "ATTRIB") (10 1.0 -1.0 0.0) (40 . 0.5) (1 . "7") (2 . "NR") (70 . 0)))
  (entmake '((0 . "SEQEND")))
  (entmake '((0 . "INSERT") (2 . "DW_POINT") (66 . 1) (10 2.0 0.0 0.0)))
  (entmake '((0 . "ATTRIB") (10 2.0 0.0 0.0) (40 . 0.5) (1 . "P") (2 . "NAAM") (70 . 0)))
  (entmake '((0 . "ATTRIB") (10 2.0 -1.0 0.0) (40 . 0.5) (1 . "8") (2 . "NR") (70 . 0)))
  (entmake '((0 . "SEQEND")))
  (entmake '((0 . "LINE") (10 0.0 20.0 0.0) (11 1.0 20.0 0.0) (-3 ("TIMBRIX_DWARSPROFIEL" (1000 . "P") (1070 . 7)))))
  (entmake '((0 . "TEXT") (7 . "Standard") (10 0.0 25.0 0.0) (40 . 1.0) (1 . "8")
             (-3 ("TIMBRIX_DP" (1000 . "P") (1070 . 8)))))
  (reg_dtm)
  T))";

// The entities of the current drawing of a type on a layer.
size_t count(const wchar_t* type, const wchar_t* layer) {
  size_t n = 0;
  for (const auto& e : simhost::entities(simhost::activeDatabase())) n += e.type == type && e.layer == layer;
  return n;
}

// The new faces replaced the old ones, or nothing changed.
bool clippedOrNot() {
  return count(L"3DFACE", L"CLIP") > 0 ? count(L"3DFACE", L"S") == 0 : count(L"3DFACE", L"S") == 2;
}

// Every contour carries its xdata.
bool contoursWithXData() {
  for (const auto& e : simhost::entities(simhost::activeDatabase())) {
    if (e.type != L"LWPOLYLINE" || e.layer != L"0") continue;
    ads_name name;
    simhost::makeEntityName(e.name, name);
    resbuf* xdata = simhost::entityXData(name, L"SARVIK_CONTOURS");
    if (!xdata) return false;
    acutRelRb(xdata);
  }
  return true;
}

struct FailureCase {
  const wchar_t* function; // the name the line gives
  const wchar_t* call;
  // Whether the drawing is whole after a call that ran out of memory (null: nothing to check).
  bool (*whole)() = nullptr;
  // Whether a call without shortage adds, erases or changes entities.
  bool writes = false;
  // LISP run after the drawing is built and before the call (null: none).
  const wchar_t* setup = nullptr;
};

const FailureCase kCases[] = {
    // tin: the refinement stage, then the new faces replace the old ones as a whole.
    {L"volume_facetten", L"(volume_facetten 0 faces '((2.0 1.0 10.0) (8.0 6.0 10.0)) nil)"},
    {L"clip_facetten",
     L"(clip_facetten 0 \"CLIP\" faces '((2.0 1.0 10.0) (8.0 6.0 10.0)) '((1.0 0.5 0.0) (9.0 0.5 0.0) (9.0 9.5 0.0) "
     L"(1.0 9.5 0.0)))",
     clippedOrNot, true},
    // contours: a contour is written with its xdata or not at all.
    {L"hoogtelijnen", L"(hoogtelijnen \"S\" \"\" faces 0.5 0)", contoursWithXData, true},
    // gridvol
    {L"dtm_square", L"(dtm_square faces 1.0 '((0.0 0.0 0.0) (10.0 10.0 0.0)))"},
    {L"vol_vlak_model",
     L"(vol_vlak_model 0 faces 1 1.0 2.0 nil '((0.0 0.0 0.0) (10.0 0.0 0.0) (10.0 10.0 0.0) (0.0 10.0 0.0)))", nullptr,
     true},
    // points
    {L"m_punt", L"(m_punt \"PUNTEN\" \"x\" 3 '(1.0 2.0 3.0) \"BOOM\" \"3.0000\" \"ST1\" \"102\")", nullptr, true},
    // profiles
    {L"projecteer_punten", L"(projecteer_punten pts 0.0 0 \"LP1\" 1 '((0.0 0.0 0.0) 100.0 (10.0 0.0 0.0) 110.0))",
     nullptr, true},
    // elevation changes
    {L"ChElevPoint", L"(ChElevPoint pt 0.5)", nullptr, true},
    // vector and surface
    {L"intersect_vector_surface", L"(intersect_vector_surface '(2.0 5.0 10.0) 1 0.0 10.0 5.0)"},
    {L"intersect_vector_surface", L"(intersect_vector_surface '(2.0 5.0 10.0) 1 0.0 10.0 20.0)", nullptr, true},
    // side arrows
    {L"SDS_GRDRAW_pl_sides", L"(SDS_GRDRAW_pl_sides pline 3)"},
    // slices: a section is a whole 3D polyline (the pending complex entity is counted).
    {L"c:slice_surface", L"(progn (sim:answer '(1.0 5.0) '(9.0 5.0)) (c:slice_surface))", nullptr, true},
    // GRB checks
    {L"Sarvik_GRB_gap", L"(Sarvik_GRB_gap \"NET\" 0.05 0.5)"},
    {L"Sarvik_GRB_kruisend", L"(Sarvik_GRB_kruisend \"NET\")"},
    // polygon tests
    {L"PuntInPolygon", L"(PuntInPolygon '(5 5) '((0 0 0) (10 0 0) (10 10 0) (0 10 0)))"},
    // surface generation
    {L"adsfunc", L"(adsfunc 100.0 2 \"T\" pts '((1.0 1.0 1.0) (9.0 8.0 3.0)) nil)", nullptr, true},
    // registration and markers
    {L"m_punt_dtm_break", L"(m_punt_dtm_break \"BREAK\" \"x\" 1 '(10.5 20.25 3.5) \"1A2\")", nullptr, true},
    // surface queries
    {L"uiterste_facetten", L"(uiterste_facetten faces)"},
    {L"get_surface_limits", L"(progn (sim:answer (list (ssname faces 0) '(5.0 5.0))) (get_surface_limits))"},
    // breaklines into a surface
    {L"sarvik_surface", L"(sarvik_surface 100.0 2 \"S\" '(((1.0 5.0 0.0) (9.0 5.0 0.0))) nil)"},
    // Both faces split, then the faces above y = 5 trimmed away.
    {L"sarvik_surface",
     L"(sarvik_surface 100.0 2 \"S\" '(((-1.0 5.0 0.0) (11.0 5.0 0.0))) '((0.0 0.0 0.0) (10.0 0.0 0.0) (10.0 5.0 0.0) "
     L"(0.0 5.0 0.0)))",
     nullptr, true},
    // elevation bands
    {L"elevation_map", L"(elevation_map 1.0 \"S\" \"3D\")", nullptr, true},
    // The other functions that allocate.
    {L"oppervlakte_facetten", L"(oppervlakte_facetten 0 faces nil nil)"},
    {L"opp_vlak", L"(opp_vlak 0 faces)"},
    {L"opp_model", L"(opp_model 0 faces)"},
    {L"vol_model_model", L"(vol_model_model 0 faces faces 1 0.0 2.0 T '((0.0 0.0 0.0) (10.0 10.0 0.0)))", nullptr,
     true},
    {L"select_ss_dw", L"(select_ss_dw \"P\" \"7\")"},
    {L"del_ss_dw", L"(del_ss_dw \"P\" 7)"},
    {L"hernummer_dw_profiel", L"(hernummer_dw_profiel \"P\" 7 2)", nullptr, true},
    {L"ETRS89_BD72", L"(ETRS89_BD72 50.85 4.43 100.0)"},
    {L"ChElevStation", L"(ChElevStation \"ST1\" 0.5)", nullptr, true},
    {L"ChElevAbsolut", L"(ChElevAbsolut pts 3.0)", nullptr, true},
    {L"c:slice_surface_multiple", L"(progn (sim:answer '(1.0 2.0) '(1.0 8.0) 6.0 3.0) (c:slice_surface_multiple))",
     nullptr, true},
    {L"Sarvik_GRB_pseudo", L"(Sarvik_GRB_pseudo \"NET\" \"BYLAYER\" 0.01)"},
    {L"Sarvik_GRB_zelfkruisend", L"(Sarvik_GRB_zelfkruisend 0.01)"},
    {L"Sarvik_GRB_duplicate", L"(Sarvik_GRB_duplicate \"NET\")"},
    {L"sel_entiteit", L"(progn (sim:answer (list pline '(0.0 0.0))) (sel_entiteit \"POLYLINE\" \"p\"))"},
    {L"m_punt_dtm_border", L"(m_punt_dtm_border \"BORDER\" \"x\" 2 '(1.5 2.5) \"7F\")", nullptr, true},
    // A cross-profile drawing with its marker item: the ERASE command takes it.
    {L"del_ss_dw", L"(del_ss_dw \"P\" 9)", nullptr, true,
     L"(entmake '((0 . \"LINE\") (10 3.0 20.0 0.0) (11 4.0 20.0 0.0)"
     L"  (-3 (\"TIMBRIX_DWARSPROFIEL\" (1000 . \"P\") (1070 . 9) (1040 . 1.0)))))"},
    // Contours in the single-level mode, and bands as flat SOLIDs.
    {L"hoogtelijnen", L"(hoogtelijnen \"S\" \"\" faces 2.5 1)", contoursWithXData, true},
    {L"elevation_map", L"(elevation_map 0.5 \"S\" \"2D\")", nullptr, true},
};

// Where an allocation fails.
enum class Shortage {
  HostAnswersNull, // the host's allocation calls answer null
  HostThrows,      // the host's allocation calls throw std::bad_alloc
  Plugin,          // the plug-in's own allocations throw std::bad_alloc
};

class Barrier : public MainPlugin {
protected:
  void TearDown() override {
    failing_allocator::off();
    simhost::refuseAllocationsFrom(0);
    MainPlugin::TearDown();
  }

  // A fresh drawing for the case, made current; answers its id.
  int NewDrawing(const FailureCase& c) {
    const int drawing = simhost::newDrawing();
    EXPECT_EQ(eval(kDrawing), L"T");
    if (c.setup) {
      EXPECT_NE(eval(c.setup).rfind(L"; error", 0), 0u) << narrow(c.setup);
    }
    return drawing;
  }

  // The entities a call without any shortage leaves: the ENTITIES section after it.
  std::string NormalRun(const FailureCase& c) {
    const int drawing = NewDrawing(c);
    const std::string before = entitiesSection();
    std::wstring printed;
    eval(c.call, &printed);
    EXPECT_EQ(printed.find(L"not enough memory"), std::wstring::npos) << narrow(printed);
    const std::string after = entitiesSection();
    if (c.writes) {
      EXPECT_NE(after, before) << narrow(c.call) << " changes nothing in the drawing: the case shows nothing";
    } else {
      EXPECT_EQ(firstDifference(before, after), "") << narrow(c.call);
    }
    simhost::clearAnswers();
    simhost::closeDrawing(drawing);
    return after;
  }

  // Repeats the call in a fresh drawing with the n-th allocation of `shortage`
  // refused (and every later one), n = 1, 2, ..., until it runs through;
  // answers how many calls ran out. A call that ran out leaves the drawing's
  // entities as they were; the one that runs through leaves `normal`.
  long RunOutOfMemory(const FailureCase& c, Shortage shortage, const std::string& normal) {
    const bool host = shortage != Shortage::Plugin;
    const std::string name = narrow(c.call) + (shortage == Shortage::HostAnswersNull ? " (host allocations)"
                                               : shortage == Shortage::HostThrows    ? " (host allocations throwing)"
                                                                                     : " (plug-in allocations)");
    const std::wstring line = L"\nError: not enough memory for " + std::wstring(c.function) + L".\n";
    long n = 1;
    for (; n < 100000; ++n) {
      const int drawing = NewDrawing(c);
      const std::string before = entitiesSection();
      const int escaped = simhost::escapedExceptions();
      if (shortage == Shortage::HostAnswersNull) simhost::refuseAllocationsFrom(n);
      else if (shortage == Shortage::HostThrows) simhost::throwFromAllocationsFrom(n);
      else failing_allocator::failFrom(n);
      std::wstring printed;
      const std::wstring value = eval(c.call, &printed);
      failing_allocator::off();
      const bool failed = host ? simhost::refusedAllocations() > 0 : failing_allocator::failed();
      simhost::refuseAllocationsFrom(0);
      simhost::clearAnswers();
      EXPECT_EQ(simhost::escapedExceptions(), escaped) << name << " allocation " << n;
      EXPECT_EQ(simhost::lastCall().delta, simhost::Counters{})
          << name << " allocation " << n << ": " << narrow(simhost::describeDelta({}, simhost::lastCall().delta));
      if (failed) {
        EXPECT_EQ(value, L"nil") << name << " allocation " << n;
        EXPECT_NE(printed.find(line), std::wstring::npos) << name << " allocation " << n << ": " << narrow(printed);
        if (c.whole) {
          EXPECT_TRUE(c.whole()) << name << " allocation " << n;
        }
        EXPECT_EQ(firstDifference(before, entitiesSection()), "")
            << name << " allocation " << n << " left the drawing changed";
      } else {
        EXPECT_EQ(firstDifference(normal, entitiesSection()), "") << name << " ran through at allocation " << n;
      }
      simhost::closeDrawing(drawing);
      if (!failed || HasFailure()) break;
    }
    return n - 1;
  }
};
MAIN_PLUGIN_FORMS(Barrier);

TEST_P(Barrier, EveryCallThatRunsOutOfMemorySaysSoAndLeavesNothingBehind) {
  const bool plugin =
      failing_allocator::available() && failing_allocator::target(simhost::applicationSymbol(app, "acrxEntryPoint"));
  for (const FailureCase& c : kCases) {
    const std::string normal = NormalRun(c);
    if (HasFailure()) return;
    const long host = RunOutOfMemory(c, Shortage::HostAnswersNull, normal);
    if (HasFailure()) return;
    RunOutOfMemory(c, Shortage::HostThrows, normal);
    if (HasFailure()) return;
    const long own = plugin ? RunOutOfMemory(c, Shortage::Plugin, normal) : 0;
    if (HasFailure()) return;
    // Where only the host's allocations can fail, a call may make none of them.
    if (plugin) {
      EXPECT_GT(host + own, 0) << narrow(c.call) << " allocates nothing";
    }
  }
  if (!plugin)
    GTEST_SKIP() << "only the host's allocations failed (answering null and throwing): the plug-in's allocator "
                    "cannot be reached here";
}

// A host that erases and then fails as if memory ran out, before it could say
// so: the call takes back according to what the host did, so the old faces
// stand again and the new ones are gone (never neither).
TEST_P(Barrier, AnErasureTheHostMadeBeforeFailingIsTakenBack) {
  for (const wchar_t* function : {L"clip_facetten", L"sarvik_surface"}) {
    const FailureCase* c = nullptr;
    for (const FailureCase& k : kCases)
      if (!c && k.writes && std::wstring(k.function) == function) c = &k;
    ASSERT_NE(c, nullptr);
    const int drawing = NewDrawing(*c);
    const std::string before = entitiesSection();
    simhost::failAfterErasing(1);
    std::wstring printed;
    EXPECT_EQ(call(c->call, &printed), L"nil") << narrow(function);
    simhost::clearDatabaseFaults();
    EXPECT_NE(printed.find(L"\nError: not enough memory for " + std::wstring(function) + L".\n"), std::wstring::npos)
        << narrow(printed);
    EXPECT_EQ(firstDifference(before, entitiesSection()), "") << narrow(function);
    simhost::closeDrawing(drawing);
  }
}

// Memory that runs out after the first change and stays short: the change
// already made is taken back (the host puts back the record it replaced, and the
// entities the call never changed need nothing), so the drawing is as it was
// and the line is the plain one.
TEST_P(Barrier, AChangeIsTakenBackWhenMemoryStaysShort) {
  for (const wchar_t* function : {L"ChElevPoint", L"ChElevStation", L"ChElevAbsolut", L"hernummer_dw_profiel"}) {
    const FailureCase* c = nullptr;
    for (const FailureCase& k : kCases)
      if (!c && std::wstring(k.function) == function) c = &k;
    ASSERT_NE(c, nullptr);
    const int drawing = NewDrawing(*c);
    const std::string before = entitiesSection();
    simhost::runOutAfterEntMods(1);
    std::wstring printed;
    EXPECT_EQ(call(c->call, &printed), L"nil") << narrow(function);
    simhost::clearDatabaseFaults();
    EXPECT_EQ(printed.find(L"could not all be taken back"), std::wstring::npos) << narrow(printed);
    EXPECT_NE(printed.find(L"\nError: not enough memory for " + std::wstring(function) + L".\n"), std::wstring::npos)
        << narrow(printed);
    EXPECT_EQ(firstDifference(before, entitiesSection()), "") << narrow(function);
    EXPECT_EQ(simhost::lastCall().delta, simhost::Counters{}) << narrow(function);
    simhost::closeDrawing(drawing);
  }
}

// What the barrier says for each kind of exception, and that the failure step runs.
TEST(BarrierLine, TellsLackOfMemoryFromOtherFailures) {
  simhost::resetSession(true);
  const struct {
    void (*body)();
    const wchar_t* line; // empty: the body ends normally
  } cases[] = {
      {[] {}, L""},
      {[] { throw std::bad_alloc(); }, L"\nError: not enough memory for f.\n"},
      {[] { throw std::length_error("vector"); }, L"\nError: not enough memory for f.\n"},
      {[] { throw std::runtime_error("other"); }, L"\nError: unexpected failure in f.\n"},
      {[] { throw 7; }, L"\nError: unexpected failure in f.\n"},
      // A take-back that could not undo everything, answering so or throwing.
      {[] { MAIN_UndoOnThrow([] { throw std::bad_alloc(); }, [] { return false; }); },
       L"\nError: not enough memory for f; its changes could not all be taken back.\n"},
      {[] { MAIN_UndoOnThrow([] { throw std::bad_alloc(); }, [] { throw std::runtime_error("undo"); }); },
       L"\nError: not enough memory for f; its changes could not all be taken back.\n"},
      // One inside another: the outer take-back completes, the inner one did not.
      {[] {
         MAIN_UndoOnThrow([] { MAIN_UndoOnThrow([] { throw std::length_error("vector"); }, [] { return false; }); },
                          [] { return true; });
       },
       L"\nError: not enough memory for f; its changes could not all be taken back.\n"},
      {[] { MAIN_UndoOnThrow([] { throw std::bad_alloc(); }, [] { return true; }); },
       L"\nError: not enough memory for f.\n"},
      {[] { MAIN_UndoOnThrow([] { throw std::runtime_error("other"); }, [] { return false; }); },
       L"\nError: unexpected failure in f.\n"},
  };
  for (const auto& c : cases) {
    const size_t mark = simhost::eventCount();
    bool failureStep = false;
    const bool ended = MAIN_Barrier(L"f", c.body, [&] {
      failureStep = true;
      throw std::bad_alloc(); // swallowed: the barrier lets nothing out
    });
    EXPECT_EQ(simhost::printedText(mark), c.line);
    EXPECT_EQ(ended, *c.line == 0);
    EXPECT_EQ(failureStep, !ended);
  }
  simhost::resetSession(true);
}

} // namespace
