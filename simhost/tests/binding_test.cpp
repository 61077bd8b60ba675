// The LISP binding through a small probe plug-in: results, argument chains,
// commands, direct entries, unloading and escaped exceptions.
#include <gtest/gtest.h>
#include "simhost/rx.h"
#include "simhost/testapi.h"

using namespace simhost;

namespace {

// Fixture for the binding tests. Each test starts from a fresh session with the probe plug-in
// loaded. app keeps the handle loadApplication answered, and SetUp asserts that it is nonzero.
// TearDown resets the session again, so no registration carries over into the next test.
class Binding : public ::testing::Test {
protected:
  void SetUp() override {
    resetSession(true);
    std::wstring error;
    app = loadApplication(pluginBesideExecutable(L"simhost_probe"), Form::Auto, &error);
    // The error text is wide. Each wide character is narrowed to a char here so gtest can print it
    // with the failure.
    ASSERT_NE(app, 0) << std::string(error.begin(), error.end());
  }
  void TearDown() override { resetSession(true); }
  int app = 0;
};

// Counts the logged events of one kind from index from onward; each matching event adds 1 through
// the bool comparison. Pass a mark taken with eventCount() before an action to count only what
// that action logged.
size_t countEvents(EventKind kind, size_t from = 0) {
  size_t n = 0;
  for (const auto& e : events(from)) n += e.kind == kind;
  return n;
}

} // namespace

// The call record keeps what the printed text hides: probe_void prints nil like a nil value, but
// its record says ResultKind::Void.
TEST_F(Binding, LastResultCallWinsAndVoidStaysDistinctFromNil) {
  EXPECT_EQ(evalLisp(L"(probe_last)"), L"2.5");
  EXPECT_EQ(evalLisp(L"(probe_void)"), L"nil");
  EXPECT_EQ(lastCall().kind, ResultKind::Void);
  EXPECT_EQ(evalLisp(L"(probe_twice)"), L"T") << "null chain, the same on every acedGetArgs";
  // Called with arguments or without, probe_twice answers T, and its record then says
  // ResultKind::Value.
  EXPECT_EQ(evalLisp(L"(probe_twice 1 \"a\")"), L"T");
  EXPECT_EQ(lastCall().kind, ResultKind::Value);
  // An error status is printed as its number, so the expected text is RTERROR's value turned into
  // a string.
  EXPECT_EQ(evalLisp(L"(probe_badlist)"), std::to_wstring(RTERROR)) << "an unbalanced result list is refused";
}

TEST_F(Binding, ArgumentsBecomeItemsAndComeBackUnchanged) {
  const Counters before = counters();
  EXPECT_EQ(
      evalLisp(L"(probe_echo 1 70000 -32768 2.5 \"s\\n\" '(1 2) '(1 2 3) '(1 2 3 4) '((0 0 10) 5.0) nil T '(1 . 2))"),
      L"(1 70000 -32768 2.5 \"s\\n\" (1.0 2.0) (1.0 2.0 3.0) (1 2 3 4) ((0.0 0.0 10.0) 5.0) nil T (1 . 2))");
  // As the expected text shows, lists of two or three numbers come back as reals, while a list of
  // four stays whole numbers. 70000 and -32768 come back unchanged, and so do the dotted pair, nil
  // and T.
  const CallRecord r = lastCall();
  EXPECT_TRUE(r.argsFetched);
  EXPECT_EQ(r.delta, Counters{}) << "the dispatcher released the chain it was handed";
  EXPECT_EQ(counters(), before);
  // With no arguments the echo answers nil. A quoted symbol is not echoed; it ends in the LISP
  // error text shown.
  EXPECT_EQ(evalLisp(L"(probe_echo)"), L"nil");
  EXPECT_EQ(evalLisp(L"(probe_echo 'sym)"), L"; error: bad argument type: symbol SYM");
}

TEST_F(Binding, CFunctionsRunAsCommandsWithoutArguments) {
  const size_t mark = eventCount();
  EXPECT_TRUE(runCommand(L"PROBECMD"));
  EXPECT_EQ(printedText(mark), L"command ran with no arguments");
  // runCommand finds the C: function by its name without the prefix. A plain function such as
  // probe_last is not a command.
  EXPECT_FALSE(runCommand(L"probe_last"));
  // Called from LISP, the same C: function does receive arguments and takes another branch. It
  // answers nil.
  EXPECT_EQ(evalLisp(L"(C:PROBECMD 1)"), L"nil");
  EXPECT_EQ(printedText(mark), L"command ran with no argumentscommand ran with arguments");
}

TEST_F(Binding, DirectEntriesAreCalledWithoutMessageFive) {
  const size_t mark = eventCount();
  EXPECT_EQ(evalLisp(L"(probe_direct 1 2)"), L"\"direct\"");
  // A direct entry logs no Message event, and its record holds RSRSLT as the entry's return.
  EXPECT_EQ(countEvents(EventKind::Message, mark), 0u);
  EXPECT_EQ(lastCall().entryReturn, RSRSLT);
  EXPECT_EQ(lastCall().delta, Counters{});
}

TEST_F(Binding, UndefAndAppNameAndCallsOutsideAFrame) {
  const size_t mark = eventCount();
  evalLisp(L"(princ (probe_appname))");
  EXPECT_EQ(printedText(mark), applicationPath(app));
  // probe_undef answers RTNORM, and after it probe_last is no longer defined. Outside any call
  // frame the argument functions fail: RTERROR, a null chain, and a refused return value.
  EXPECT_EQ(evalLisp(L"(probe_undef)"), std::to_wstring(RTNORM));
  EXPECT_EQ(evalLisp(L"(probe_last)"), L"; error: no function definition: PROBE_LAST");
  EXPECT_EQ(acedGetFunCode(), RTERROR);
  EXPECT_EQ(acedGetArgs(), nullptr);
  EXPECT_EQ(acedRetInt(1), RTERROR);
}

