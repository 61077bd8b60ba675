// m_punt through LISP in both host forms: the POINT it makes, its xdata, and
// the message of the first faulty or missing argument.
#include "simhost/drawing.h"
#include "testing/main_plugin.h"

// The test fixture counts the entities of the active database so that a test can check how many
// POINTs were made.
class MPunt : public MainPlugin {
protected:
  size_t entityCount() { return simhost::entities(simhost::activeDatabase()).size(); }
};
MAIN_PLUGIN_FORMS(MPunt);

TEST_P(MPunt, MakesASurveyPointWithItsXdata) {
  // The application is registered first; the last test shows that without it m_punt makes nothing.
  ASSERT_EQ(eval(L"(regapp \"SARVIK_PUNTEN\")"), L"\"SARVIK_PUNTEN\"");
  std::wstring printed;
  EXPECT_EQ(eval(L"(m_punt \"PUNTEN\" \"unused\" 3 '(10.5 20.25 1.5) \"BOOM\" \"1.5000\" \"ST1\" \"101\")", &printed),
            L"nil");
  EXPECT_EQ(printed, L"");
  // An empty counter delta means the call freed every buffer it built.
  EXPECT_EQ(simhost::lastCall().delta, simhost::Counters{});
  EXPECT_EQ(simhost::lastCall().kind, simhost::ResultKind::Nil);
  const std::wstring xdata =
      L" (-3 (\"SARVIK_PUNTEN\" (1000 . \"1.5000\") (1000 . \"101\") (1000 . \"BOOM\") (1000 . \"ST1\"))))";
  // The xdata strings are stored as height, number, code, station, which is not the argument order
  // of code, height, station, number.
  EXPECT_EQ(eval(L"(list (assoc 0 (setq e (entget (entlast) '(\"SARVIK_PUNTEN\")))) (assoc 8 e) (assoc 62 e) "
                 L"(assoc 10 e) (assoc -3 e))"),
            L"((0 . \"POINT\") (8 . \"PUNTEN\") (62 . 3) (10 10.5 20.25 1.5)" + xdata);
  // A 2D position lies at z 0; the second argument is only type-checked.
  EXPECT_EQ(eval(L"(m_punt \"PUNTEN\" \"other\" 3 '(10.5 20.25) \"BOOM\" \"1.5000\" \"ST1\" \"101\")"), L"nil");
  EXPECT_EQ(eval(L"(list (assoc 10 (setq e (entget (entlast) '(\"SARVIK_PUNTEN\")))) (assoc -3 e))"),
            L"((10 10.5 20.25 0.0)" + xdata);
  // Each successful call adds one POINT, so two calls give two entities.
  EXPECT_EQ(entityCount(), 2u);
}

TEST_P(MPunt, FirstFaultyOrMissingArgumentGetsItsMessageAndMakesNothing) {
  eval(L"(regapp \"SARVIK_PUNTEN\")");
  // The position message prints the restype of the item found there, or RTNONE when the list ends;
  // 70000 does not fit a short and gets the colour message.
  const LispCase cases[] = {
      // the arguments and the message
      {L"", L"\nGeen argumenten.\n"},
      {L"1 \"x\" 3 '(0 0) \"c\" \"h\" \"s\" \"n\"", L"\n1 : string\n"},
      {L"\"L\" nil 3 '(0 0) \"c\" \"h\" \"s\" \"n\"", L"\n2 : string\n"},
      {L"\"L\" \"x\" 3.0 '(0 0) \"c\" \"h\" \"s\" \"n\"", L"\n3 : short\n"},
      {L"\"L\" \"x\" 70000 '(0 0) \"c\" \"h\" \"s\" \"n\"", L"\n3 : short\n"},
      {L"\"L\" \"x\" 3 1.5 \"c\" \"h\" \"s\" \"n\"", L"\n type:5001"},
      {L"\"L\" \"x\" 3 \"p\" \"c\" \"h\" \"s\" \"n\"", L"\n type:5005"},
      {L"\"L\" \"x\" 3 '(0 0) 5 \"h\" \"s\" \"n\"", L"\ncode ????\n"},
      {L"\"L\" \"x\" 3 '(0 0) \"c\" 1.5 \"s\" \"n\"", L"\nhoogte ????\n"},
      {L"\"L\" \"x\" 3 '(0 0) \"c\" \"h\" '(1 2 3) \"n\"", L"\n7 : station ????\n"},
      {L"\"L\" \"x\" 3 '(0 0) \"c\" \"h\" \"s\" 101", L"\nnummer ????\n"},
      // Lists that end early: the message of the first missing argument.
      {L"\"L\"", L"\n2 : string\n"},
      {L"\"L\" \"x\"", L"\n3 : short\n"},
      {L"\"L\" \"x\" 3", L"\n type:5000"},
      {L"\"L\" \"x\" 3 '(0 0)", L"\ncode ????\n"},
      {L"\"L\" \"x\" 3 '(0 0) \"c\"", L"\nhoogte ????\n"},
      {L"\"L\" \"x\" 3 '(0 0) \"c\" \"h\"", L"\n7 : station ????\n"},
      {L"\"L\" \"x\" 3 '(0 0) \"c\" \"h\" \"s\"", L"\nnummer ????\n"},
  };
  for (const LispCase& c : cases)
    EXPECT_EQ(callNil(L"(m_punt " + std::wstring(c.source) + L")"), c.expected) << narrow(c.source);
  // No case got past its checks, so no entity was made.
  EXPECT_EQ(entityCount(), 0u);
}

TEST_P(MPunt, WithoutTheApplicationNameNothingIsMadeOrPrinted) {
  std::wstring printed;
  // m_punt ignores the status of acdbEntMake, so a POINT the host refuses still answers nil with
  // no message.
  EXPECT_EQ(eval(L"(m_punt \"PUNTEN\" \"x\" 3 '(1 2 3) \"c\" \"h\" \"s\" \"n\")", &printed), L"nil");
  EXPECT_EQ(printed, L"");
  EXPECT_EQ(entityCount(), 0u);
  EXPECT_EQ(simhost::lastCall().delta, simhost::Counters{});
}
