// get_sarvik_s, set_sarvik_s and mpt_3d through LISP in both host forms.
#include "testing/main_plugin.h"

class PointFunctions : public MainPlugin {};
MAIN_PLUGIN_FORMS(PointFunctions);

// A 2D point has z 0, so '(0 0 10) and '(2 4) give (1 2 5); a third argument is ignored, and a
// missing or non-point argument gives nil.
TEST_P(PointFunctions, MidpointOfTwoPoints) {
  const LispCase cases[] = {
      {L"(mpt_3d '(0 0 10) '(2 4))", L"(1.0 2.0 5.0)"},
      {L"(mpt_3d '(1.5 -2 4) '(0.5 2 -4) \"ignored\")", L"(1.0 0.0 0.0)"},
      {L"(mpt_3d 1.0 '(2 4))", L"nil"},
      {L"(mpt_3d '(2 4) \"a\")", L"nil"},
      {L"(mpt_3d '(2 4))", L"nil"},
      {L"(mpt_3d)", L"nil"},
  };
  for (const LispCase& c : cases) {
    std::wstring printed;
    EXPECT_EQ(call(c.source, &printed), c.expected);
    EXPECT_EQ(printed, L"") << narrow(c.source);
  }
}

TEST_P(PointFunctions, FlagInUserI1) {
  EXPECT_EQ(eval(L"(get_sarvik_s)"), L"0");
  EXPECT_EQ(eval(L"(set_sarvik_s 3)"), L"nil");
  EXPECT_EQ(eval(L"(get_sarvik_s)"), L"3");
  EXPECT_EQ(eval(L"(getvar \"USERI1\")"), L"3");
  // Any argument that is not a short leaves USERI1 as it was; 70000 does not fit a short.
  for (const wchar_t* bad :
       {L"(set_sarvik_s 2.5)", L"(set_sarvik_s \"7\")", L"(set_sarvik_s)", L"(set_sarvik_s 70000)"}) {
    std::wstring printed;
    EXPECT_EQ(eval(bad, &printed), L"nil") << std::wstring(bad);
    EXPECT_EQ(printed, L"");
    EXPECT_EQ(eval(L"(get_sarvik_s)"), L"3") << std::wstring(bad);
  }
  EXPECT_EQ(eval(L"(set_sarvik_s -32768)"), L"nil");
  // The lowest short reads back as -32768, and get_sarvik_s ignores any arguments.
  EXPECT_EQ(eval(L"(get_sarvik_s 1 2)"), L"-32768") << "sign-extended; arguments ignored";
  EXPECT_EQ(simhost::lastCall().delta, simhost::Counters{});
}
