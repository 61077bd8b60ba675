/*
 * Tests SortLines and its helpers by sorting CR LF texts with up to three keys and comparing the
 * output with an expected text. Column and Range build an active key that reads a delimited field
 * or a span of characters. Desc, Numbers, NoCase, Ignoring and Except each take a key by value and
 * return it with one more field set, so calls nest. Sort hands keys straight to SortLines, while
 * SortMode first turns a mode and optional levels into keys through PrepareSortKeys. The last test
 * checks random texts against a reference built on std::stable_sort.
 */
#include "text/sort_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/fake_classifier.h"

namespace {

// Lines joined by CR LF.
std::u16string Lines(std::initializer_list<std::u16string> lines) {
  std::u16string text;
  for (const auto& l : lines) {
    // Comparing addresses with lines.begin() puts CR LF before every element but the first, so
    // there is no trailing line end: {u"a", u""} gives a CR LF, and a list of one empty string
    // gives an empty text.
    if (&l != lines.begin()) text += u"\r\n";
    text += l;
  }
  return text;
}

// Fields are counted from 0 and empty fields count: split at ';', x;;y has column 0 x, column 1
// empty and column 2 y. A line with fewer fields gets an empty key, which sorts before any
// non-empty key.
SortKey Column(int column, const char16_t* delimiters = u"\t") {
  SortKey k;
  k.sorts = 1;
  k.byColumn = 1;
  k.column = column;
  k.delimiters = delimiters;
  return k;
}
// Both ends are character positions counted from 0 and taken inclusively, with the end cut to the
// line's last character: Range(2, 4) gives cd for abcd and an empty key for zz, just as the
// reference cut in the last test computes it.
SortKey Range(int from, int to) {
  SortKey k;
  k.sorts = 1;
  k.byColumn = 0;
  k.rangeFrom = from;
  k.rangeTo = to;
  return k;
}
// Each modifier copies the key, changes one field and returns it, so Desc(Numbers(Column(0))) is a
// descending numeric key on the first column.
SortKey Desc(SortKey k) {
  k.ascending = 0;
  return k;
}
SortKey Numbers(SortKey k) {
  k.asNumbers = 1;
  return k;
}
SortKey NoCase(SortKey k) {
  k.ignoreCase = 1;
  return k;
}
SortKey Ignoring(SortKey k, const char16_t* set) {
  k.ignoreSet = set;
  return k;
}
SortKey Except(SortKey k, const char16_t* set) {
  k.exceptSet = set;
  return k;
}

// out starts as a marker text, so a call that wrote nothing would fail the comparison visibly; k1
// and k2 default to SortKey{}, the value the tables give unused levels.
std::u16string Sort(const std::u16string& text, SortKey k0, SortKey k1 = {}, SortKey k2 = {}) {
  const SortKey keys[kSortKeyLevels] = {k0, k1, k2};
  std::u16string out = u"(untouched)";
  EXPECT_TRUE(SortLines(text, out, keys));
  return out;
}

// Without levels a default-constructed array is passed; modes 1 and 2 sort whole lines ascending
// and descending whatever the levels say, while mode 0 sorts by the levels.
std::u16string SortMode(const std::u16string& text, int mode, const SortLevel* levels = nullptr) {
  SortLevel none[kSortKeyLevels];
  SortKey keys[kSortKeyLevels];
  EXPECT_TRUE(PrepareSortKeys(mode, levels ? levels : none, keys));
  std::u16string out;
  EXPECT_TRUE(SortLines(text, out, keys));
  return out;
}

struct Row {
  const char* what;
  std::u16string in;
  SortKey k0, k1, k2;
  std::u16string out;
};

// One FakeClassifierScope covers every row of the table; a row's label is printed only when its
// output differs.
void RunRows(const std::vector<Row>& rows) {
  FakeClassifierScope fake;
  for (const Row& r : rows) EXPECT_EQ(Sort(r.in, r.k0, r.k1, r.k2), r.out) << r.what;
}

} // namespace

