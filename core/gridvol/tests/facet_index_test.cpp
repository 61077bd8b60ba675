// The inclusive point test and the facet index against the walk of the list.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "gridvol/facet_index.h"
#include "gridvol/tests/literal_walk.h"

namespace {

// Face lists built in the order given, freed at the end.
class FaceList {
public:
  ~FaceList() { MAIN_FreeFacets(&head_); }
  // A facet with corners A, B, C appended at the tail.
  const FACET_NODE* Add(const ads_point a, const ads_point b, const ads_point c) {
    FACET_NODE f{};
    for (int i = 0; i < 3; ++i) f.A[i] = a[i], f.B[i] = b[i], f.C[i] = c[i];
    MAIN_AppendFacet(&head_, &f);
    const FACET_NODE* last = head_;
    while (last->next) last = last->next;
    return last;
  }
  const FACET_NODE* head() const { return head_; }

private:
  FACET_NODE* head_ = nullptr;
};

TEST(PointOnFacet, EdgesAndCornersHoldTheOtherSenseAndSliversDoNot) {
  const ads_point a = {0, 0, 0}, b = {4, 0, 0}, c = {0, 4, 0};
  FACET_NODE ccw{}, cw{}, flat{};
  for (int i = 0; i < 3; ++i) ccw.A[i] = a[i], ccw.B[i] = b[i], ccw.C[i] = c[i];
  for (int i = 0; i < 3; ++i) cw.A[i] = a[i], cw.B[i] = c[i], cw.C[i] = b[i];
  for (int i = 0; i < 2; ++i) flat.A[i] = 0, flat.B[i] = 1, flat.C[i] = 2;
  struct Case {
    double x, y;
    int ccw;
  } cases[] = {
      {1, 1, 1},      {0, 0, 1},       {4, 0, 1}, {0, 4, 1},
      {2, 0, 1},      {0, 2, 1},       {2, 2, 1},                 // inside, corners, edges
      {2.0001, 2, 0}, {-0.0001, 1, 0}, {5, 0, 0}, {4, -1e-12, 0}, // just outside
  };
  for (const Case& k : cases) {
    const ads_point p = {k.x, k.y, 0};
    EXPECT_EQ(MAIN_PointOnFacet(p, &ccw), k.ccw) << k.x << " " << k.y;
    EXPECT_EQ(MAIN_PointOnFacet(p, &cw), 0) << "clockwise " << k.x << " " << k.y;
  }
  const ads_point onLine = {1, 1, 0};
  EXPECT_EQ(MAIN_PointOnFacet(onLine, &flat), 0) << "a facet of zero plan area holds nothing";
  // The strict test leaves points on an edge out; the inclusive one keeps them.
  int flag = 1;
  const ads_point edge = {2, 2, 0};
  EXPECT_EQ(MAIN_PointInFacet(edge, &ccw, &flag), 0);
}

TEST(FacetIndex, EmptyListAndOverlapsAnswerTheFirstFacetInListOrder) {
  FaceList none;
  MAIN_FACET_INDEX empty(none.head());
  const ads_point p = {1, 1, 0};
  EXPECT_EQ(empty.Find(p), nullptr);

  // Two facets over the same plan triangle and a third over half of it.
  FaceList list;
  const ads_point a = {0, 0, 1}, b = {4, 0, 1}, c = {0, 4, 1};
  const ads_point a5 = {0, 0, 5}, b5 = {4, 0, 5}, c5 = {0, 4, 5};
  const ads_point m = {2, 0, 9};
  const FACET_NODE* small = list.Add(a5, m, c5);
  const FACET_NODE* low = list.Add(a, b, c);
  list.Add(a5, b5, c5);
  MAIN_FACET_INDEX index(list.head());
  const ads_point inSmall = {0.5, 1, 0}, outsideSmall = {3, 0.5, 0}, shared = {2, 0, 0};
  EXPECT_EQ(index.Find(inSmall), small);
  EXPECT_EQ(index.Find(outsideSmall), low);
  EXPECT_EQ(index.Find(shared), small) << "a corner of the first facet";
  double z = 0;
  ASSERT_TRUE(index.Elevation(outsideSmall, &z));
  EXPECT_DOUBLE_EQ(z, 1.0);
  const ads_point far = {100, 100, 0};
  EXPECT_FALSE(index.Elevation(far, &z));
}

// Random TINs: a jittered grid of triangles, with overlapping and clockwise
// facets and a few long slivers mixed in; grid points, corners and edge
// midpoints all answer exactly what the walk answers.
TEST(FacetIndex, AnswersWhatTheWalkOfTheListAnswers) {
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> jitter(-0.3, 0.3), height(0, 20);
  for (int round = 0; round < 4; ++round) {
    const double origin = round == 3 ? 152300.0 : 0.0; // survey coordinates in the last round
    const int n = 12;
    std::vector<std::vector<std::array<double, 3>>> v(n + 1, std::vector<std::array<double, 3>>(n + 1));
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j)
        v[i][j] = {origin + i + (round % 2 ? jitter(random) : 0.0), origin + j + (round % 2 ? jitter(random) : 0.0),
                   height(random)};
    FaceList list;
    std::vector<std::array<double, 3>> probes;
    auto add = [&](const std::array<double, 3>& a, const std::array<double, 3>& b, const std::array<double, 3>& c) {
      const ads_point pa = {a[0], a[1], a[2]}, pb = {b[0], b[1], b[2]}, pc = {c[0], c[1], c[2]};
      list.Add(pa, pb, pc);
      for (const auto* q : {&a, &b, &c}) probes.push_back({(*q)[0], (*q)[1], 0});
      probes.push_back({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, 0});
      probes.push_back({(b[0] + c[0]) / 2, (b[1] + c[1]) / 2, 0});
    };
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        add(v[i][j], v[i + 1][j], v[i + 1][j + 1]);
        add(v[i][j], v[i + 1][j + 1], v[i][j + 1]);
        if ((i + j) % 7 == 0) add(v[i][j], v[i][j + 1], v[i + 1][j + 1]); // clockwise: holds nothing
      }
    add(v[0][0], v[n][1], v[n][0]); // a long sliver over the others
    add({origin + 2, origin + 2, 50}, {origin + 9, origin + 3, 50}, {origin + 5, origin + 10, 50}); // an overlap
    for (double x = -1; x <= n + 1; x += 0.25)
      for (double y = -1; y <= n + 1; y += 0.5) probes.push_back({origin + x, origin + y, 0});

    MAIN_FACET_INDEX index(list.head());
    int held = 0;
    for (const auto& p : probes) {
      const FACET_NODE* expected = gridvol_test::FirstHolder(list.head(), p.data());
      ASSERT_EQ(index.Find(p.data()), expected) << "round " << round << " at " << p[0] << " " << p[1];
      held += expected != nullptr;
    }
    EXPECT_GT(held, static_cast<int>(probes.size()) / 2) << "most probes lie on the surface";
  }
}

} // namespace
