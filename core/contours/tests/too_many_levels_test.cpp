// An interval that would cut the faces at more levels than any survey has is
// refused before the first piece is cut.
#include "contours/tests/contours_fixture.h"
#include "simhost/interaction.h"

#include <cmath>

namespace {

class ContoursLimit : public contours_test::Contours {
protected:
  void TearDown() override {
    simhost::breakAtPoll(0);
    Contours::TearDown();
  }
  // Two faces apart, each rising from 0 to the height that the interval 2^-9 cuts
  // at n1 and n2 levels (0, 2^-9, ... below the top).
  void TwoFaces(double n1, double n2) {
    Restart();
    const double a = std::ldexp(1.0, -9);
    const ads_point p = {0, 0, 0}, q = {10, 0, 0}, r = {0, 10, n1 * a};
    const ads_point s = {20, 0, 0}, t = {30, 0, 0}, u = {20, 10, n2 * a};
    Face(p, q, r);
    Face(s, t, u);
    SelectFaces();
  }
};
MAIN_PLUGIN_FORMS(ContoursLimit);

TEST_P(ContoursLimit, MoreThanEightMillionLevelsAreRefused) {
  const std::wstring refused = L"\nError: the interval gives more than 8000000 contour pieces.";
  const struct {
    double n1, n2;
    std::wstring printed;
  } cases[] = {
      {4000000, 4000000, L"\nUser break\n"}, // cutting began: stopped at its first poll
      {4000000, 4000001, refused},
      {8000001, 0, refused},
  };
  for (const auto& c : cases) {
    TwoFaces(c.n1, c.n2);
    simhost::breakAtPoll(3); // polls 1 and 2 read the faces
    EXPECT_EQ(Run(L"\"v\" \"w\" faces 0.001953125 0"), c.printed) << c.n1 << " + " << c.n2;
    EXPECT_TRUE(Drawn().empty());
    EXPECT_FALSE(Registered()) << "the call ends before the chaining";
  }
  // A millimetre through a face 10 km high; the one level of the single-level mode is not counted.
  Restart();
  const ads_point p = {0, 0, 0}, q = {100, 0, 0}, r = {100, 100, 10000};
  Face(p, q, r);
  SelectFaces();
  simhost::breakAtPoll(2);
  EXPECT_EQ(Run(L"\"V\" \"x\" faces 0.001 0"), refused);
  EXPECT_TRUE(Drawn().empty());
  simhost::breakAtPoll(0);
  EXPECT_EQ(Run(L"\"V\" \"x\" faces 0.001 1"), L"");
  EXPECT_EQ(Drawn().size(), 1u);
}

} // namespace
