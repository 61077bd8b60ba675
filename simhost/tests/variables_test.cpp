// Host variables through acedGetVar / acedSetVar.
#include <gtest/gtest.h>
#include "simhost/testapi.h"

namespace {
// Builds a zeroed resbuf tagged RTSHORT that carries v, the form acedSetVar is given for short
// variables such as USERI1 and LUPREC.
resbuf shortItem(short v) {
  resbuf rb{};
  rb.restype = RTSHORT;
  rb.resval.rint = v;
  return rb;
}
} // namespace

// Variable names match without case: "useri1" sets the value and "UserI1" reads it back. A real is
// refused with RTERROR and leaves -3 in place.
TEST(Variables, UserI1IsAShortPerDrawing) {
  simhost::resetSession(true);
  resbuf rb{};
  ASSERT_EQ(acedGetVar(L"USERI1", &rb), RTNORM);
  EXPECT_EQ(rb.restype, RTSHORT);
  EXPECT_EQ(rb.resval.rint, 0);
  resbuf v = shortItem(-3);
  EXPECT_EQ(acedSetVar(L"useri1", &v), RTNORM);
  resbuf real{};
  real.restype = RTREAL;
  real.resval.rreal = 2.0;
  EXPECT_EQ(acedSetVar(L"USERI1", &real), RTERROR) << "wrong type";
  ASSERT_EQ(acedGetVar(L"UserI1", &rb), RTNORM);
  EXPECT_EQ(rb.resval.rint, -3);
  const int first = simhost::currentDrawing();
  // The new drawing becomes current and reads USERI1 as 0, so the value belongs to each drawing.
  simhost::newDrawing();
  ASSERT_EQ(acedGetVar(L"USERI1", &rb), RTNORM);
  EXPECT_EQ(rb.resval.rint, 0) << "stored in each drawing";
  simhost::setCurrentDrawing(first);
  ASSERT_EQ(acedGetVar(L"USERI1", &rb), RTNORM);
  EXPECT_EQ(rb.resval.rint, -3);
}

TEST(Variables, TypesAccessAndHostStrings) {
  simhost::resetSession(true);
  const simhost::Counters before = simhost::counters();
  resbuf rb{};
  ASSERT_EQ(acedGetVar(L"ACADVER", &rb), RTNORM);
  ASSERT_EQ(rb.restype, RTSTR);
  EXPECT_NE(std::wstring(rb.resval.rstring).rfind(L"15", 0), 0u);
  // The returned string counts as one live host string until acutDelString frees it, after which
  // the counters equal their starting values.
  EXPECT_EQ(simhost::counters().strings, before.strings + 1) << "a host string the caller frees";
  acutDelString(rb.resval.rstring);
  EXPECT_EQ(simhost::counters(), before);
  ASSERT_EQ(acedGetVar(L"VIEWCTR", &rb), RTNORM);
  EXPECT_EQ(rb.restype, RT3DPOINT);
  ASSERT_EQ(acedGetVar(L"screensize", &rb), RTNORM);
  EXPECT_EQ(rb.restype, RTPOINT);
  EXPECT_EQ(rb.resval.rpoint[0], 800.0);
  ASSERT_EQ(acedGetVar(L"VIEWSIZE", &rb), RTNORM);
  EXPECT_EQ(rb.resval.rreal, 100.0);
  // VIEWSIZE is read-only, so even writing back its own value fails.
  EXPECT_EQ(acedSetVar(L"VIEWSIZE", &rb), RTERROR) << "read-only";
  ASSERT_EQ(acedGetVar(L"CDATE", &rb), RTNORM);
  EXPECT_GT(rb.resval.rreal, 20200101.0);
  EXPECT_EQ(acedGetVar(L"NOSUCHVAR", &rb), RTERROR);
  resbuf luprec = shortItem(9);
  EXPECT_EQ(acedSetVar(L"LUPREC", &luprec), RTERROR);
  // With no drawing open, a per-drawing variable cannot be read; the last reset opens a drawing
  // again.
  simhost::resetSession(false);
  EXPECT_EQ(acedGetVar(L"USERI1", &rb), RTERROR) << "no drawing open";
  simhost::resetSession(true);
}