TEST(SortLines, WholeLinesAscendingAndDescending) {
  struct Case {
    std::u16string in, ascending, descending;
  } cases[] = {
      {u"", u"", u""},
      {u"just one line", u"just one line", u"just one line"},
      {Lines({u"b", u"B", u"a"}), Lines({u"B", u"a", u"b"}), Lines({u"b", u"a", u"B"})},
      {Lines({u"ab", u"a", u""}), Lines({u"", u"a", u"ab"}), Lines({u"ab", u"a", u""})},
      // Code order of UTF-16 units: an accented letter after z, CR and LF alone are characters.
      {Lines({u"\u00e9", u"z", u"a\nb", u"a\r"}), Lines({u"a\nb", u"a\r", u"z", u"\u00e9"}),
       Lines({u"\u00e9", u"z", u"a\r", u"a\nb"})},
      // A trailing CR LF is an empty last line.
      {u"b\r\na\r\n", Lines({u"", u"a", u"b"}), Lines({u"b", u"a", u""})},
  };
  // Both directions use plain UTF-16 code order: B (0x42) sorts before a and b, and the accented
  // letter (0xE9) after z.
  for (const Case& c : cases) {
    EXPECT_EQ(SortMode(c.in, 1), c.ascending) << testing::PrintToString(c.in);
    EXPECT_EQ(SortMode(c.in, 2), c.descending) << testing::PrintToString(c.in);
  }
}

TEST(SortLines, ColumnsAndRanges) {
  // In the row 'key ends before the next delimiter', column 0 ties a;b;z and a;c;a, so column 1
  // decides b before c and the fields after it never count.
  RunRows({
      {"column 1 of x;;y is empty", Lines({u"a;b;c", u"x;;y"}), Column(1, u";"), {}, {}, Lines({u"x;;y", u"a;b;c"})},
      {"column 2 of x;;y is y", Lines({u"x;;y", u"a;b;c"}), Column(2, u";"), {}, {}, Lines({u"a;b;c", u"x;;y"})},
      {"fewer columns: empty key first",
       Lines({u"a\tz", u"b", u"c\ta"}),
       Column(1),
       {},
       {},
       Lines({u"b", u"c\ta", u"a\tz"})},
      {"several delimiters",
       Lines({u"1,c", u"2;b", u"3 a"}),
       Column(1, u",; "),
       {},
       {},
       Lines({u"3 a", u"2;b", u"1,c"})},
      {"key ends before the next delimiter",
       Lines({u"a;b;z", u"a;c;a"}),
       Column(0, u";"),
       Column(1, u";"),
       {},
       Lines({u"a;b;z", u"a;c;a"})},
      {"no delimiter: column 0 is the line",
       Lines({u"b\tx", u"a\ty"}),
       Column(0, u""),
       {},
       {},
       Lines({u"a\ty", u"b\tx"})},
      {"no delimiter: column 1 empty for all",
       Lines({u"b", u"c", u"a"}),
       Column(1, u""),
       {},
       {},
       Lines({u"b", u"c", u"a"})},
      {"range 2..4: short line empty, 4 chars give cd",
       Lines({u"abcd", u"zz", u"xxab"}),
       Range(2, 4),
       {},
       {},
       Lines({u"zz", u"xxab", u"abcd"})},
      {"range end before start: empty keys", Lines({u"b", u"a"}), Range(3, 1), {}, {}, Lines({u"b", u"a"})},
      {"range to the end of the line", Lines({u"xb", u"xa"}), Range(1, 0x7FFFFFFF), {}, {}, Lines({u"xa", u"xb"})},
      // Positions and columns outside every line are never used.
      {"negative range start", Lines({u"b", u"a"}), Range(-1, 5), {}, {}, Lines({u"b", u"a"})},
      {"negative column", Lines({u"b", u"a"}), Column(-2), {}, {}, Lines({u"b", u"a"})},
      {"huge column", Lines({u"b\tb", u"a\ta"}), Column(0x7FFFFFFF), {}, {}, Lines({u"b\tb", u"a\ta"})},
  });
}

