// Stored entity groups are packed: every item reads back exactly as it was
// given, whatever parts it uses, and the packs hold their texts as long as they
// live.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "db/db.h"

namespace {

using simhost::db::Item;
using simhost::db::Items;
using simhost::db::PackedItems;
using simhost::db::PackedXData;
using simhost::db::Text;
using simhost::db::XApp;

// Every part of an item, to the bit.
std::string bitsOf(const Item& it) {
  std::string out(reinterpret_cast<const char*>(&it.code), 2);
  out.append(reinterpret_cast<const char*>(&it.i), 4);
  out.append(reinterpret_cast<const char*>(it.p), 24);
  return out + "|" + std::string(it.s.str().begin(), it.s.str().end()) + "|" + std::to_string(it.s.size());
}

void expectSameItems(const Items& got, const Items& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(bitsOf(got[k]), bitsOf(want[k])) << what << ": item " << k;
}

Items sample() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double point[3] = {-0.0, 1e-310, nan};
  const double flat[3] = {1234567.891, -2.5, 0.0};
  const double last[3] = {0.0, 0.0, 7.0};
  Item name;
  name.code = -1;
  name.n[0] = 0x7E000020;
  name.n[1] = 0x454E54;
  Item everything = Item::point(1010, flat); // a text, a number and a point at once, as a test may make one
  everything.i = -70000;
  everything.s = L"x";
  Item codeOnly;
  codeOnly.code = -3;
  return {Item::str(100, L"AcDbPoint"),
          Item::point(10, point),
          Item::point(11, flat),
          Item::point(12, last),
          Item::real(40, -0.0),
          Item::real(41, 0.0),
          Item::num(70, 0),
          Item::num(90, -1),
          Item::num(62, 32767),
          Item::str(1, L""),
          Item::str(1000, std::wstring(L"a\0b", 3)),
          Item::str(1, std::wstring(300, L'\u00E9')),
          name,
          everything,
          codeOnly};
}

TEST(PackedItems, EveryItemReadsBackAsGiven) {
  const Items items = sample();
  const size_t texts = Text::distinctTexts();
  {
    const PackedItems packed(items);
    EXPECT_EQ(packed.size(), items.size());
    expectSameItems(packed.items(), items, "unpacked");
    Items walked;
    for (const Item& it : packed) walked.push_back(it);
    expectSameItems(walked, items, "walked");
    // Each prefix, so that every item is the last one once.
    for (size_t n = 0; n <= items.size(); ++n) {
      const Items prefix(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(n));
      PackedItems p;
      p = prefix;
      EXPECT_EQ(p.empty(), n == 0);
      expectSameItems(p.items(), prefix, "prefix");
    }
    // Copies and moves, and assignment to itself.
    PackedItems copy = packed;
    PackedItems moved = std::move(copy);
    EXPECT_TRUE(copy.empty()); // NOLINT: a moved-from pack is empty
    PackedItems assigned;
    assigned = moved;
    assigned = assigned; // NOLINT
    expectSameItems(assigned.items(), items, "assigned");
    moved = Items{};
    EXPECT_TRUE(moved.empty());
    expectSameItems(packed.items(), items, "the first pack after its copies changed");
    // Large: past the pooled sizes.
    Items many;
    for (int k = 0; k < 5000; ++k) many.push_back(k % 2 ? Item::num(70, k) : Item::str(1000, std::to_wstring(k % 7)));
    const PackedItems big(many);
    expectSameItems(big.items(), many, "five thousand items");
  }
  EXPECT_EQ(Text::distinctTexts(), texts) << "the texts go with the last pack that held them";
}

TEST(PackedItems, XDataSectionsReadBackInOrder) {
  const std::vector<XApp> sections = {
      {Text(L"SARVIK_PUNTEN"), {Item::str(1000, L"12.30"), Item::num(1070, 5)}},
      {Text(L"TIMBRIX_DTM"), {Item::str(1000, L"DTM")}},
      {Text(L"EMPTY"), {}},
      {Text(L"SARVIK_ELEV_MAP"), sample()},
  };
  const size_t texts = Text::distinctTexts();
  {
    PackedXData packed = sections;
    const std::vector<XApp> back = packed;
    ASSERT_EQ(back.size(), sections.size());
    size_t k = 0;
    for (const XApp& x : packed) {
      ASSERT_LT(k, sections.size());
      EXPECT_EQ(x.app.str(), sections[k].app.str());
      expectSameItems(x.items, sections[k].items, "walked section");
      expectSameItems(back[k].items, sections[k].items, "section");
      ++k;
    }
    EXPECT_EQ(k, sections.size());
    PackedXData none = std::vector<XApp>{};
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(none.begin() != none.end());
  }
  EXPECT_EQ(Text::distinctTexts(), texts);
}

} // namespace
