/*
 * Tests the filter code. FilterList keeps up to kFilterSlots filters in fixed slots.
 * FilterWorkingCopy is loaded from such a list, edited by moves, deletes and a spare slot, and
 * saved back in its own order. FillFilterCommand replaces numbered placeholders with parameters
 * one after another and marks over-long results. FilterStartFailure, FilterErrorReport and
 * CompleteDoubleByteLength build messages and split a filter's output bytes.
 */
#include "text/filters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Widens each byte to one char16_t, so the result matches only for ASCII input.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Collects the working copy's names for indexes 0 to Count() - 1, so a whole order can be compared
// at once.
std::vector<std::u16string> Names(const FilterWorkingCopy& page) {
  std::vector<std::u16string> names;
  for (int i = 0; i < page.Count(); ++i) names.emplace_back(page.NameAt(i));
  return names;
}

TEST(FilterList, AppendsAtTheFirstFreeSlotUpToFifty) {
  FilterList list;
  // Fills every slot with "f0", "f1" and so on; 'f' + std::to_string(i) builds a std::string that
  // U widens.
  for (int i = 0; i < kFilterSlots; ++i) ASSERT_TRUE(list.Append(U('f' + std::to_string(i)), u"cmd", u""));
  // The flag starts true, so the check below proves Append cleared it rather than left it alone.
  bool outOfMemory = true;
  EXPECT_FALSE(list.Append(u"51st", u"cmd", u"", &outOfMemory));
  EXPECT_FALSE(outOfMemory); // a full list fails silently
  EXPECT_EQ(list.Count(), kFilterSlots);

  // A freed slot is taken again by the next filter; an empty name is a filter all the same.
  EXPECT_TRUE(list.Delete(7));
  // A slot already freed can't be deleted again, and -1 and kFilterSlots lie outside the slot
  // range.
  EXPECT_FALSE(list.Delete(7));
  EXPECT_FALSE(list.Delete(-1));
  EXPECT_FALSE(list.Delete(kFilterSlots));
  EXPECT_EQ(list.Get(7), nullptr);
  // With slot 7 the only free slot, the new filter must land there even though the slots after it
  // are filled.
  EXPECT_TRUE(list.Append(u"", u"sort", u"line one\r\nline two"));
  ASSERT_NE(list.Get(7), nullptr);
  EXPECT_EQ(list.Get(7)->name, u"");
  EXPECT_EQ(list.Get(7)->description, u"line one\r\nline two");

  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Get(0), nullptr);
}

// Fixture that appends filters "a" to "d" with commands "cmd a" to "cmd d" and loads them into
// page_, so each test starts from the same working copy.
class FilterPage : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* name : {"a", "b", "c", "d"}) list_.Append(U(name), U(std::string("cmd ") + name), u"");
    page_.Load(list_);
  }
  FilterList list_;
  FilterWorkingCopy page_;
};

TEST_F(FilterPage, MovesDeletesAndSavesInListOrder) {
  using V = std::vector<std::u16string>;
  EXPECT_EQ(Names(page_), (V{u"a", u"b", u"c", u"d"}));
  // Moving past either end or without a selection changes nothing.
  EXPECT_EQ(page_.MoveUp(0), -1);
  EXPECT_EQ(page_.MoveDown(3), -1);
  EXPECT_EQ(page_.MoveDown(-1), -1);
  EXPECT_FALSE(page_.Delete(-1));
  EXPECT_EQ(Names(page_), (V{u"a", u"b", u"c", u"d"}));

  // MoveDown(0) returns the item's new index 1, giving b a c d; MoveUp(3) then returns 2, giving b
  // a d c.
  EXPECT_EQ(page_.MoveDown(0), 1);
  EXPECT_EQ(page_.MoveUp(3), 2);
  EXPECT_EQ(Names(page_), (V{u"b", u"a", u"d", u"c"}));
  EXPECT_EQ(page_.Slot(2).texts.command, u"cmd d"); // the texts move together
  // Moves never involve the spare slot, which stays unused.
  EXPECT_FALSE(page_.Slot(FilterWorkingCopy::kSpare).used);

  // Deleting index 1 ("a") closes the gap, so the later filters shift up by one.
  EXPECT_TRUE(page_.Delete(1));
  EXPECT_EQ(Names(page_), (V{u"b", u"d", u"c"}));

  // An added filter goes through the spare and becomes the last one.
  FilterWorkingSlot& spare = page_.Slot(FilterWorkingCopy::kSpare);
  spare.texts = {u"new", u"more", u"text"};
  spare.used = true;
  // Refresh takes the used spare in as the fourth filter after b, d and c, and returns the new
  // count 4.
  EXPECT_EQ(page_.Refresh(), 4);
  EXPECT_EQ(Names(page_), (V{u"b", u"d", u"c", u"new"}));

  // SaveTo writes the working copy's order, so list slot 1 gets d's command and slot 3 the added
  // filter.
  page_.SaveTo(list_);
  ASSERT_EQ(list_.Count(), 4);
  EXPECT_EQ(list_.Get(1)->command, u"cmd d");
  EXPECT_EQ(list_.Get(3)->description, u"text");
}