TEST(SortLines, NumbersCompareTheirLeadingRun) {
  // A number key is the leading run of digits and letters with case folded: a longer run is
  // greater and runs of equal length compare by character, so 007 sorts after 10, and -5, whose
  // run is empty, before 3. Equal runs, such as 5 in 5.9, 5.1 and 5 x, keep the input order.
  RunRows({
      {"9, 10, 100", Lines({u"10", u"9", u"100"}), Numbers(Column(0)), {}, {}, Lines({u"9", u"10", u"100"})},
      {"longer run is greater", Lines({u"007", u"10"}), Numbers(Column(0)), {}, {}, Lines({u"10", u"007"})},
      {"-5 has an empty run", Lines({u"a", u"3", u"-5"}), Numbers(Column(0)), {}, {}, Lines({u"-5", u"3", u"a"})},
      {"descending", Lines({u"10", u"9", u"100"}), Desc(Numbers(Column(0))), {}, {}, Lines({u"100", u"10", u"9"})},
      {"after the run nothing counts",
       Lines({u"5.9", u"5.1", u"5 x"}),
       Numbers(Column(0)),
       {},
       {},
       Lines({u"5.9", u"5.1", u"5 x"})},
      {"blank before the number", Lines({u" 1", u"2"}), Numbers(Column(0)), {}, {}, Lines({u" 1", u"2"})},
      {"letters fold case", Lines({u"B1", u"a2"}), Numbers(Column(0)), {}, {}, Lines({u"a2", u"B1"})},
      {"letters from 256 up",
       Lines({u"\u0431", u"\u0430", u"12"}),
       Numbers(Column(0)),
       {},
       {},
       Lines({u"\u0430", u"\u0431", u"12"})},
      {"numbers of a range", Lines({u"x=12", u"y=3"}), Numbers(Range(2, 9)), {}, {}, Lines({u"y=3", u"x=12"})},
      {"ignore sets play no part",
       Lines({u"1a", u"1b"}),
       Desc(Numbers(Ignoring(Column(0), u"b"))),
       {},
       {},
       Lines({u"1b", u"1a"})},
  });
}

// Runs far longer than the first characters a comparison looks at: the longer is still the greater,
// whatever characters they begin with.
TEST(SortLines, LongNumberRunsCompareByLength) {
  struct Case {
    std::size_t shorter, longer;
  } cases[] = {{70000, 80000}, {65535, 65536}, {65534, 65535}, {0xFFFF + 1, 0x1FFFF + 1}};
  // Every pair sets a shorter run of b's against a longer run of a's; comparing only leading
  // characters would put the b's last, so the expected order shows that length alone decides.
  for (const Case& c : cases) {
    // The shorter run begins with the greater character.
    const std::u16string small(c.shorter, u'b'), large(c.longer, u'a');
    for (const bool ascending : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.shorter << " against " << c.longer << (ascending ? " ascending" : ""));
      const SortKey key = ascending ? Numbers(Column(0)) : Desc(Numbers(Column(0)));
      const std::u16string out = Sort(Lines({large, small}), key);
      // The first CR sits at the length of the first line, which tells which run came first
      // without comparing tens of thousands of characters.
      const std::size_t firstLine = out.find(u'\r');
      ASSERT_NE(firstLine, std::u16string::npos);
      EXPECT_EQ(firstLine, ascending ? c.shorter : c.longer);
      EXPECT_EQ(out.size(), c.shorter + c.longer + 2);
    }
  }
}

