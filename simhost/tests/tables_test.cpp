// The symbol tables found by name: every lookup answers what a walk from the
// front comparing with sameName answers, through the table's own interface and
// through the host's.
#include <gtest/gtest.h>
#include <memory>
#include <algorithm>
#include <cwctype>
#include <random>
#include <string>
#include <vector>
#include "db/db.h"
#include "drawing_fixture.h"
#include "simhost/dxf.h"

namespace {

using simhost::db::NamedTable;
using simhost::testing::render;

struct Named {
  std::wstring name;
  int serial = 0;
};

// The literal lookup: the first record whose name is the same.
template <class T>
const Named* walk(const std::vector<T>& records, const std::wstring& name) {
  for (const auto& r : records) {
    const Named* n = nullptr;
    if constexpr (std::is_same_v<T, Named>) n = &r;
    else n = r.get();
    if (n && simhost::db::sameName(n->name, name)) return n;
  }
  return nullptr;
}

// Names whose letters fold and names whose characters must stay apart: ASCII
// and Latin letters compare without case; the division sign (0xF7) and the
// multiplication sign (0xD7), y with diaeresis (0xFF) and its capital (0x178),
// sharp s (0xDF) and Greek letters compare as they are.
const std::vector<std::wstring> kNames = {L"ELEV_1250",
                                          L"elev_1250",
                                          L"Elev_-100",
                                          L"ELEV_-100",
                                          L"0",
                                          L"CAF\u00C9",
                                          L"caf\u00E9",
                                          L"a\u00F7b",
                                          L"a\u00D7b",
                                          L"\u00FF",
                                          L"\u0178",
                                          L"\u00DF",
                                          L"\u00DF\u00DF",
                                          L"\u03B1",
                                          L"\u0391",
                                          L"A B",
                                          L"a  b",
                                          L"",
                                          L"x",
                                          L"X"};

TEST(NamedTables, LookupAnswersAsTheWalkOverManyRecordsAndCaseVariants) {
  NamedTable<Named> table;
  std::vector<Named> records;
  std::vector<std::wstring> queries = kNames;
  std::mt19937 random(7);
  // Enough records to grow the table several times; every tenth is another
  // spelling of an earlier name, which must keep finding the earlier record.
  const std::vector<int> checks = {6, 7, 8, 14, 15, 16, 30, 31, 32, 100, 600, 1999};
  for (int k = 0; k < 2000; ++k) {
    std::wstring name;
    if (k < static_cast<int>(kNames.size())) {
      name = kNames[static_cast<size_t>(k)];
    } else if (k % 10 == 0) {
      name = records[random() % records.size()].name;
      for (auto& c : name) {
        if (random() % 2) c = static_cast<wchar_t>(std::towlower(c));
        else c = static_cast<wchar_t>(std::towupper(c));
      }
    } else {
      name = L"Layer_" + std::to_wstring(k) + (k % 3 ? L"\u00E9" : L"\u00C9");
    }
    table.push_back({name, k});
    records.push_back({name, k});
    queries.push_back(name);
    queries.push_back(simhost::db::upper(name));
    queries.push_back(name + L"_");
    if (std::find(checks.begin(), checks.end(), k) == checks.end()) continue;
    for (const auto& q : queries) { // every lookup so far, around the table's growths
      const Named* expected = walk(records, q);
      const Named* found = table.find(q);
      ASSERT_EQ(found == nullptr, expected == nullptr) << "after " << k << " records, name '" << q << "'";
      if (found) {
        EXPECT_EQ(found->serial, expected->serial) << "name '" << q << "'";
      }
    }
  }
  ASSERT_EQ(table.size(), records.size());
  for (size_t k = 0; k < records.size(); ++k) EXPECT_EQ(table[k].serial, records[k].serial) << "order kept";
  // The case rules one by one.
  EXPECT_EQ(table.find(L"eLeV_1250")->serial, 0) << "the first of two spellings";
  EXPECT_EQ(table.find(L"CAF\u00E9")->serial, 5) << "Latin letters fold";
  EXPECT_EQ(table.find(L"a\u00D7B")->serial, 8) << "0xF7 is not the lower case of 0xD7";
  EXPECT_EQ(table.find(L"\u0178")->serial, 10) << "0xFF does not fold to 0x178";
  EXPECT_EQ(table.find(L"\u0391")->serial, 14) << "Greek letters are compared as they are";
  EXPECT_EQ(table.find(L"")->serial, 17);
  EXPECT_EQ(table.find(L"ab"), nullptr);

  table.clear();
  EXPECT_EQ(table.find(L"ELEV_1250"), nullptr) << "a cleared table finds nothing";
  table.push_back({L"elev_1250", 1});
  EXPECT_EQ(table.find(L"ELEV_1250")->serial, 1) << "and finds what is added afterwards";
}

// Blocks are held by pointer; a slot is empty while its block is read from a
// file. The walk skips an empty slot, and so does the lookup, until the block
// is back; a record of the same name added meanwhile is found instead.
TEST(NamedTables, EmptiedSlotFindsNothingUntilItsRecordIsBack) {
  NamedTable<std::unique_ptr<Named>> table;
  std::vector<std::unique_ptr<Named>> records;
  auto add = [&](const std::wstring& name, int serial) {
    table.push_back(std::make_unique<Named>(Named{name, serial}));
    records.push_back(std::make_unique<Named>(Named{name, serial}));
  };
  for (int k = 0; k < 40; ++k) add(L"B" + std::to_wstring(k), k);
  auto check = [&](const std::wstring& why) {
    for (int k = 0; k < 60; ++k)
      for (const std::wstring& q : {L"b" + std::to_wstring(k), L"B" + std::to_wstring(k)}) {
        const Named* expected = walk(records, q);
        const Named* found = table.find(q);
        ASSERT_EQ(found == nullptr, expected == nullptr) << why << ": " << q;
        if (found) {
          EXPECT_EQ(found->serial, expected->serial) << why << ": " << q;
        }
      }
  };
  std::unique_ptr<Named> out = std::move(table[3]);
  std::unique_ptr<Named> outOfWalk = std::move(records[3]);
  check(L"slot 3 empty");
  EXPECT_EQ(table.find(L"b3"), nullptr);
  for (int k = 40; k < 60; ++k) add(L"B" + std::to_wstring(k), k); // the table grows meanwhile
  check(L"slot 3 empty, the table grown");
  add(L"b3", 100);
  check(L"another b3 added");
  EXPECT_EQ(table.find(L"B3")->serial, 100);
  table[3] = std::move(out);
  records[3] = std::move(outOfWalk);
  check(L"slot 3 back");
  EXPECT_EQ(table.find(L"B3")->serial, 3) << "the first record again";
}

// The host's lookups go through the tables: records added by making entities,
// registering applications and loading a file are found in any case, under the
// spelling they were first given, among thousands of others.
struct HostTables : simhost::testing::DrawingTest {};

std::wstring search(const wchar_t* table, const std::wstring& name) {
  resbuf* rb = acdbTblSearch(table, name.c_str(), 0);
  std::wstring out = render(rb);
  acutRelRb(rb);
  return out;
}

int make(resbuf* list) {
  const int rc = acdbEntMake(list);
  acutRelRb(list);
  return rc;
}

TEST_F(HostTables, RecordsAreFoundByNameWithoutCaseAmongThousands) {
  const ads_point p{1, 2, 3};
  for (int k = 0; k < 5000; ++k) {
    const std::wstring layer = L"Elev_" + std::to_wstring(k) + L"\u00E9";
    ASSERT_EQ(make(acutBuildList(RTDXF0, L"POINT", 8, layer.c_str(), 10, p, 0)), RTNORM);
    const std::wstring app = L"App_" + std::to_wstring(k);
    ASSERT_EQ(acdbRegApp(app.c_str()), RTNORM);
  }
  // Another spelling names the same record and keeps its first spelling.
  ASSERT_EQ(make(acutBuildList(RTDXF0, L"POINT", 8, L"ELEV_4321\u00C9", 10, p, -3, 1001, L"APP_4321", 1000, L"x", 0)),
            RTNORM);
  ads_name last;
  ASSERT_EQ(acdbEntLast(last), RTNORM);
  simhost::EntityInfo info;
  ASSERT_TRUE(simhost::entityInfo(last, info));
  EXPECT_EQ(info.layer, L"Elev_4321\u00E9");
  resbuf* x = simhost::entityXData(last, L"app_4321");
  EXPECT_EQ(render(x), L"(1000 \"x\")");
  acutRelRb(x);
  EXPECT_EQ(search(L"LAYER", L"eLEV_17\u00C9"), L"(0 \"LAYER\")(2 \"Elev_17\u00E9\")(70 0)(62 7)(6 \"CONTINUOUS\")");
  EXPECT_EQ(search(L"LAYER", L"Elev_17e"), L"") << "e is not e acute";
  EXPECT_EQ(search(L"APPID", L"APP_4999"), L"(0 \"APPID\")(2 \"App_4999\")(70 0)");
  EXPECT_EQ(search(L"APPID", L"App_5000"), L"");
  // The standard records, a style and a linetype named in another case.
  EXPECT_EQ(search(L"LTYPE", L"Continuous"), L"(0 \"LTYPE\")(2 \"CONTINUOUS\")(70 0)(3 \"Solid line\")");
  ASSERT_EQ(make(acutBuildList(RTDXF0, L"TEXT", 10, p, 1, L"t", 7, L"STANDARD", 0)), RTNORM);
  ASSERT_EQ(make(acutBuildList(RTDXF0, L"LINE", 10, p, 11, p, 6, L"continuous", 0)), RTNORM);
  ASSERT_EQ(acdbEntLast(last), RTNORM);
  ASSERT_TRUE(simhost::entityInfo(last, info));
  EXPECT_EQ(info.linetype, L"CONTINUOUS");
  EXPECT_EQ(search(L"LAYER", L"0"), L"(0 \"LAYER\")(2 \"0\")(70 0)(62 7)(6 \"CONTINUOUS\")");
}

TEST_F(HostTables, BlocksAndTablesOfALoadedFileAreFound) {
  const ads_point p{1, 2, 3};
  ASSERT_EQ(make(acutBuildList(RTDXF0, L"BLOCK", 2, L"Mark", 10, p, 0)), RTNORM);
  ASSERT_EQ(make(acutBuildList(RTDXF0, L"POINT", 10, p, 0)), RTNORM);
  ASSERT_EQ(make(acutBuildList(RTDXF0, L"ENDBLK", 0)), RTNORM);
  for (int k = 0; k < 300; ++k) {
    const std::wstring layer = L"L" + std::to_wstring(k);
    ASSERT_EQ(make(acutBuildList(RTDXF0, L"INSERT", 2, L"MARK", 8, layer.c_str(), 10, p, 0)), RTNORM);
  }
  EXPECT_EQ(search(L"BLOCK", L"mark").substr(0, 30), L"(0 \"BLOCK\")(2 \"Mark\")(70 0)(10");
  std::string text;
  ASSERT_TRUE(simhost::drawingText(doc, text));
  // The loaded drawing's tables are filled anew from the file and found as before.
  const int loaded = simhost::openDrawingText(text, L"tables.dxf");
  ASSERT_GT(loaded, 0);
  ASSERT_EQ(simhost::currentDrawing(), loaded);
  EXPECT_EQ(search(L"BLOCK", L"MARK").substr(0, 30), L"(0 \"BLOCK\")(2 \"Mark\")(70 0)(10");
  EXPECT_EQ(search(L"LAYER", L"l299"), L"(0 \"LAYER\")(2 \"L299\")(70 0)(62 7)(6 \"CONTINUOUS\")");
  EXPECT_EQ(search(L"LAYER", L"L300"), L"");
  EXPECT_EQ(make(acutBuildList(RTDXF0, L"INSERT", 2, L"mark", 10, p, 0)), RTNORM);
  simhost::closeDrawing(loaded);
  simhost::setCurrentDrawing(doc);
}

} // namespace