TEST_F(FilterPage, CutsLongTextsAndKnowsWhenFull) {
  list_.Clear();
  // A 40-character name, a 2000-character command and a 5000-character description load cut to 31,
  // 1023 and 4095 characters.
  list_.Append(std::u16string(40, u'n'), std::u16string(2000, u'c'), std::u16string(5000, u'd'));
  page_.Load(list_);
  EXPECT_EQ(page_.Slot(0).texts.name.size(), 31u);
  EXPECT_EQ(page_.Slot(0).texts.command.size(), 1023u);
  EXPECT_EQ(page_.Slot(0).texts.description.size(), 4095u);
  // One filter is not full; after kFilterSlots - 1 more are appended, the reloaded page reports
  // Full.
  EXPECT_FALSE(page_.Full());
  for (int i = 1; i < kFilterSlots; ++i) list_.Append(u"x", u"y", u"z");
  page_.Load(list_);
  EXPECT_TRUE(page_.Full());
}

TEST(FilterCommand, FillsPlaceholdersInOrder) {
  struct Case {
    const char16_t* command;
    std::array<std::u16string, kFilterParameters> parameters;
    const char16_t* expected;
  } cases[] = {
      {u"sort", {}, u"sort"},
      {u"grep /i \"%1\" %2", {u"abc", u"file.txt"}, u"grep /i \"abc\" file.txt"},
      {u"x %1 %1", {u"y"}, u"x y y"},
      // A parameter holding a later placeholder is filled by that one; %1 matches the start of %10.
      {u"run %1", {u"%3", u"", u"three"}, u"run three"},
      {u"run %10", {u"A"}, u"run A0"},
      // An earlier placeholder inside a later parameter stays.
      {u"run %2", {u"one", u"%1"}, u"run %1"},
      {u"%9", {u"", u"", u"", u"", u"", u"", u"", u"", u"nine"}, u"nine"},
  };
  for (const Case& c : cases) {
    bool unexecutable = true;
    // The flag is set true before each call, so every case also shows that a result within the
    // length limit clears it.
    EXPECT_EQ(FillFilterCommand(c.command, c.parameters, &unexecutable), c.expected);
    EXPECT_FALSE(unexecutable);
  }
  EXPECT_TRUE(FilterUsesParameter(u"grep %1", 1));
  EXPECT_FALSE(FilterUsesParameter(u"grep %1", 2));
  EXPECT_FALSE(FilterUsesParameter(u"sort", 1));
  // "%10" counts as a use of parameter 1, just as %1 fills the start of %10 above.
  EXPECT_TRUE(FilterUsesParameter(u"a %10", 1));
}