TEST(SortLines, TextTranslation) {
  // Ignoring the dash turns a-c into ac, which sorts after ab. In 'ignore wins over except', the
  // except set keeps every character, then the ignore set drops the digits, leaving a for 2a and b
  // for 1b, so the order stays.
  RunRows({
      {"ignore case keeps a and A in order",
       Lines({u"a", u"A", u"a"}),
       NoCase(Column(0)),
       {},
       {},
       Lines({u"a", u"A", u"a"})},
      {"ignore case, then another level",
       Lines({u"a\t2", u"A\t1"}),
       NoCase(Column(0)),
       Column(1),
       {},
       Lines({u"A\t1", u"a\t2"})},
      {"ignored characters are skipped",
       Lines({u"a-c", u"ab"}),
       Ignoring(Column(0), u"-"),
       {},
       {},
       Lines({u"ab", u"a-c"})},
      {"ignored characters left over",
       Lines({u"ab--", u"ab"}),
       Ignoring(Column(0), u"-"),
       {},
       {},
       Lines({u"ab--", u"ab"})},
      {"except digits sorts by digits",
       Lines({u"b2x", u"z1", u"a3"}),
       Except(Column(0), u"0123456789"),
       {},
       {},
       Lines({u"z1", u"b2x", u"a3"})},
      {"empty except set: order stays",
       Lines({u"c", u"a", u"b"}),
       Except(Column(0), u""),
       {},
       {},
       Lines({u"c", u"a", u"b"})},
      {"ignore wins over except",
       Lines({u"2a", u"1b"}),
       Ignoring(Except(Column(0), u"12ab"), u"12"),
       {},
       {},
       Lines({u"2a", u"1b"})},
      // Case folding maps only characters still counted: A is ignored with the except set a.
      {"folding after the except set",
       Lines({u"ay", u"Ax"}),
       NoCase(Except(Column(0), u"a")),
       {},
       {},
       Lines({u"Ax", u"ay"})},
  });
}

TEST(SortLines, LevelsDirectionsAndTies) {
  const std::u16string people = Lines({u"b\t1\tx", u"a\t2\ty", u"b\t1\tw", u"a\t1\tz"});
  // In people, column 0 puts the a rows first and the descending numbers put 2 before 1 among
  // them; the two b rows tie on both levels and keep their input order. With level 1 empty, level
  // 2 is not used, so x still precedes w.
  RunRows({
      {"two levels",
       people,
       Column(0),
       Desc(Numbers(Column(1))),
       {},
       Lines({u"a\t2\ty", u"a\t1\tz", u"b\t1\tx", u"b\t1\tw"})},
      {"three levels", people, Column(0), Column(1), Column(2),
       Lines({u"a\t1\tz", u"a\t2\ty", u"b\t1\tw", u"b\t1\tx"})},
      {"level 2 takes no part without level 1",
       people,
       Column(0),
       {},
       Column(2),
       Lines({u"a\t2\ty", u"a\t1\tz", u"b\t1\tx", u"b\t1\tw"})},
      {"ties keep their order descending",
       Lines({u"a\t2", u"b\t1", u"a\t1"}),
       Desc(Column(0)),
       {},
       {},
       Lines({u"b\t1", u"a\t2", u"a\t1"})},
      {"equal lines keep their order",
       Lines({u"k\t3", u"k\t1", u"k\t2"}),
       Desc(Column(0)),
       {},
       {},
       Lines({u"k\t3", u"k\t1", u"k\t2"})},
  });
}

TEST(SortLines, CompareTextAndNumbers) {
  std::vector<std::uint16_t> identity(65536), ignoreDash(65536);
  for (std::size_t c = 0; c < identity.size(); ++c) identity[c] = ignoreDash[c] = static_cast<std::uint16_t>(c);
  // Mapping '-' to 0 makes the text comparison skip it: -a- equals a, and --- equals the empty
  // string.
  ignoreDash[u'-'] = 0;
  struct Case {
    std::u16string a, b;
    const std::vector<std::uint16_t>* table; // nullptr: as numbers
    int sign;
  } cases[] = {
      {u"abc", u"abd", &identity, -1}, {u"ab", u"abc", &identity, -1}, {u"", u"", &identity, 0},
      {u"\uffff", u"a", &identity, 1}, {u"-a-", u"a", &ignoreDash, 0}, {u"a-", u"a-b", &ignoreDash, -1},
      {u"---", u"", &ignoreDash, 0},   {u"10", u"9", nullptr, 1},      {u"Ab", u"aB", nullptr, 0},
      {u"", u"-5", nullptr, 0},        {u"0", u"", nullptr, 1},
  };
  for (const Case& c : cases) {
    // Only the sign is checked: (d > 0) - (d < 0) turns any result into -1, 0 or 1. As numbers, Ab
    // equals aB because case folds, and the empty string equals -5 because both runs are empty.
    const int d = c.table ? CompareSortText(c.a, c.b, c.table->data()) : CompareSortNumbers(c.a, c.b);
    EXPECT_EQ((d > 0) - (d < 0), c.sign) << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
  }
}

