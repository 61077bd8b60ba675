// The plug-in's entry point, LISP table and dispatch, in both host forms.
#include <ctime>
#include <filesystem>
#include "entry/lisp_function.h"
#include "simhost/rx.h"
#include "testing/main_plugin.h"

using namespace simhost;

namespace {
// Keeps only the events of one kind, starting at event index `from`. Tests take eventCount() as a
// mark just before an action, so they see only what that action caused.
std::vector<std::wstring> eventTexts(EventKind kind, size_t from) {
  std::vector<std::wstring> out;
  for (const auto& e : events(from))
    if (e.kind == kind) out.push_back(e.text);
  return out;
}
// The label simhost puts in its DynamicLinker event texts for an application id.
std::wstring appLabel(int app) { return L"application " + std::to_wstring(app); }
// The code of a named function is its index in the table, found by a linear search. A name that is
// not in the table records a nonfatal test failure and gives -1, which the dispatcher rejects as a
// nonexistent code.
int codeOf(const std::wstring& name) {
  for (int i = 0; i < MAIN_LispFunctionCount; ++i)
    if (name == MAIN_LispFunctions[i].name) return i;
  ADD_FAILURE() << "not in the table";
  return -1;
}
} // namespace

// MainPlugin loads the plug-in into a simulated session and keeps its id in `app`.
class Entry : public MainPlugin {};
// Runs every Entry test once for each host form; GetParam() names the form being tested.
MAIN_PLUGIN_FORMS(Entry);

// In the normal linker mode, loading unlocks the application and marks it MDI-aware exactly once
// each. In the Null and OtherClass modes, no DynamicLinker event may appear and nothing may be
// printed, yet the whole table must still be defined.
TEST_P(Entry, InitialisationTellsTheDynamicLinker) {
  const auto other = eventTexts(EventKind::Other, 0);
  const std::wstring unlock = L"DynamicLinker unlockApplication " + appLabel(app);
  const std::wstring mdi = L"DynamicLinker registerAppMDIAware " + appLabel(app);
  EXPECT_EQ(std::count(other.begin(), other.end(), unlock), 1);
  EXPECT_EQ(std::count(other.begin(), other.end(), mdi), 1);
  for (LinkerMode mode : {LinkerMode::Null, LinkerMode::OtherClass}) {
    // A fresh session for each mode, so the earlier load and its events do not count.
    resetSession(true);
    setLinkerMode(mode);
    const int again = loadApplication(pluginPath(GetParam()), GetParam());
    ASSERT_NE(again, 0);
    for (const auto& t : eventTexts(EventKind::Other, 0)) EXPECT_EQ(t.find(L"DynamicLinker "), std::wstring::npos) << t;
    EXPECT_EQ(printedText(), L"") << "skipped without a message";
    EXPECT_EQ(eval(L"(get_sarvik_s)"), L"0") << "the table is registered all the same";
  }
}

// The plug-in is loaded while the first drawing is current and a second is already open, and a
// third is opened after the load. Each table name, called with no arguments, must answer something
// that does not start with "; error". This proves only that the name is defined in each drawing;
// it does not check the result.
TEST_P(Entry, EveryDrawingGetsTheWholeTable) {
  resetSession(true);
  const int first = currentDrawing();
  const int second = newDrawing();
  setCurrentDrawing(first);
  app = loadApplication(pluginPath(GetParam()), GetParam());
  ASSERT_NE(app, 0);
  EXPECT_EQ(currentDrawing(), first) << "the current drawing is current again after message 3";
  const int third = newDrawing();
  for (int drawing : {first, second, third}) {
    setCurrentDrawing(drawing);
    for (int i = 0; i < MAIN_LispFunctionCount; ++i) {
      const std::wstring name(MAIN_LispFunctions[i].name);
      EXPECT_EQ(eval(L"(" + name + L")").rfind(L"; error", 0), std::wstring::npos) << name << " in " << drawing;
    }
  }
}

