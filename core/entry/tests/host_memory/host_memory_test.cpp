// Memory that runs out anywhere in the host process during a call that writes:
// the host's own work (entity commits, the index of entity boxes, commands and
// their log, the call's frame, the LISP evaluator) as much as the plug-in's.
// For each function that writes, the call is first run through once, counting
// every allocation of the process; then it is repeated in a fresh drawing with
// the n-th of them failing, for every n. Whatever fails, nothing aborts, no
// exception leaves the plug-in, no host resource or call frame is left behind,
// the drawing's entities are either those before the call or those of the
// complete call, the boxes of the window selection still find every entity,
// and a call that changed nothing said that memory ran out. Each function is
// tried with and without a window selection made before the call (which builds
// the index of entity boxes).
//
// Linux only: under Windows every module has its own allocator, which a test
// program cannot replace.
#include <cstdio>
#include <new>
#include <string>
#include "simhost/interaction.h"
#include "simhost/selection.h"
#include "testing/failing_allocator.h"
#include "testing/main_plugin.h"
#include "testing/saved_entities.h"
#include "testing/survey_drawing.h"

namespace {

// Two faces of the surface S, six survey points (the first with its xdata) and
// the block of projected points.
const std::wstring kDrawing =
    LR"((progn
  (regapp "TIMBRIX_DTM") (regapp "SARVIK_NR") (regapp "SARVIK_STN") (regapp "SARVIK_ELEV") (regapp "SARVIK_FEAT")
  (regapp "SARVIK_PUNTEN")
)" + std::wstring(kSurfaceS) +
    LR"(
  (entmake '((0 . "POINT") (8 . "PUNTEN") (10 4.0 3.0 7.5)
             (-3 ("SARVIK_NR" (1000 . "101")) ("SARVIK_STN" (1000 . "ST1")) ("SARVIK_ELEV" (1000 . "12.3"))
                 ("SARVIK_FEAT" (1000 . "BOOM")))))
)" + kSurveyPoints +
    kProjectedPointBlock +
    LR"(
  (reg_dtm)
  T))";

// A window around everything the drawing holds or any call makes.
const wchar_t* const kWindow = L"(ssget \"C\" '(-100.0 -100.0) '(100.0 100.0))";

// The barrier's words for a call whose changes could not all be taken back.
const wchar_t* const kNotAllTakenBack = L"; its changes could not all be taken back.";

// What RunArmed answers when an exception left the host.
const wchar_t* const kEscaped = L"(an exception left the host)";

struct WritingCall {
  const wchar_t* function;
  const wchar_t* call;
  const wchar_t* setup = L""; // more of the drawing, for this call alone
  bool writes = true;         // a call that only reads leaves the drawing as it was
};