TEST(SortLines, PrepareKeysFromTheLevels) {
  const char16_t delims[] = u";", ignore[] = u"-", except[] = u"0123";
  SortLevel levels[kSortKeyLevels];
  levels[0].column = 2;
  levels[0].delimiters = reinterpret_cast<const SettingsChar*>(delims);
  levels[0].ignoreCase = 1;
  levels[0].ignoreSet = reinterpret_cast<const SettingsChar*>(ignore); // not in use
  levels[1].byColumn = 0;
  levels[1].column = 7;
  levels[1].rangeFrom = 3;
  levels[1].rangeTo = 5;
  levels[1].ascending = 0;
  levels[1].asText = 0;
  levels[1].ignoreChars = 1;
  levels[1].ignoreSet = reinterpret_cast<const SettingsChar*>(ignore);
  levels[1].ignoreAllExcept = 1;
  levels[1].exceptSet = reinterpret_cast<const SettingsChar*>(except);
  levels[2].sorts = 0;
  levels[2].ignoreAllExcept = 1; // in use with no text: ignores everything

  SortKey keys[kSortKeyLevels];
  // Mode 0 copies the levels into keys: level 0 has no ignoreChars, so its ignore set stays null
  // even though one is given, and level 1 with asText 0 becomes a numeric range key.
  ASSERT_TRUE(PrepareSortKeys(0, levels, keys));
  EXPECT_EQ(keys[0].sorts, 1);
  EXPECT_EQ(keys[0].column, 2);
  EXPECT_EQ(keys[0].delimiters, u";");
  EXPECT_EQ(keys[0].ignoreCase, 1);
  EXPECT_EQ(keys[0].ignoreSet, nullptr);
  EXPECT_EQ(keys[0].exceptSet, nullptr);
  EXPECT_EQ(keys[1].byColumn, 0);
  EXPECT_EQ(keys[1].column, 0) << "a range key carries no column";
  EXPECT_EQ(keys[1].rangeFrom, 3);
  EXPECT_EQ(keys[1].rangeTo, 5);
  EXPECT_EQ(keys[1].asNumbers, 1);
  EXPECT_EQ(keys[1].ascending, 0);
  EXPECT_EQ(std::u16string(keys[1].ignoreSet), u"-");
  EXPECT_EQ(std::u16string(keys[1].exceptSet), u"0123");
  // A level that does not sort still gets its except set prepared: ignoreAllExcept with no text
  // yields an empty, non-null set.
  EXPECT_EQ(keys[2].sorts, 0);
  ASSERT_NE(keys[2].exceptSet, nullptr);
  EXPECT_EQ(keys[2].exceptSet[0], u'\0');

  // Sort Ascending after a dialog sort by the third column still sorts whole lines.
  const std::u16string text = Lines({u"a;;z", u"b;;y"});
  // Mode 0 sorts by column 2, which is z for a;;z and y for b;;y, so b;;y comes first; modes 1 and
  // 2 ignore the columns.
  EXPECT_EQ(SortMode(text, 0, levels), Lines({u"b;;y", u"a;;z"}));
  EXPECT_EQ(SortMode(text, 1, levels), Lines({u"a;;z", u"b;;y"}));
  EXPECT_EQ(SortMode(text, 2, levels), Lines({u"b;;y", u"a;;z"}));
  EXPECT_FALSE(PrepareSortKeys(3, levels, keys));
  EXPECT_FALSE(PrepareSortKeys(-1, levels, keys));
}