// refuseDefun(2) makes the second registration fail. Only entry 0 is defined, every later name
// stays undefined, and nothing is printed. Turning the refusal off and opening a new drawing then
// yields one acedDefun per table entry.
TEST_P(Entry, ARefusedRegistrationEndsTheLoopSilently) {
  resetSession(true);
  refuseDefun(2);
  app = loadApplication(pluginPath(GetParam()), GetParam());
  ASSERT_NE(app, 0);
  EXPECT_EQ(printedText(), L"");
  const std::wstring first(MAIN_LispFunctions[0].name);
  EXPECT_EQ(eval(L"(" + first + L")").rfind(L"; error", 0), std::wstring::npos) << "registered before the refusal";
  for (int i = 1; i < MAIN_LispFunctionCount; ++i) {
    const std::wstring name(MAIN_LispFunctions[i].name);
    // The expected error names the symbol in the form the host's reader prints it, as 552 shows
    // with GET_SARVIK_S.
    EXPECT_EQ(eval(L"(" + name + L")"), L"; error: no function definition: " + simhost::evalLisp(L"'" + name)) << name;
  }
  const size_t mark = eventCount();
  refuseDefun(0);
  newDrawing();
  size_t defuns = 0;
  for (const auto& t : eventTexts(EventKind::Other, mark)) defuns += t.rfind(L"acedDefun", 0) == 0;
  EXPECT_EQ(defuns, static_cast<size_t>(MAIN_LispFunctionCount));
  // With a 2D point counted at z = 0, the midpoint of (0 0) and (2 2) is (1.0 1.0 0.0).
  EXPECT_EQ(eval(L"(mpt_3d '(0 0) '(2 2))"), L"(1.0 1.0 0.0)");

  resetSession(true);
  const int refused = currentDrawing();
  // This refusal is tied to one drawing only; a drawing opened later registers normally.
  refuseDefunInDrawing(refused);
  app = loadApplication(pluginPath(GetParam()), GetParam());
  ASSERT_NE(app, 0);
  EXPECT_EQ(eval(L"(get_sarvik_s)"), L"; error: no function definition: GET_SARVIK_S");
  newDrawing();
  EXPECT_EQ(eval(L"(get_sarvik_s)"), L"0") << "other drawings are not refused";
}

// The defun events must come in table order. Each names the form's code type (short for Brx, int
// for the other form), the function name and its index as the code, and each answered 1.
TEST_P(Entry, RegistrationUsesTheFormsCodeType) {
  resetSession(true);
  const size_t mark = eventCount();
  app = loadApplication(pluginPath(GetParam()), GetParam());
  const std::wstring variant = GetParam() == Form::Brx ? L"acedDefun(short) " : L"acedDefun(int) ";
  std::vector<std::wstring> defuns;
  for (const auto& t : eventTexts(EventKind::Other, mark))
    if (t.rfind(L"acedDefun", 0) == 0) defuns.push_back(t);
  ASSERT_EQ(defuns.size(), static_cast<size_t>(MAIN_LispFunctionCount));
  for (int i = 0; i < MAIN_LispFunctionCount; ++i)
    EXPECT_EQ(defuns[i], variant + MAIN_LispFunctions[i].name + L" " + std::to_wstring(i) + L" answered 1");
}

TEST_P(Entry, CodesOutsideTheTableAreReportedAndRunNothing) {
  // The literal 45 equals the count only while the table holds forty-five entries; after one more
  // entry it would be a valid code.
  for (int code : {MAIN_LispFunctionCount, 45, -1}) {
    const CallRecord r = invokeCode(app, code, nullptr);
    EXPECT_EQ(r.failures, std::vector<std::wstring>{L"Received nonexistent function code."}) << code;
    EXPECT_FALSE(r.argsFetched);
    EXPECT_EQ(r.kind, ResultKind::Nil);
    EXPECT_EQ(r.entryReturn, 0);
    EXPECT_EQ(r.printed, L"");
    EXPECT_EQ(r.delta, Counters{});
  }
  // The rejection goes to the call's failure list, not to the printed text.
  EXPECT_EQ(printedText(), L"") << "acdbFail is not printed text";
}