TEST(FilterCommand, TooLongAfterFillingIsUnexecutable) {
  std::array<std::u16string, kFilterParameters> parameters;
  // Nine placeholders, each used twice with a 511-character parameter, give at least 18 * 511 =
  // 9198 characters, far past the limit.
  for (auto& p : parameters) p.assign(600, u'p'); // cut to 511 each
  std::u16string command;
  for (int n = 1; n <= 9; ++n) command += u'%' + U(std::to_string(n)) + u" %" + U(std::to_string(n)) + u" ";
  bool unexecutable = false;
  EXPECT_EQ(FillFilterCommand(command, parameters, &unexecutable), kUnexecutableCommand);
  EXPECT_TRUE(unexecutable);

  // Exactly 5622 characters is still a command; one more is not.
  std::array<std::u16string, kFilterParameters> fits;
  fits[0].assign(511, u'a');
  std::u16string eleven;
  for (int i = 0; i < 11; ++i) eleven += u"%1";
  // Eleven %1 filled with 511 characters give 11 * 511 = 5621 characters, and the single 'x'
  // brings the result to 5622.
  const std::u16string fill = FillFilterCommand(eleven + std::u16string(1, u'x'), fits, &unexecutable);
  EXPECT_FALSE(unexecutable);
  EXPECT_EQ(fill.size(), 11u * 511 + 1);
  // The tail is 5622 - 5621 + 1 = 2 characters, so the filled command is 5623 long and is refused.
  const std::u16string tail(5622 - 11 * 511 + 1, u'x');
  EXPECT_EQ(FillFilterCommand(eleven + tail, fits, &unexecutable), kUnexecutableCommand);
}

TEST(FilterStart, OnlyACommandThatNamesAFileCanBeNotFound) {
  struct Case {
    const char16_t* command;
    bool fileNotFound;
    const char16_t* message;
  } cases[] = {
      {u"missing.exe /x", true, kExecutableNotFound},
      {u"tool", false, kCouldNotLaunch},
      {u"", true, kCouldNotLaunch},
      {u" \t ", true, kCouldNotLaunch},
      {u"", false, kCouldNotLaunch},
  };
  // kExecutableNotFound comes only with fileNotFound set and a command that isn't empty or blank;
  // every other case gives kCouldNotLaunch.
  for (const Case& c : cases)
    EXPECT_EQ(std::u16string(FilterStartFailure(c.command, c.fileNotFound)), c.message)
        << testing::PrintToString(std::u16string(c.command)) << c.fileNotFound;
}

TEST(FilterReport, FormatsCodeErrorAndOutputCutTo1023) {
  // The report is the code after "Filter returned with error: ", a blank line, the error text, a
  // newline and the output; empty texts still leave all three newlines.
  EXPECT_EQ(FilterErrorReport(2, u"bad input", u"partial"), u"Filter returned with error: 2\n\nbad input\npartial");
  EXPECT_EQ(FilterErrorReport(-1073741819, u"", u""), u"Filter returned with error: -1073741819\n\n\n");
  // 2000 error characters already exceed 1023, so the cut removes the whole output and "out" is
  // gone.
  const std::u16string report = FilterErrorReport(1, std::u16string(2000, u'e'), u"out");
  EXPECT_EQ(report.size(), 1023u);
  EXPECT_EQ(report.find(u"out"), std::u16string::npos);
}

// Lead-byte test handed to CompleteDoubleByteLength as its classifier.
bool Cp932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

TEST(FilterOutput, CarriesALeadByteWithoutItsTrailByte) {
  struct Case {
    std::vector<unsigned char> bytes;
    std::size_t complete;
  } cases[] = {
      {{}, 0},
      {{'a', 'b'}, 2},
      {{'a', 0x88}, 1},        // lead byte last: wait for the trail
      {{'a', 0x88, 0x9F}, 3},  // a whole double-byte character
      {{0x88, 0x9F, 0x88}, 2}, // trail 0x9F is in the lead range, but is a trail here
      {{0x88, 0x88, 0x88, 0x88}, 4},
  };
  // The expected length counts only bytes that form whole characters. The byte after a lead is
  // taken as its trail whatever its value, so 0x88 0x88 0x88 0x88 is two pairs and 4 bytes, while
  // 0x88 0x9F 0x88 leaves its last lead byte out of the count.
  for (const Case& c : cases)
    EXPECT_EQ(CompleteDoubleByteLength(c.bytes.data(), c.bytes.size(), Cp932Lead), c.complete);
}

} // namespace
