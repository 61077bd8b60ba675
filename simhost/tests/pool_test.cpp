// Blocks come from slabs shared by every size: a block keeps its bytes while it
// is out, and storage given back (an entity modified to another size, a drawing
// closed) serves what comes next instead of staying with its old size.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "drawing_fixture.h"
#include "pool.h"

namespace {

using simhost::detail::giveSized;
using simhost::detail::poolFigures;
using simhost::detail::takeSized;

// Many blocks of every size, out at once and given back in a shuffled order:
// each keeps what was written into it, is aligned for any object, and the slabs
// are all given back at the end, and their regions once asked for.
TEST(Pool, BlocksKeepTheirBytesWhateverTheirSizes) {
  const auto before = poolFigures();
  struct Out {
    unsigned char* p;
    size_t size;
    unsigned char mark;
  };
  std::vector<Out> out;
  std::mt19937 rng(49);
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 20000; ++k) {
      const size_t size = 1 + rng() % 1100; // some above the pooled sizes
      auto* p = static_cast<unsigned char*>(takeSized(size));
      const auto mark = static_cast<unsigned char>(rng());
      std::memset(p, mark, size);
      out.push_back({p, size, mark});
      ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u) << size;
    }
    std::shuffle(out.begin(), out.end(), rng);
    // Give back half, so that the next round mixes new blocks with old ones.
    const size_t keep = round < 2 ? out.size() / 2 : 0;
    for (size_t k = keep; k < out.size(); ++k) {
      const Out& o = out[k];
      ASSERT_TRUE(std::all_of(o.p, o.p + o.size, [&](unsigned char c) { return c == o.mark; })) << o.size;
      giveSized(o.p, o.size);
    }
    out.resize(keep);
  }
  const auto after = poolFigures();
  EXPECT_EQ(after.blocks, before.blocks);
  EXPECT_EQ(after.slabsInUse, before.slabsInUse);
  simhost::detail::returnFreeMemory();
  EXPECT_LE(poolFigures().regions, before.regions + 1) << "one empty region is kept, the others given back";
}

// Blocks of `size` bytes, `count` of them taken at once.
std::vector<void*> takeMany(size_t count, size_t size) {
  std::vector<void*> out(count);
  for (void*& p : out) p = takeSized(size);
  return out;
}
void giveAll(std::vector<void*>& blocks, size_t size) {
  for (void* p : blocks) giveSized(p, size);
  blocks.clear();
}

// Storage made and freed in turn keeps its regions from one round to the next,
// instead of giving them back to the system and faulting them in again; what
// stays empty while less is used goes back in time, and all of it (but one
// region) when a drawing closes.
TEST(Pool, EmptiedRegionsServeTheNextRoundsWhileTheyAreUsed) {
  constexpr size_t kSize = 48, kBig = 160000, kSmall = 8000; // about 8 regions, and half of one
  simhost::detail::returnFreeMemory();
  const auto base = poolFigures();
  std::vector<void*> blocks = takeMany(kBig, kSize);
  const size_t full = poolFigures().regions;
  ASSERT_GE(full, base.regions + 6);
  for (int round = 0; round < 3; ++round) {
    giveAll(blocks, kSize);
    EXPECT_EQ(poolFigures().regions, full) << "round " << round << ": the emptied regions wait for the next round";
    blocks = takeMany(kBig, kSize);
    EXPECT_EQ(poolFigures().regions, full) << "round " << round << ": and serve it";
  }
  giveAll(blocks, kSize);
  // Small rounds for a while: the regions the large ones used go back.
  for (int round = 0; round < 400; ++round) {
    blocks = takeMany(kSmall, kSize);
    giveAll(blocks, kSize);
  }
  EXPECT_LE(poolFigures().regions, base.regions + 3) << "of " << full;
  blocks = takeMany(kBig, kSize);
  giveAll(blocks, kSize);
  simhost::detail::returnFreeMemory();
  EXPECT_LE(poolFigures().regions, base.regions + 1) << "one empty region is kept, the others given back";
}

// Under the address sanitizer a block given back twice is reported and ends the
// process, as a heap block freed twice does; else it would be handed out twice.
TEST(PoolDeathTest, ABlockGivenBackTwiceIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  void* a = takeSized(64);
  void* b = takeSized(64);
  EXPECT_DEATH(
      {
        giveSized(a, 64);
        giveSized(a, 64);
      },
      "given back twice");
  giveSized(a, 64);
  giveSized(b, 64);
#else
  GTEST_SKIP() << "checked in the sanitizer build";
#endif
}