// The two-item chain built here belongs to the dispatcher, which must release it, so the resbuf
// count drops by 2. The midpoint of (0,0,10) and (2,4), with the 2D point counted at z = 0, is (1,
// 2, 5).
TEST_P(Entry, TheDispatcherReleasesTheChainItWasHanded) {
  const ads_point a{0, 0, 10}, b{2, 4, 0};
  const CallRecord r = invokeCode(app, codeOf(L"mpt_3d"), acutBuildList(RT3DPOINT, a, RTPOINT, b, 0));
  EXPECT_TRUE(r.argsFetched);
  EXPECT_EQ(r.result, L"(1.0 2.0 5.0)");
  EXPECT_EQ(r.delta.resbufs, -2) << "the two items simhost handed over are gone";
  // With a null chain there is nothing to release, so every counter stays zero.
  const CallRecord none = invokeCode(app, codeOf(L"get_sarvik_s"), nullptr);
  EXPECT_TRUE(none.argsFetched);
  EXPECT_EQ(none.result, L"0");
  EXPECT_EQ(none.delta, Counters{});
}

// Each of these messages answers 0, registers nothing, prints nothing and lets no exception
// escape. After message 2 the functions still work.
TEST_P(Entry, OtherMessagesAnswerZeroAndChangeNothing) {
  const size_t mark = eventCount();
  for (int msg : {0, 2, 4, 6, 7, 15, 16, 99}) EXPECT_EQ(sendMessage(app, msg), 0) << msg;
  for (const auto& t : eventTexts(EventKind::Other, mark)) EXPECT_EQ(t.rfind(L"acedDefun", 0), std::wstring::npos);
  EXPECT_EQ(printedText(mark), L"");
  EXPECT_EQ(eval(L"(mpt_3d '(0 0 10) '(2 4))"), L"(1.0 2.0 5.0)") << "unload (2) undefined nothing";
  EXPECT_EQ(escapedExceptions(), 0);
}

// Unloading leaves one leftover per table entry for the host to drop. After that the functions are
// no longer defined.
TEST_P(Entry, UnloadLeavesTheFunctionsForTheHostToDrop) {
  const size_t mark = eventCount();
  ASSERT_TRUE(unloadApplication(app));
  EXPECT_EQ(eventTexts(EventKind::Leftover, mark).size(), static_cast<size_t>(MAIN_LispFunctionCount));
  EXPECT_EQ(eval(L"(get_sarvik_s)"), L"; error: no function definition: GET_SARVIK_S");
}

// ---- the BRX form's module object and version exports ----------------------------------

class BrxModule : public MainPlugin {};
// Instantiated for the Brx form only.
INSTANTIATE_TEST_SUITE_P(Forms, BrxModule, ::testing::Values(simhost::Form::Brx), formName);

// Asking for the module object again gives the same pointer. The load must report the module's
// path and both API versions once each, any Fail event counts as a test failure, and unloading
// must report the path once.
TEST_P(BrxModule, OneModuleObjectThatReportsItsOwnPath) {
  void* module = moduleObject(app);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(createModuleObjectAgain(app), module);
  const auto loads = eventTexts(EventKind::Load, 0);
  const std::wstring path = applicationPath(app);
  EXPECT_EQ(std::count(loads.begin(), loads.end(), L"onLoadArxApp " + path), 1);
  EXPECT_EQ(std::count(loads.begin(), loads.end(), L"acrxGetApiVersion 20 6 0 0"), 1);
  EXPECT_EQ(std::count(loads.begin(), loads.end(), L"odrxGetAPIVersion 20 6 0 0"), 1);
  for (const auto& f : eventTexts(EventKind::Fail, 0)) ADD_FAILURE() << std::string(f.begin(), f.end());
  const size_t mark = eventCount();
  ASSERT_TRUE(unloadApplication(app));
  const auto unload = eventTexts(EventKind::Load, mark);
  EXPECT_EQ(std::count(unload.begin(), unload.end(), L"onUnloadArxApp " + path), 1);
}

