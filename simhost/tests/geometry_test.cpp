/*
 * Table tests for the host's geometry and real-to-text helpers, plus real parsing that must not
 * depend on the process locale. Each table row is run through the call, and the row's label is
 * streamed into every failure message so the failing case can be identified. The locale test
 * changes the process-wide C locale and restores it before returning, so later tests in the same
 * process see the locale they started with.
 */
#include <gtest/gtest.h>
#include <clocale>
#include <cmath>
#include <string>
#include "db/numbers.h"
#include "simhost/host.h"
#include "simhost/testapi.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(Geometry, IntersTable) {
  struct Case {
    const char* what;
    ads_point a1, a2, b1, b2;
    int teston;
    int rc;
    ads_point out; // expected when the lines meet
  } cases[] = {
      {"plan cross", {0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, 1, RTNORM, {1, 1, 0}},
      {"touching at an end counts", {0, 0, 0}, {1, 0, 0}, {1, -1, 0}, {1, 1, 0}, 1, RTNORM, {1, 0, 0}},
      {"off the segments with teston", {0, 0, 0}, {1, 0, 0}, {3, -1, 0}, {3, 1, 0}, 1, RTERROR, {3, 0, 0}},
      {"off the segments without teston", {0, 0, 0}, {1, 0, 0}, {3, -1, 0}, {3, 1, 0}, 0, RTNORM, {3, 0, 0}},
      {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, 0, RTERROR, {}},
      {"collinear", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, 0, RTERROR, {}},
      {"degenerate", {1, 1, 0}, {1, 1, 0}, {0, 0, 0}, {2, 2, 0}, 0, RTERROR, {}},
      {"skew far apart in 3D", {0, 0, 0}, {1, 0, 0}, {0.5, -1, 1}, {0.5, 1, 1}, 0, RTERROR, {}},
      {"skew within 1e-6 of the length",
       {0, 0, 0},
       {100, 0, 0},
       {50, -50, 3e-5},
       {50, 50, 3e-5},
       1,
       RTNORM,
       {50, 0, 1.5e-5}},
      {"same vertical plane", {0, 0, 0}, {10, 0, 10}, {0, 0, 5}, {10, 0, 5}, 1, RTNORM, {5, 0, 5}},
  };
  for (const auto& c : cases) {
    // The -99 sentinel shows whether acdbInters wrote the output point; rows that expect no
    // meeting check that all three coordinates kept it.
    ads_point out{-99, -99, -99};
    EXPECT_EQ(acdbInters(c.a1, c.a2, c.b1, c.b2, c.teston, out), c.rc) << c.what;
    // The "off the segments with teston" row returns RTERROR yet still expects the meeting point
    // (3, 0, 0) to be written, so it is counted as meeting by its label.
    const bool meets = c.rc == RTNORM || std::string(c.what).find("off the") == 0;
    for (int k = 0; k < 3; ++k) {
      if (meets) {
        EXPECT_NEAR(out[k], c.out[k], 1e-9) << c.what << " coordinate " << k;
      } else {
        EXPECT_EQ(out[k], -99) << c.what << ": output untouched";
      }
    }
  }
}

// 3D distance from (1,1,1) to (4,5,13) is sqrt(3² + 4² + 12²) = 13, while acutAngle ignores z and
// normalizes: (0,-1) from the origin is atan2(-1,0) = -pi/2, reported as 1.5 pi.
TEST(Geometry, DistanceAngleAndPolar) {
  const ads_point o{1, 1, 1}, p{4, 5, 13};
  EXPECT_DOUBLE_EQ(acutDistance(o, p), 13.0) << "distance in space";
  const ads_point w{0, -1, 7}, z{0, 0, 0};
  EXPECT_NEAR(acutAngle(z, w), 1.5 * kPi, 1e-15) << "plan angle in [0, 2pi)";
  EXPECT_EQ(acutAngle(o, o), 0.0);
  const ads_point up{1, 1, 50};
  EXPECT_EQ(acutAngle(o, up), 0.0) << "coincident in plan";
  ads_point r;
  // Polar from (1,1,1) at pi/2 over 2 gives (1,3,1); x is only near 1 because cos(pi/2) is not
  // exactly zero in doubles.
  acutPolar(o, kPi / 2, 2.0, r);
  EXPECT_NEAR(r[0], 1.0, 1e-15);
  EXPECT_DOUBLE_EQ(r[1], 3.0);
  EXPECT_EQ(r[2], 1.0) << "z unchanged";
}