// The survey point p1 (number 101, elevation 12.3) and its elevation label.
const wchar_t* const kElevationLabel =
    LR"((progn
  (regapp "SARVIK_POINTHANDLE") (regapp "SARVIK_LABEL")
  (setq p1 (ssname (ssget "X" '((0 . "POINT"))) 0))
  (entmake (list '(0 . "TEXT") '(8 . "0") '(10 4.0 4.0 0.0) '(40 . 1.0) '(1 . "12.3")
                 (list -3 (list "SARVIK_POINTHANDLE" (cons 1000 (cdr (assoc 5 (entget p1)))))
                       '("SARVIK_LABEL" (1000 . "SARVIK_ELEV")))))
  T))";

// Cross profiles 7 and 8 of "P": their points, drawings and markers.
const wchar_t* const kCrossProfiles =
    LR"((progn
  (regapp "TIMBRIX_DWARSPROFIEL") (regapp "TIMBRIX_DP")
  (entmake '((0 . "BLOCK") (2 . "DW_POINT") (10 0.0 0.0 0.0) (70 . 2)))
  (entmake '((0 . "ATTDEF") (10 0.0 0.0 0.0) (40 . 0.5) (1 . "") (3 . "NAAM") (2 . "NAAM") (70 . 0)))
  (entmake '((0 . "ATTDEF") (10 0.0 -1.0 0.0) (40 . 0.5) (1 . "") (3 . "NR") (2 . "NR") (70 . 0)))
  (entmake '((0 . "ENDBLK")))
  (command "_INSERT" "DW_POINT" '(20.0 0.0 0.0) 1.0 1.0 0.0 "P" "7")
  (command "_INSERT" "DW_POINT" '(21.0 0.0 0.0) 1.0 1.0 0.0 "P" "8")
  (entmake '((0 . "LINE") (10 20.0 1.0 0.0) (11 21.0 1.0 0.0) (-3 ("TIMBRIX_DWARSPROFIEL" (1000 . "P") (1070 . 7)))))
  (entmake '((0 . "LINE") (10 21.0 1.0 0.0) (11 22.0 1.0 0.0) (-3 ("TIMBRIX_DWARSPROFIEL" (1000 . "P") (1070 . 8)))))
  (entmake '((0 . "TEXT") (10 20.0 5.0 0.0) (40 . 1.0) (1 . "7") (-3 ("TIMBRIX_DP" (1000 . "P") (1070 . 7)))))
  T))";

const WritingCall kClipFacetten = {
    L"clip_facetten",
    L"(clip_facetten 0 \"CLIP\" faces '((2.0 1.0 10.0) (8.0 6.0 10.0)) '((1.0 0.5 0.0) (9.0 0.5 0.0) "
    L"(9.0 9.5 0.0) (1.0 9.5 0.0)))"};
const WritingCall kProjecteerPunten = {
    L"projecteer_punten", L"(projecteer_punten pts 0.0 0 \"LP1\" 1 '((0.0 0.0 0.0) 100.0 (10.0 0.0 0.0) 110.0))"};
const WritingCall kSliceSurfaceMultiple = {
    L"c:slice_surface_multiple", L"(progn (sim:answer '(1.0 2.0) '(1.0 8.0) 6.0 3.0) (c:slice_surface_multiple))"};
const WritingCall kSarvikSurface = {L"sarvik_surface",
                                    L"(sarvik_surface 100.0 2 \"S\" '(((-1.0 5.0 0.0) (11.0 5.0 0.0))) '((0.0 0.0 0.0) "
                                    L"(10.0 0.0 0.0) (10.0 5.0 0.0) (0.0 5.0 0.0)))"};
const WritingCall kHoogtelijnen = {L"hoogtelijnen", L"(hoogtelijnen \"S\" \"\" faces 0.5 0)"};
const WritingCall kElevationMap = {L"elevation_map", L"(elevation_map 1.0 \"S\" \"3D\")"};
const WritingCall kVolVlakModel = {
    L"vol_vlak_model",
    L"(vol_vlak_model 0 faces 1 1.0 2.0 nil '((0.0 0.0 0.0) (10.0 0.0 0.0) (10.0 10.0 0.0) (0.0 10.0 0.0)))"};
const WritingCall kAdsfunc = {L"adsfunc", L"(adsfunc 100.0 2 \"T\" pts '((1.0 1.0 1.0) (9.0 8.0 3.0)) nil)"};
const WritingCall kChElevPoint = {L"ChElevPoint", L"(ChElevPoint p1 0.5)", kElevationLabel};
const WritingCall kChElevStation = {L"ChElevStation", L"(ChElevStation \"ST1\" 0.5)", kElevationLabel};
const WritingCall kChElevAbsolut = {L"ChElevAbsolut", L"(ChElevAbsolut (ssadd p1) 100.0)", kElevationLabel};
const WritingCall kHernummer = {L"hernummer_dw_profiel", L"(hernummer_dw_profiel \"P\" 7 2)", kCrossProfiles};
const WritingCall kIntersectVectorSurface = {L"intersect_vector_surface",
                                             L"(intersect_vector_surface '(2.0 5.0 20.0) 1 0.0 10.0 30.0)"};

class HostMemory : public MainPlugin {
protected:
  void SetUp() override {
    MainPlugin::SetUp();
    if (!failing_allocator::targetEverything()) GTEST_SKIP() << "the process's allocations cannot be replaced here";
  }
  void TearDown() override {
    failing_allocator::off();
    simhost::setSpatialIndex(true);
    MainPlugin::TearDown();
  }

  // A fresh current drawing with the fixture, and the window selection when asked.
  int NewDrawing(const WritingCall& c, bool window) {
    const int drawing = simhost::newDrawing();
    EXPECT_EQ(eval(kDrawing), L"T");
    if (*c.setup) {
      EXPECT_EQ(eval(c.setup), L"T");
    }
    if (window) {
      EXPECT_EQ(eval(L"(setq win " + std::wstring(kWindow) + L") T"), L"T");
    }
    return drawing;
  }

  // The entities the window selection finds through the index of boxes, and
  // by testing every entity.
  std::pair<std::wstring, std::wstring> WindowCounts() {
    const std::wstring length = L"(sslength " + std::wstring(kWindow) + L")";
    const std::wstring indexed = eval(length);
    simhost::setSpatialIndex(false);
    const std::wstring walked = eval(length);
    simhost::setSpatialIndex(true);
    return {indexed, walked};
  }

  // Evaluates `source` with the allocator armed by `arm` for the evaluation
  // alone; answers its value (kEscaped when an exception left the host) and
  // the text printed meanwhile.
  template <class Arm>
  static std::wstring RunArmed(const std::wstring& source, Arm arm, std::wstring& printed) {
    const size_t mark = simhost::eventCount();
    std::wstring value = kEscaped;
    arm();
    try {
      value = simhost::evalLisp(source);
    } catch (const std::bad_alloc&) {
      // Memory stays short: LISP cannot even make its error's text (the
      // program's loop reports it as "; error: not enough memory").
      value = L"(LISP: not enough memory)";
    } catch (...) {
      // Reported by the caller.
    }
    failing_allocator::off();
    printed = simhost::printedText(mark);
    return value;
  }

  // Runs `c` with every allocation of the process failing in turn (`lasting`:
  // that one and every later one, as when memory stays short); answers how
  // many allocation points were tried.
  long EveryAllocationFails(const WritingCall& c, bool window, bool lasting) {
    const std::string name =
        narrow(c.call) + (window ? " after a window selection" : "") + (lasting ? ", failing from there on" : "");
    // The call run through, counting (after a first run, which may set up for
    // good what later runs find).
    int drawing = NewDrawing(c, window);
    eval(c.call);
    simhost::clearAnswers();
    simhost::closeDrawing(drawing);
    drawing = NewDrawing(c, window);
    const std::string before = entitiesSection();
    const simhost::Counters counters = simhost::counters();
    std::wstring printed;
    RunArmed(c.call, failing_allocator::countOnly, printed);
    const long points = failing_allocator::counted();
    simhost::clearAnswers();
    const std::string complete = entitiesSection();
    EXPECT_EQ(printed.find(L"not enough memory"), std::wstring::npos) << name << ": " << narrow(printed);
    if (c.writes) {
      EXPECT_NE(complete, before) << name << " writes nothing: the case shows nothing";
    } else {
      EXPECT_EQ(complete, before) << name << " only reads";
    }
    EXPECT_EQ(simhost::counters(), counters) << name;
    simhost::closeDrawing(drawing);
    if (HasFailure()) return 0;

    const std::wstring memory = L"not enough memory";
    partial = 0;
    for (long n = 1; n <= points; ++n) {
      drawing = NewDrawing(c, window);
      // Saved as in the run above: the first save gives the drawing's file handles.
      EXPECT_EQ(entitiesSection(), before) << name;
      const int escaped = simhost::escapedExceptions();
      const simhost::Counters held = simhost::counters();
      const std::string at = name + ", allocation " + std::to_string(n) + " of " + std::to_string(points);
      const std::wstring value = RunArmed(
          c.call,
          [n, lasting] {
            if (lasting) failing_allocator::failFrom(n);
            else failing_allocator::failOnly(n);
          },
          printed);
      simhost::clearAnswers();
      EXPECT_NE(value, kEscaped) << at;
      const bool failed = failing_allocator::failed();
      EXPECT_EQ(simhost::escapedExceptions(), escaped) << at;
      EXPECT_EQ(acedGetFunCode(), RTERROR) << at << ": the call's frame is left behind";
      EXPECT_EQ(simhost::counters(), held) << at << ": " << narrow(simhost::describeDelta(held, simhost::counters()));
      const std::string after = entitiesSection();
      if (!failed) {
        // Fewer allocations than counted: the call must have run through.
        EXPECT_EQ(firstDifference(complete, after), "") << at << ": no allocation failed";
      } else if (printed.find(kNotAllTakenBack) != std::wstring::npos) {
        // Every take-back here can complete: the line would be a false alarm,
        // or a part of the call left behind.
        ++partial;
        ADD_FAILURE() << at << ": changes not all taken back; left: " << firstDifference(before, after);
      } else if (after == before) {
        EXPECT_TRUE(printed.find(memory) != std::wstring::npos || value.find(memory) != std::wstring::npos)
            << at << ": nothing written, and no word of memory: " << narrow(printed) << narrow(value);
      } else {
        EXPECT_EQ(firstDifference(complete, after), "") << at << ": neither the drawing before nor the complete one";
      }
      const auto [indexed, walked] = WindowCounts();
      EXPECT_EQ(indexed, walked) << at << ": the index of boxes misses entities";
      simhost::closeDrawing(drawing);
      if (!failed) return n - 1;
      if (HasFailure()) return n;
    }
    return points;
  }

  void Sweep(const WritingCall& c) {
    for (const bool window : {false, true})
      for (const bool lasting : {false, true}) {
        const long points = EveryAllocationFails(c, window, lasting);
        std::printf("%ls%s, %s (%s): %ld allocation points tried, %ld said not all taken back\n", c.function,
                    window ? " after a window selection" : "", lasting ? "failing from n on" : "failing once",
                    GetParam() == simhost::Form::Brx ? "brx" : "arx", points, partial);
        if (HasFailure()) return;
      }
  }

  long partial = 0; // failed calls that said their changes could not all be taken back
};
MAIN_PLUGIN_FORMS(HostMemory);

// One test per function, so that they run side by side.
TEST_P(HostMemory, clip_facetten) { Sweep(kClipFacetten); }
TEST_P(HostMemory, projecteer_punten) { Sweep(kProjecteerPunten); }
TEST_P(HostMemory, slice_surface_multiple) { Sweep(kSliceSurfaceMultiple); }
TEST_P(HostMemory, sarvik_surface) { Sweep(kSarvikSurface); }
TEST_P(HostMemory, hoogtelijnen) { Sweep(kHoogtelijnen); }
TEST_P(HostMemory, elevation_map) { Sweep(kElevationMap); }
TEST_P(HostMemory, vol_vlak_model) { Sweep(kVolVlakModel); }
TEST_P(HostMemory, adsfunc) { Sweep(kAdsfunc); }
TEST_P(HostMemory, ChElevPoint) { Sweep(kChElevPoint); }
TEST_P(HostMemory, ChElevStation) { Sweep(kChElevStation); }
TEST_P(HostMemory, ChElevAbsolut) { Sweep(kChElevAbsolut); }
TEST_P(HostMemory, hernummer_dw_profiel) { Sweep(kHernummer); }
TEST_P(HostMemory, intersect_vector_surface) { Sweep(kIntersectVectorSurface); }

} // namespace