// When the module object cannot be allocated, the load fails with that message. Exactly one
// escaped exception is recorded and no application stays loaded. A later load with allocation
// working again succeeds.
TEST_P(BrxModule, AFailedAllocationFailsTheLoad) {
  resetSession(true);
  failModuleAllocation(true);
  std::wstring error;
  EXPECT_EQ(loadApplication(pluginPath(Form::Brx), Form::Brx, &error), 0);
  EXPECT_NE(error.find(L"the module object could not be made"), std::wstring::npos);
  EXPECT_EQ(escapedExceptions(), 1);
  EXPECT_TRUE(loadedApplications().empty());
  failModuleAllocation(false);
  app = loadApplication(pluginPath(Form::Brx), Form::Brx, &error);
  ASSERT_NE(app, 0) << "a later load makes a fresh module object";
  EXPECT_NE(moduleObject(app), nullptr);
}

TEST_P(BrxModule, ALongPathIsCutAndTerminated) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A time suffix gives each run its own folder; the remove_all clears anything left under that
  // name.
  const fs::path top = fs::temp_directory_path() / ("main-long-path-" + std::to_string(std::time(nullptr)));
  fs::remove_all(top, ec);
  fs::path dir = top;
  while (dir.wstring().size() < 300) dir /= std::wstring(40, L'd');
  fs::create_directories(dir, ec);
  if (ec) GTEST_SKIP() << "cannot make a long folder here";
  const fs::path copy = dir / fs::path(pluginPath(Form::Brx)).filename();
  fs::copy_file(pluginPath(Form::Brx), copy, ec);
  if (ec) GTEST_SKIP() << "cannot copy the plug-in";
  resetSession(true);
  std::wstring error;
  app = loadApplication(copy.wstring(), Form::Brx, &error);
  if (app == 0) {
    fs::remove_all(top, ec);
    GTEST_SKIP() << "the loader takes no path this long here";
  }
  const std::wstring full = applicationPath(app);
  ASSERT_GT(full.size(), 260u);
  const auto loads = eventTexts(EventKind::Load, 0);
  // The reported path is the first 259 characters of the full path.
  EXPECT_EQ(std::count(loads.begin(), loads.end(), L"onLoadArxApp " + full.substr(0, 259)), 1);
  resetSession(true);
  fs::remove_all(top, ec);
}

// With no drawing open, loading defines nothing. The first drawing opened afterwards gets the
// table.
TEST_P(Entry, LoadedWithNoDrawingOpenItRegistersInTheFirstOneOpened) {
  resetSession(false);
  const size_t mark = eventCount();
  app = loadApplication(pluginPath(GetParam()), GetParam());
  ASSERT_NE(app, 0);
  for (const auto& t : eventTexts(EventKind::Other, mark)) EXPECT_EQ(t.rfind(L"acedDefun", 0), std::wstring::npos);
  newDrawing();
  EXPECT_EQ(eval(L"(mpt_3d '(0 0 10) '(2 4))"), L"(1.0 2.0 5.0)");
}

TEST_P(Entry, MalformedChainsReachTheHandlerWithoutHarm) {
  // An unbalanced list and a foreign item type: mpt_3d gives nil, the dispatcher releases them.
  const CallRecord unbalanced = invokeCode(app, codeOf(L"mpt_3d"), acutBuildList(RTLB, RTSHORT, 1, 0));
  EXPECT_EQ(unbalanced.kind, ResultKind::Nil);
  EXPECT_NE(unbalanced.args.find(L"malformed"), std::wstring::npos);
  EXPECT_EQ(unbalanced.delta.resbufs, -2);
  // Type 1000 is not a LISP argument type. The call prints a line naming argument 2 and "string",
  // and both items and their two strings are released.
  const CallRecord foreign = invokeCode(app, codeOf(L"m_punt"), acutBuildList(RTSTR, L"L", 1000, L"x", 0));
  EXPECT_EQ(foreign.printed, L"\n2 : string\n");
  EXPECT_EQ(foreign.delta.resbufs, -2);
  EXPECT_EQ(foreign.delta.strings, -2);
}