TEST_F(Binding, EachDrawingHasItsOwnFunctionsAndSymbols) {
  const int first = currentDrawing();
  evalLisp(L"(setq x 5)");
  const int second = newDrawing();
  // Each drawing keeps its own LISP symbols: x, set in the first drawing, is nil in the new one
  // and still 5 after switching back.
  EXPECT_EQ(evalLisp(L"(probe_last)"), L"2.5") << "message 3 registered the functions in the new drawing";
  EXPECT_EQ(evalLisp(L"x"), L"nil");
  setCurrentDrawing(first);
  EXPECT_EQ(evalLisp(L"x"), L"5");
  const size_t mark = eventCount();
  // Closing the second drawing makes the current drawing the first one again. The first event
  // logged by the close is the application's answer to message 4.
  EXPECT_TRUE(closeDrawing(second));
  EXPECT_EQ(currentDrawing(), first);
  const auto closing = events(mark);
  ASSERT_FALSE(closing.empty());
  EXPECT_EQ(closing[0].text, L"application " + std::to_wstring(app) + L" message 4 answered 0");
}

TEST_F(Binding, UnloadingDropsWhatTheApplicationLeftRegistered) {
  // A second drawing is opened so the functions are registered twice. Unloading then has leftovers
  // to drop in both drawings.
  newDrawing();
  const size_t mark = eventCount();
  ASSERT_TRUE(unloadApplication(app));
  EXPECT_EQ(countEvents(EventKind::Leftover, mark), 20u) << "ten functions in each of two drawings";
  EXPECT_EQ(evalLisp(L"(probe_last)"), L"; error: no function definition: PROBE_LAST");
  EXPECT_FALSE(runCommand(L"probecmd"));
}

TEST_F(Binding, ExceptionsEscapingThePlugInAreCaughtAndFailTheRun) {
  // The exception is turned into LISP error text and counted. A second one, escaping while message
  // 99 is handled, makes sendMessage answer kRetError and raises the count to 2.
  EXPECT_EQ(evalLisp(L"(probe_throw)"), L"; error: exception in probe_throw");
  EXPECT_EQ(escapedExceptions(), 1);
  EXPECT_EQ(sendMessage(app, 99), AcRx::kRetError);
  EXPECT_EQ(escapedExceptions(), 2);
  EXPECT_EQ(evalLisp(L"(probe_last)"), L"2.5") << "the host goes on";
}

// Three kinds of refused load: the file is missing, the host library has no entry point, or the
// probe is loaded in the BRX form without that form's export. Each answers 0, sets error, and
// leaves no application loaded.
TEST(Loading, FailuresAreReportedAndRegisterNothing) {
  resetSession(true);
  std::wstring error;
  EXPECT_EQ(loadApplication(pluginBesideExecutable(L"no_such_plugin"), Form::Auto, &error), 0);
  EXPECT_FALSE(error.empty());
#if defined(_WIN32)
  const std::wstring host = executableDirectory() + L"simhost.dll";
#else
  const std::wstring host = executableDirectory() + L"libsimhost.so";
#endif
  EXPECT_EQ(loadApplication(host, Form::Auto, &error), 0);
  EXPECT_EQ(error, L"the library exports no acrxEntryPoint");
  EXPECT_EQ(loadApplication(pluginBesideExecutable(L"simhost_probe"), Form::Brx, &error), 0);
  EXPECT_EQ(error, L"the library exports no odrxCreateModuleObject (BRX form)");
  EXPECT_TRUE(loadedApplications().empty());
}

TEST_F(Binding, CallRecordsWriteOutTheArgumentsAndResultOfTheirOwnCall) {
  // A long list of mixed items: the record writes it as LISP does, and each later
  // call's record has its own texts.
  std::wstring items, shown;
  // Builds 20000 items by cycling k % 3 through three read forms and their written forms. For
  // example, k=2 reads 1e300 and writes 1.0e+300, and k=1 loses its leading quote when written.
  for (int k = 0; k < 20000; ++k) {
    const wchar_t* const read[] = {L"-0.1", L"'(1 . \"a\\\"b\")", L"1e300"};
    const wchar_t* const written[] = {L"-0.1", L"(1 . \"a\\\"b\")", L"1.0e+300"};
    // The separator goes before every item except the first.
    items += (k ? L" " : L"") + std::wstring(read[k % 3]);
    shown += (k ? L" " : L"") + std::wstring(written[k % 3]);
  }
  // Compared without printing: a difference would fill the log.
  EXPECT_TRUE(evalLisp(L"(probe_echo " + items + L")") == L"(" + shown + L")");
  const CallRecord big = lastCall();
  EXPECT_TRUE(big.args == L"(" + shown + L")");
  EXPECT_TRUE(big.result == L"(" + shown + L")");
  EXPECT_TRUE(lastCall().result == big.result) << "read twice, the same text";

  // A later call's record holds its own texts, not text left over from the 20000-item call.
  EXPECT_EQ(evalLisp(L"(probe_echo \"x\" nil)"), L"(\"x\" nil)");
  EXPECT_EQ(lastCall().args, L"(\"x\" nil)");
  EXPECT_EQ(lastCall().result, L"(\"x\" nil)");
  // A call with no arguments records its arguments as nil. A void result is also recorded as nil.
  EXPECT_EQ(evalLisp(L"(probe_void)"), L"nil");
  EXPECT_EQ(lastCall().args, L"nil");
  EXPECT_EQ(lastCall().result, L"nil");
}