// Unit 2 is decimal, and ties round away from zero (0.5 to 1, -0.5 to -1, 2.5 to 3). Results that
// round to zero print no minus sign (-0.4 and -0.0 give "0" and "0.00"), and a carry can add a
// digit (9.9999 at 3 gives "10.000").
TEST(Formatting, RToSTable) {
  struct Case {
    double v;
    int prec;
    const wchar_t* text;
  } cases[] = {
      {12.8, 4, L"12.8000"},
      {1250, 0, L"1250"},
      {-100, 0, L"-100"},
      {-2.8e-15, 0, L"0"},
      {-0.4, 0, L"0"},
      {0.5, 0, L"1"},
      {-0.5, 0, L"-1"},
      {2.5, 0, L"3"},
      {1.005, 2, L"1.00"}, // 1.005 is 1.00499999999999989... in binary
      {0.125, 2, L"0.13"}, // exact tie, away from zero
      {-0.125, 2, L"-0.13"},
      {104.0, 4, L"104.0000"},
      {0.0, 3, L"0.000"},
      {-0.0, 2, L"0.00"},
      {123456789.123456789, 8, L"123456789.12345679"},
      {1e20, 0, L"100000000000000000000"},
      {9.9999, 3, L"10.000"},
      {0.000049, 4, L"0.0000"},
  };
  for (const auto& c : cases) {
    ACHAR buf[64];
    ASSERT_EQ(acdbRToS(c.v, 2, c.prec, buf, 64), RTNORM) << c.v;
    EXPECT_STREQ(buf, c.text) << c.v << " at " << c.prec;
    ACHAR buf4[100];
    ASSERT_EQ(acdbRToS(c.v, 2, c.prec, buf4), RTNORM);
    EXPECT_STREQ(buf4, c.text) << "four-argument form";
  }
  // Events logged after this mark belong to the single call below, whose log text names the
  // four-argument form.
  const size_t mark = simhost::eventCount();
  ACHAR four[100];
  acdbRToS(1.5, 2, 1, four);
  const auto ev = simhost::events(mark);
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev.back().text, L"acdbRToS/4 1.5 unit 2 precision 1 -> 1.5") << "each call names its form";
  ACHAR small[5];
  // "12.8000" needs eight characters including the terminator, so a five-character buffer fails.
  EXPECT_EQ(acdbRToS(12.8, 2, 4, small, 5), RTERROR) << "does not fit";
  EXPECT_EQ(acdbRToS(12.8, 1, 4, small, 5), RTERROR) << "unit other than decimal";
  EXPECT_EQ(acdbRToS(NAN, 2, 2, small, 5), RTERROR);
  EXPECT_EQ(acdbRToS(1.0, 2, 9, small, 5), RTERROR);
}

TEST(Formatting, NumbersAreParsedInTheCLocaleWhateverTheProcessLocale) {
  const char* was = std::setlocale(LC_ALL, nullptr);
  // The name is copied because the pointer setlocale returns may be overwritten by the next
  // setlocale call.
  const std::string saved = was ? was : "C";
  // If none of these comma-decimal locales exists, the test still runs in the current locale and
  // only the failure message changes.
  const bool belgian = std::setlocale(LC_ALL, "fr_BE.UTF-8") || std::setlocale(LC_ALL, "nl_BE.UTF-8") ||
                       std::setlocale(LC_ALL, "de_DE.UTF-8");
  struct Case {
    const wchar_t* text;
    bool ok;
    double v;
  } cases[] = {{L"1.5", true, 1.5}, {L" -2.25 ", true, -2.25}, {L".5", true, 0.5},  {L"1e3", true, 1000},
               {L"+7", true, 7},    {L"1,5", false, 0},        {L"", false, 0},     {L"1.0x", false, 0},
               {L"nan", false, 0},  {L"0x10", false, 0},       {L"1e999", false, 0}};
  // Surrounding blanks, a leading dot, an exponent and a plus sign are accepted; commas, empty
  // text, trailing junk, nan, hex and out-of-range values are rejected.
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_EQ(simhost::parseReal(c.text, v), c.ok) << (belgian ? "comma locale " : "") << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.v);
    }
  }
  EXPECT_EQ(simhost::shortestReal(0.1), L"0.1");
  // Integral values keep a ".0" so the text still reads as a real.
  EXPECT_EQ(simhost::shortestReal(2.0), L"2.0");
  std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