// Random texts against a literal reading of the rules: keys cut from split lines and a
// stable sort.
TEST(SortLines, AgreesWithAStableSortOfCutKeys) {
  // A fixed seed makes every run draw the same 40 texts, so a failing round can be reproduced from
  // its number.
  std::mt19937 random(7);
  // The nine characters are both cases of a and b, two digits, the delimiter, the ignored dash and
  // a blank, so every key rule gets exercised.
  const char16_t alphabet[] = u"aAbB01;- ";
  for (int round = 0; round < 40; ++round) {
    std::vector<std::u16string> lines(1 + random() % 30);
    for (auto& l : lines)
      for (unsigned n = random() % 9; n > 0; --n) l += alphabet[random() % 9];
    std::u16string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? u"\r\n" : u"") + lines[i];

    // Level 0 is column 0 to 2 split at semicolons, with the dash ignored and case folded. Level 1
    // is a descending numeric range that starts at 0 to 3 and ends at 5. Level 2 is column 0 split
    // at blanks, keeping only a and b.
    const SortKey keys[kSortKeyLevels] = {NoCase(Ignoring(Column(static_cast<int>(random() % 3), u";"), u"-")),
                                          Desc(Numbers(Range(static_cast<int>(random() % 4), 5))),
                                          Except(Column(0, u" "), u"ab")};
    // cut restates the key rules literally: a range is cut at the line's end, and a column split
    // keeps empty fields, so a line with k delimiters has k + 1 columns.
    auto cut = [&](const std::u16string& line, int level) -> std::u16string {
      const SortKey& k = keys[level];
      if (!k.byColumn) {
        if (line.size() < static_cast<std::size_t>(k.rangeFrom) + 1) return u"";
        return line.substr(k.rangeFrom, std::min<std::size_t>(k.rangeTo, line.size() - 1) - k.rangeFrom + 1);
      }
      std::vector<std::u16string> parts(1);
      for (char16_t c : line) {
        if (k.delimiters.find(c) != std::u16string_view::npos) parts.emplace_back();
        else parts.back() += c;
      }
      return k.column < static_cast<int>(parts.size()) ? parts[k.column] : u"";
    };
    auto textKey = [&](std::u16string s, int level) {
      std::u16string t;
      for (char16_t c : s) {
        const auto in = [c](const char16_t* set) {
          return std::u16string_view(set).find(c) != std::u16string_view::npos;
        };
        // The except set filters first, then the ignore set, and only then are A to Z folded by
        // adding 32, which is the order the TextTranslation rows require.
        if (keys[level].exceptSet && !in(keys[level].exceptSet)) continue;
        if (keys[level].ignoreSet && in(keys[level].ignoreSet)) continue;
        t += keys[level].ignoreCase && c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
      }
      return t;
    };
    // Only ASCII letters and digits enter the run, which is enough here because the alphabet has
    // nothing from 256 up.
    auto numberKey = [](const std::u16string& s) {
      std::u16string run;
      for (char16_t c : s) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) break;
        run += c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
      }
      return run;
    };
    std::vector<std::u16string> expected = lines;
    std::stable_sort(expected.begin(), expected.end(), [&](const std::u16string& a, const std::u16string& b) {
      const std::u16string a0 = textKey(cut(a, 0), 0), b0 = textKey(cut(b, 0), 0);
      if (a0 != b0) return a0 < b0;
      const std::u16string a1 = numberKey(cut(a, 1)), b1 = numberKey(cut(b, 1));
      // Level 1 is descending, so the longer run goes first and then the greater one; equal runs
      // fall through to level 2.
      if (a1.size() != b1.size()) return a1.size() > b1.size();
      if (a1 != b1) return a1 > b1;
      return textKey(cut(a, 2), 2) < textKey(cut(b, 2), 2);
    });
    std::u16string want;
    for (std::size_t i = 0; i < expected.size(); ++i) want += (i ? u"\r\n" : u"") + expected[i];
    std::u16string out;
    ASSERT_TRUE(SortLines(text, out, keys));
    ASSERT_EQ(out, want) << "round " << round << ": " << testing::PrintToString(text);
  }
}