// An LWPOLYLINE of `vertices` vertices, made in the current drawing.
void makePolyline(int k, int vertices) {
  resbuf* list = acutBuildList(RTDXF0, L"LWPOLYLINE", 90, vertices, 0);
  resbuf* tail = list->rbnext;
  for (int v = 0; v < vertices; ++v) {
    tail->rbnext = acutNewRb(10);
    tail = tail->rbnext;
    tail->resval.rpoint[0] = k + 0.25 * v;
    tail->resval.rpoint[1] = 0.5 * (v % 2) + 1;
  }
  ASSERT_EQ(acdbEntMake(list), RTNORM);
  acutRelRb(list);
}

// Adds a vertex to the polyline through acdbEntGet and acdbEntMod.
void growPolyline(const ads_name e) {
  resbuf* list = acdbEntGet(e);
  ASSERT_NE(list, nullptr);
  resbuf* last = list;
  for (resbuf* rb = list; rb; rb = rb->rbnext) {
    if (rb->restype == 90) ++rb->resval.rlong;
    if (rb->restype == 10 || rb->restype == 42) last = rb;
  }
  resbuf* vertex = acutNewRb(10);
  vertex->resval.rpoint[0] = last->resval.rpoint[0] + 1;
  vertex->resval.rpoint[1] = 3;
  vertex->rbnext = last->rbnext;
  last->rbnext = vertex;
  EXPECT_EQ(acdbEntMod(list), RTNORM);
  acutRelRb(list);
}

// Slabs in use now, less `base`.
long slabsSince(const simhost::detail::PoolFigures& base) {
  return static_cast<long>(poolFigures().slabsInUse) - static_cast<long>(base.slabsInUse);
}

struct PoolStorage : simhost::testing::DrawingTest {};

// Polylines grown a vertex per acdbEntMod, every one once a round, end up in
// about the slabs of the same polylines made with their vertices: the storage of
// each size left behind serves the next.
TEST_F(PoolStorage, StorageLeftByEntModServesTheNextSize) {
  constexpr int kPolylines = 500, kVertices = 20;
  const auto base = poolFigures();
  long direct = 0;
  {
    const int other = simhost::newDrawing();
    for (int k = 0; k < kPolylines; ++k) makePolyline(k, kVertices);
    direct = slabsSince(base);
    simhost::closeDrawing(other);
    simhost::setCurrentDrawing(doc);
  }
  ASSERT_GT(direct, 4);
  std::vector<std::pair<int64_t, int64_t>> names;
  for (int k = 0; k < kPolylines; ++k) {
    makePolyline(k, 2);
    ads_name e;
    acdbEntLast(e);
    names.push_back({e[0], e[1]});
  }
  for (int v = 2; v < kVertices; ++v)
    for (const auto& [a, b] : names) {
      const ads_name e = {a, b};
      growPolyline(e);
    }
  const long grown = slabsSince(base);
  EXPECT_LE(grown, direct + 2) << "made with their vertices: " << direct << " slabs";
}

// A closed drawing gives its slabs back, and all but one of their regions: the
// next drawing, of entities of other sizes, takes no more from the system.
TEST_F(PoolStorage, StorageOfAClosedDrawingServesTheNext) {
  const auto base = poolFigures();
  const int first = simhost::newDrawing();
  acdbRegApp(L"POOLTEST");
  for (int k = 0; k < 40000; ++k) {
    const ads_point p = {k * 0.5, 1.0, 2.0};
    const std::wstring number = L"P" + std::to_wstring(k);
    resbuf* list = acutBuildList(RTDXF0, L"POINT", 10, p, -3, 1001, L"POOLTEST", 1000, number.c_str(), 0);
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
  }
  const auto full = poolFigures();
  ASSERT_GE(full.regions, base.regions + 2);
  simhost::closeDrawing(first);
  simhost::setCurrentDrawing(doc);
  const auto closed = poolFigures();
  EXPECT_EQ(closed.slabsInUse, base.slabsInUse);
  EXPECT_EQ(closed.blocks, base.blocks);
  EXPECT_LE(closed.regions, base.regions + 1);
  for (int k = 0; k < 8000; ++k) makePolyline(k, 8);
  EXPECT_GT(slabsSince(base), 0);
  EXPECT_LE(poolFigures().regions, full.regions);
}

} // namespace
