// The LISP functions over selection and entities, and simhost's drawing hooks.
#include <gtest/gtest.h>
#include "simhost/testapi.h"

namespace {

// The cases run in order over one drawing and depend on each other: a POINT on layer A with APP
// extended data, then a LINE, so ssget "X" starts at 2.
TEST(LispDrawing, SelectionEntitiesAndCommands) {
  simhost::resetSession(true);
  // Snapshot checked at the end: LISP's ssget calls must leave this counter unchanged.
  const auto before = simhost::counters();
  simhost::evalLisp(
      L"(regapp \"APP\")"
      L"(entmake '((0 . \"POINT\") (8 . \"A\") (10 1.0 2.0 0.0) (-3 (\"APP\" (1000 . \"x\")))))"
      L"(entmake '((0 . \"LINE\") (10 0 0 0) (11 5 5 0)))");
  // Filters compare type and layer names without regard to case. The <NOT group on layer A leaves
  // only the LINE. Before any sim:nomatch, a filter matching nothing counts 0; after (sim:nomatch
  // 'error), the same ssget answers nil.
  const simhost::LispCase cases[] = {
      {L"(sslength (ssget \"X\"))", L"2"},
      {L"(sslength (ssget \"_X\" '((0 . \"point\"))))", L"1"},
      {L"(sslength (ssget \"_x\" '((-4 . \"<NOT\") (8 . \"a\") (-4 . \"NOT>\"))))", L"1"},
      {L"(sslength (ssget \"X\" '((-3 (\"APP\")))))", L"1"},
      {L"(sslength (ssget \"X\" '((0 . \"CIRCLE\"))))", L"0"},
      {L"(sim:nomatch 'error) (ssget \"X\" '((0 . \"CIRCLE\")))", L"nil"},
      {L"(sim:nomatch 'empty) (sslength (ssget \"_C\" '(0 0) '(1 1)))", L"1"},
      {L"(sslength (ssget \"_F\" '((0 1) (3 1))))", L"1"},
      {L"(cdr (assoc 0 (entget (ssname (ssget \"X\") 0))))", L"\"POINT\""},
      {L"(ssname (ssget \"X\") 5)", L"nil"},
      {L"(cdr (assoc 0 (entget (entnext (entnext)))))", L"\"LINE\""},
      {L"(entnext (entlast))", L"nil"},
      {L"(setq e (entnext)) (entmod (list (cons -1 e) '(0 . \"POINT\") '(8 . \"B\"))) (cdr (assoc 8 (entget e)))",
       L"\"B\""},
      {L"(entmod (list (cons -1 e) '(0 . \"LINE\")))", L"nil"},
      {L"(sim:answer (list e '(1 2 0))) (cadr (entsel))", L"(1.0 2.0 0.0)"},
      {L"(sim:answer 'cancel) (entsel \"\\nPick: \")", L"nil"},
      {L"(command \"_ZOOM\" \"_W\" '(0 0) '(10 10)) (getvar \"VIEWSIZE\")", L"10.0"},
      {L"(sslength (ssadd (entlast) (ssadd)))", L"1"},
      {L"(entdel (entlast)) (sslength (ssget \"X\"))", L"1"},
      {L"(entdel nil)", L"; error: bad argument type: lentityp nil"},
      {L"(command \"_ERASE\" (ssget \"X\") \"\") (entlast)", L"nil"},
      {L"(command \"_NOSUCH\")", L"; error: command refused: \"_NOSUCH\""},
      {L"(ssget \"W\")", L"; error: ssget mode \"W\" not supported"},
      {L"(sim:cfg \"AppData/Vendra/Folder\" \"C:\\\\x\") (sim:cfg \"AppData/Vendra/Folder\")", L"\"C:\\\\x\""},
      {L"(sim:cfg \"missing\")", L"nil"},
      {L"(list (sim:close (sim:new)) (sim:current 99999) (sim:close 99999))", L"(T nil nil)"},
      {L"(cdr (assoc \"selection-sets\" (sim:leaks)))", L"0"},
      {L"(car (car (sim:log)))", L"\"print\""},
      {L"(sim:printed)", L"\"hi\""},
  };
  // Order matters: entmod moves the point to layer B, entdel then leaves 1 entity, and _ERASE of
  // all leaves entlast nil.
  for (const auto& c : cases) {
    // The log is cleared and "hi" printed just before this case, so the log's first entry is
    // "print" and the following sim:printed case answers "hi".
    if (std::wstring(c.source) == L"(car (car (sim:log)))") {
      simhost::clearEvents();
      simhost::evalLisp(L"(princ \"hi\")");
    }
    EXPECT_EQ(simhost::evalLisp(c.source), c.expected) << std::wstring(c.source);
  }
  EXPECT_EQ(simhost::counters().selectionSets, before.selectionSets) << "LISP's sets are not plug-in sets";
  // Resets so that this drawing's entities and settings do not reach later tests.
  simhost::resetSession(true);
}

} // namespace