namespace {

using simhost::db::Text;

// Texts of the database: one shared copy of each distinct text, released with
// its last holder; compared exactly (case included).
TEST(DatabaseTexts, EqualTextsShareOneCopyThatGoesWithItsLastHolder) {
  const size_t before = Text::distinctTexts();
  {
    Text a = L"SARVIK_VOLUME_RASTER";
    Text b = std::wstring(L"SARVIK_VOLUME_RASTER");
    Text lower = L"sarvik_volume_raster";
    Text withNul = std::wstring(L"a\0b", 3);
    Text empty = L"";
    EXPECT_EQ(Text::distinctTexts(), before + 3) << "the empty text takes no copy";
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == lower) << "texts compare with case";
    EXPECT_EQ(a.c_str(), b.c_str()) << "one copy";
    EXPECT_EQ(withNul.size(), 3u);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.str(), L"");
    EXPECT_EQ(a + L"!", L"SARVIK_VOLUME_RASTER!");
    EXPECT_TRUE(a == L"SARVIK_VOLUME_RASTER");
    std::vector<Text> many(1000, a);
    Text moved = std::move(many.back());
    many.pop_back();
    a = lower; // the first copy keeps its other holders
    EXPECT_EQ(b.str(), L"SARVIK_VOLUME_RASTER");
    b = b; // NOLINT: assignment to itself keeps the text
    EXPECT_EQ(b.str(), L"SARVIK_VOLUME_RASTER");
    many.clear();
    moved = Text();
    EXPECT_EQ(Text::distinctTexts(), before + 3);
    b = L"";
    EXPECT_EQ(Text::distinctTexts(), before + 2) << "released with its last holder";
  }
  EXPECT_EQ(Text::distinctTexts(), before);
}

