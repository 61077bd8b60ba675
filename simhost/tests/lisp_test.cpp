// The LISP reader, evaluator and printer.
#include <gtest/gtest.h>
#include "simhost/testapi.h"

using simhost::evalLisp;
using simhost::LispCase;

// Each case pairs a source text with the printed value of its last top-level form. Reals always
// print with a decimal part: "1e3" gives "1000.0", and large values switch to exponent form, as
// "1e20" gives "1.0e+20". "3000000000" prints as "3.0e+09", so it reads as a real. Symbols print
// in upper case, while strings keep their case and escapes.
TEST(Lisp, ReadsEvaluatesAndPrints) {
  // Starts from a reset session so that symbols and variables set by earlier tests cannot change
  // these results.
  simhost::resetSession(true);
  const LispCase cases[] = {
      {L"4", L"4"},
      {L"-2.5", L"-2.5"},
      {L".5", L"0.5"},
      {L"1e3", L"1000.0"},
      {L"0.1", L"0.1"},
      {L"1e20", L"1.0e+20"},
      {L"3000000000", L"3.0e+09"},
      {L"\"a\\\"b\\\\c\\n\\t\"", L"\"a\\\"b\\\\c\\n\\t\""},
      {L"'(1 . 2)", L"(1 . 2)"},
      {L"'(1 2 . 3)", L"(1 2 . 3)"},
      {L"'(a \"b\" (c))", L"(A \"b\" (C))"},
      {L"'nil", L"nil"},
      {L"()", L"nil"},
      {L"t", L"T"},
      {L"(setq a 1 b (list a 2.0)) b", L"(1 2.0)"},
      {L"(if nil 1 2)", L"2"},
      {L"(if nil 1)", L"nil"},
      {L"(progn 1 2 3)", L"3"},
      {L"(cons 1 '(2))", L"(1 2)"},
      {L"(car '((1 2) 3))", L"(1 2)"},
      {L"(cdr '(1 2 3))", L"(2 3)"},
      {L"(cadr '(1 2 3))", L"2"},
      {L"(caddr '(1 2 3))", L"3"},
      {L"(car nil)", L"nil"},
      {L"(nth 2 '(a b c))", L"C"},
      {L"(nth 5 '(a b c))", L"nil"},
      {L"(length '(1 2 3))", L"3"},
      {L"(assoc 8 '((0 . \"POINT\") (8 . \"0\")))", L"(8 . \"0\")"},
      {L"(assoc 9 '((0 . \"POINT\")))", L"nil"},
      {L"; comment\n(list 1 ;| block\ncomment |; 2)", L"(1 2)"},
      {L"(princ \"x\\n\")", L"\"x\\n\""},
      {L"(getvar \"acadver\")", L"\"24.0 simhost\""},
      {L"(getvar \"nosuchvar\")", L"nil"},
      {L"(rtos 34162.99999999968 2 1)", L"\"34163.0\""},
      {L"(rtos -1404.19417 2 0)", L"\"-1404\""},
      {L"(rtos 2.5)", L"\"2.5000\""},
      {L"(rtos 7 2 2)", L"\"7.00\""},
  };
  // The source is streamed into the failure message so that a mismatch names its case.
  for (const auto& c : cases) EXPECT_EQ(evalLisp(c.source), c.expected) << std::wstring(c.source);
}

// Errors come back as printed text beginning "; error: " rather than as exceptions out of
// evalLisp.
TEST(Lisp, BadInputIsAnErrorNamingTheLine) {
  simhost::resetSession(true);
  const LispCase cases[] = {
      {L"(list 1", L"; error: malformed list on input (missing right paren)"},
      {L")", L"; error: extra right paren"},
      {L"\"abc", L"; error: string without closing quote"},
      {L"'", L"; error: quote without an expression"},
      {L"(1 2)", L"; error: bad function: 1"},
      {L"(nosuch 1)", L"; error: no function definition: NOSUCH"},
      {L"(car 1)", L"; error: bad argument type: consp 1"},
      {L"(cons 1)", L"; error: too few arguments"},
      {L"(setq 1 2)", L"; error: bad argument type: symbolp 1"},
      {L"(setvar \"viewsize\" 5.0)", L"; error: variable setting rejected: \"viewsize\" 5.0"},
      {L"(setvar \"USERI1\" 70000)", L"; error: variable setting rejected: \"USERI1\" 70000"},
      {L"(length '(1 . 2))", L"; error: bad list: (1 . 2)"},
      {L"(rtos \"1\")", L"; error: bad argument type: numberp \"1\""},
      {L"(rtos)", L"; error: too few arguments"},
      {L"(rtos 1.0 9 2)", L"; error: rtos: the number cannot be written in mode 9"},
  };
  for (const auto& c : cases) EXPECT_EQ(evalLisp(c.source), c.expected) << std::wstring(c.source);

  const simhost::LispOutcome r = simhost::runLisp(L"(list 1)\n\n  (car\n 5)\n(list 2)", nullptr);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.line, 3);
  // Deep nesting and long lists neither crash the reader nor the printer.
  EXPECT_EQ(evalLisp(std::wstring(100000, L'(')), L"; error: list nested too deeply");
  // 200000 items, then the first ")" on the next line closes the quoted list and the second closes
  // (length ...).
  std::wstring longList = L"(length '(";
  for (int i = 0; i < 200000; ++i) longList += L"1 ";
  EXPECT_EQ(evalLisp(longList + L"))"), L"200000");
}

TEST(Lisp, EachTopLevelValueAndItsPrintedText) {
  simhost::resetSession(true);
  std::vector<std::wstring> seen;
  // The callback runs once per top-level form with the text printed during it and its value. princ
  // prints a and answers the string "a", while setq and x print nothing and answer 2.
  const auto r = simhost::runLisp(
      L"(princ \"a\") (setq x 2) x",
      [&](const std::wstring& printed, const std::wstring& value) { seen.push_back(printed + L"|" + value); });
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"a|\"a\"", L"|2", L"|2"}));
}