// Many texts come and go in any order (a drawing opened, changed, closed):
// every text still held is found again as its one copy, and every copy goes.
TEST(DatabaseTexts, EveryTextHeldIsFoundWhateverWentBeforeIt) {
  const size_t before = Text::distinctTexts();
  constexpr int kTexts = 20000;
  std::vector<Text> held;
  for (int k = 0; k < kTexts; ++k) held.emplace_back(L"T" + std::to_wstring(k * 7919 % 100003));
  for (int round : {3, 2, 1}) { // the last leaves the table mostly empty: it shrinks
    for (int k = round; k < kTexts; k += round + 1) held[k] = Text();
    size_t left = 0;
    for (int k = 0; k < kTexts; ++k) {
      if (held[k].empty()) continue;
      ++left;
      if (!(Text(held[k].str()) == held[k])) {
        ADD_FAILURE() << "text " << k << " not found after others went";
        break;
      }
    }
    EXPECT_EQ(Text::distinctTexts(), before + left);
  }
  held.clear();
  EXPECT_EQ(Text::distinctTexts(), before);
}

TEST_F(HostTables, EntitiesShareTheirTexts) {
  const ads_point p{1, 2, 3};
  ASSERT_EQ(acdbRegApp(L"SARVIK_ELEV_MAP"), RTNORM);
  size_t afterTen = 0;
  for (int k = 0; k < 1000; ++k) {
    ASSERT_EQ(make(acutBuildList(RTDXF0, L"3DFACE", 8, L"ELEV_1250", 10, p, 11, p, 12, p, -3, 1001, L"SARVIK_ELEV_MAP",
                                 1000, L"DTM", 0)),
              RTNORM);
    if (k == 9) afterTen = Text::distinctTexts();
  }
  EXPECT_EQ(Text::distinctTexts(), afterTen) << "type, layer, marker, application and surface name: one copy each";
  ads_name last;
  ASSERT_EQ(acdbEntLast(last), RTNORM);
  resbuf* x = simhost::entityXData(last, L"sarvik_elev_map");
  EXPECT_EQ(render(x), L"(1000 \"DTM\")");
  acutRelRb(x);
}

} // namespace
