// The registry routines against simhost's registry stand-in (Linux) and the
// Win32 registry (Wine), the prompt language, the current layer and the dates.
#include <gtest/gtest.h>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>
#include "registry/registry.h"
#include "simhost/registry.h"
#include "simhost/testapi.h"

namespace {

// Every value these tests write lives under this current-user key, which is deleted before and
// after each test.
const wchar_t* const kTestKey = L"Software\\SurveyTests\\registry";

// Only the low byte of each character is kept; it serves the failure messages of the ASCII names
// and texts.
std::string narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// A value's raw bytes: UTF-16LE of `text`, with or without a terminator.
std::vector<unsigned char> utf16(const std::wstring& text, bool terminator) {
  std::vector<unsigned char> bytes;
  for (wchar_t c : text) {
    // Each character's low 16 bits are stored low byte first, the little-endian order that
    // ReadRegistryString decodes.
    bytes.push_back(static_cast<unsigned char>(c & 0xFF));
    bytes.push_back(static_cast<unsigned char>((c >> 8) & 0xFF));
  }
  // The two zero bytes form one zero UTF-16 unit.
  if (terminator) bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

class Registry : public ::testing::Test {
protected:
  void SetUp() override {
    // The session and both keys are reset before and after each test, so no test sees another
    // test's values or printed text.
    simhost::resetSession(true);
    clearKeys();
  }
  void TearDown() override {
    clearKeys();
    simhost::resetSession(true);
  }
  static void clearKeys() {
    simhost::deleteRegistryKey(simreg::LocalMachine, MAIN_INSTALLATION_KEY);
    simhost::deleteRegistryKey(simreg::CurrentUser, kTestKey);
  }
  static void seed(const std::string& regText) {
    std::wstring error;
    // seedRegistry takes .reg file text, so the header line is put before each entry.
    ASSERT_TRUE(simhost::seedRegistry("Windows Registry Editor Version 5.00\r\n\r\n" + regText, &error))
        << narrow(error);
  }
  static void setRaw(const std::wstring& name, unsigned long type, const std::vector<unsigned char>& bytes) {
    // Raw bytes with any type let a test store values the normal writer never makes, such as
    // values with no terminator or an odd length.
    ASSERT_TRUE(simhost::setRegistryValue(simreg::CurrentUser, kTestKey, name, type, bytes));
  }
  // ReadRegistryString of a value of the test key: its status, text and printed text.
  static int read(const wchar_t* name, std::wstring* text, std::wstring* printed) {
    ACHAR buffer[MAIN_REGISTRY_TEXT];
    // The buffer is filled with '#' so that a missing terminator would show up as extra
    // characters.
    std::fill(buffer, buffer + MAIN_REGISTRY_TEXT, L'#');
    // printedText(mark) answers only what was printed after this mark, which leaves out the output
    // of earlier calls.
    const size_t mark = simhost::eventCount();
    const int status = ReadRegistryString(HKEY_CURRENT_USER, kTestKey, name, buffer);
    *printed = simhost::printedText(mark);
    *text = status == RTNORM ? std::wstring(buffer) : std::wstring();
    return status;
  }
  static int language(std::wstring* printed) {
    const size_t mark = simhost::eventCount();
    const int code = MAIN_Language();
    *printed = simhost::printedText(mark);
    return code;
  }
};

const wchar_t* const kValueMissing = L"\nError: Registry Reading Failure. String Value not found!";
const wchar_t* const kLanguageError = L"ERROR: Reading language parameter, possible invalid installation\n.";

TEST_F(Registry, LanguageIsDutchOnlyForExactlyDU) {
  const struct {
    const char* value;
    int language;
  } cases[] = {{"DU", MAIN_LANGUAGE_DUTCH},    {"du", MAIN_LANGUAGE_ENGLISH},  {"NL", MAIN_LANGUAGE_ENGLISH},
               {"DU ", MAIN_LANGUAGE_ENGLISH}, {" DU", MAIN_LANGUAGE_ENGLISH}, {"", MAIN_LANGUAGE_ENGLISH}};
  for (const auto& c : cases) {
    // Each case seeds the same value again, overwriting the one before.
    seed(std::string("[HKEY_LOCAL_MACHINE\\Software\\Sarvik bvba\\Sarvik]\r\n\"language\"=\"") + c.value + "\"\r\n");
    std::wstring printed;
    EXPECT_EQ(language(&printed), c.language) << "\"" << c.value << "\"";
    // A found value prints nothing, whichever language it yields.
    EXPECT_EQ(printed, L"") << c.value;
  }
}

TEST_F(Registry, MissingLanguageFallsBackToEnglishAfterBothMessages) {
  std::wstring printed;
  // With no installation key, ReadRegistryString's warning is followed by MAIN_Language's own
  // message.
  EXPECT_EQ(language(&printed), MAIN_LANGUAGE_ENGLISH);
  EXPECT_EQ(printed, std::wstring(L"\nWarning: Registry Reading Failure. Registry Key not found.") + kLanguageError);

  // The key now exists but has no "language" value, so the value message comes instead of the key
  // warning.
  seed("[HKEY_LOCAL_MACHINE\\Software\\Sarvik bvba\\Sarvik]\r\n\"other\"=\"DU\"\r\n");
  EXPECT_EQ(language(&printed), MAIN_LANGUAGE_ENGLISH);
  EXPECT_EQ(printed, std::wstring(kValueMissing) + kLanguageError);
}

TEST_F(Registry, ReadsTheValueBytesAsTextUpToTheBuffer) {
  // 1023 characters plus the terminator make 2048 bytes, exactly the read buffer; one more
  // character makes 2050 bytes and fails.
  const std::wstring longest(1023, L'x');
  setRaw(L"longest", simreg::kString, utf16(longest, true));
  setRaw(L"too long", simreg::kString, utf16(longest + L"y", true));
  // Values without a terminator, an odd byte count, a terminator inside and
  // another type: the bytes are text up to their count halved or a terminator.
  setRaw(L"unterminated", simreg::kBinary, utf16(L"abc", false));
  // Five bytes give two units, so the odd last 'c' is dropped and the text is "ab".
  setRaw(L"odd", simreg::kBinary, {'a', 0, 'b', 0, 'c'});
  setRaw(L"inner terminator", simreg::kString, utf16(std::wstring(L"ab\0cd", 5), true));
  // The type is never checked, so these four bytes read as "DU".
  setRaw(L"dword", simreg::kDword, {'D', 0, 'U', 0});
  // Zero bytes give zero units, which yields an empty text with RTNORM.
  setRaw(L"empty", simreg::kString, {});
  setRaw(L"full unterminated", simreg::kBinary, utf16(std::wstring(1024, L'z'), false));
  // In .reg text a backslash before a quote stands for a quote, so the value reads as Gent
  // "centrum".
  seed("[HKEY_CURRENT_USER\\Software\\SurveyTests\\registry]\r\n\"seeded\"=\"Gent \\\"centrum\\\"\"\r\n");

  const struct {
    const wchar_t* name;
    int status;
    std::wstring text;
  } cases[] = {
      {L"longest", RTNORM, longest},
      {L"too long", RTERROR, L""},
      {L"unterminated", RTNORM, L"abc"},
      {L"odd", RTNORM, L"ab"},
      {L"inner terminator", RTNORM, L"ab"},
      {L"dword", RTNORM, L"DU"},
      {L"empty", RTNORM, L""},
      {L"full unterminated", RTERROR, L""}, // 1024 characters leave no room for the terminator
      {L"seeded", RTNORM, L"Gent \"centrum\""},
      {L"absent", RTERROR, L""},
  };
  for (const auto& c : cases) {
    std::wstring text, printed;
    EXPECT_EQ(read(c.name, &text, &printed), c.status) << narrow(c.name);
    EXPECT_EQ(text, c.text) << narrow(c.name);
    // Each failing case is a missing or oversized value in an existing key, so it prints the value
    // message and never the key warning.
    EXPECT_EQ(printed, c.status == RTNORM ? L"" : kValueMissing) << narrow(c.name);
  }
}

TEST_F(Registry, WritesStringsOfAnyLengthUnderAnExistingKeyOnly) {
  std::wstring printed, text;
  size_t mark = simhost::eventCount();
  // The key does not exist yet, so the answer is 0 rather than RTERROR, and the read below shows
  // the key was not made.
  EXPECT_EQ(WriteRegistryString(HKEY_CURRENT_USER, kTestKey, L"name", L"value"), 0);
  EXPECT_EQ(simhost::printedText(mark), L"\nError : Registry Writing Failure. Registry Key not found! ");
  EXPECT_EQ(read(L"name", &text, &printed), RTERROR);
  EXPECT_EQ(printed, L"\nWarning: Registry Reading Failure. Registry Key not found.") << "the key was not made";

  // Seeding another value makes the key exist, which every write below needs.
  seed("[HKEY_CURRENT_USER\\Software\\SurveyTests\\registry]\r\n\"other\"=\"\"\r\n");
  // The empty string and a 601-character text ending in a non-ASCII character check that both
  // length and content survive the round trip.
  const std::wstring values[] = {L"value", L"", std::wstring(600, L'q') + L"\u00e9"};
  for (const std::wstring& value : values) {
    mark = simhost::eventCount();
    EXPECT_EQ(WriteRegistryString(HKEY_CURRENT_USER, kTestKey, L"name", value.c_str()), RTNORM);
    EXPECT_EQ(simhost::printedText(mark), L"");
    EXPECT_EQ(read(L"name", &text, &printed), RTNORM);
    EXPECT_EQ(text, value) << value.size() << " characters";
  }

  mark = simhost::eventCount();
  // A null text fails with the write message even though the key exists.
  EXPECT_EQ(WriteRegistryString(HKEY_CURRENT_USER, kTestKey, L"name", nullptr), RTERROR);
  EXPECT_EQ(simhost::printedText(mark), L"\nError : Registry Writing Failure. String Value not written! ");
  EXPECT_EQ(read(L"name", &text, &printed), RTNORM);
  EXPECT_EQ(text, values[2]) << "a failed write leaves the value alone";
}

TEST_F(Registry, CurrentLayerIsAHostStringForTheCaller) {
  // entmake answers the list it was given once the layer is made, so the layer can be made current
  // below.
  ASSERT_EQ(simhost::evalLisp(L"(entmake '((0 . \"LAYER\") (2 . \"PROFIEL\") (70 . 0) (62 . 3) (6 . \"CONTINUOUS\")))"),
            L"((0 . \"LAYER\") (2 . \"PROFIEL\") (70 . 0) (62 . 3) (6 . \"CONTINUOUS\"))");
  for (const wchar_t* layer : {L"0", L"PROFIEL"}) {
    ASSERT_EQ(simhost::evalLisp(std::wstring(L"(setvar \"CLAYER\" \"") + layer + L"\")"),
              std::wstring(L"\"") + layer + L"\"");
    const simhost::Counters before = simhost::counters();
    ACHAR* name = MAIN_CurrentLayer();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::wstring(name), layer);
    // MAIN_CurrentLayer hands out exactly one new host string for each call.
    EXPECT_EQ(simhost::counters().strings, before.strings + 1);
    acutDelString(name);
    // After acutDelString the counters match their earlier values, so the string was the caller's
    // to release and nothing else was left behind.
    EXPECT_EQ(simhost::counters(), before);
  }
}

TEST(Dates, DayNumbersOfDdMmYy) {
  const struct {
    const wchar_t* date;
    int day;
  } cases[] = {
      {L"01/01/00", 730486},
      {L"01-01-01", 730486 + 365},
      {L"01/01/05", 730486 + 5 * 365 + 1},
      {L"29/02/19", 730486 + 19 * 365 + 4 + 31 + 28}, // February has 29 days in every year
      {L"15.06.19", 730486 + 19 * 365 + 4 + 31 + 29 + 31 + 30 + 31 + 14},
      {L"31/12/99", 730486 + 99 * 365 + 24 + 365},
      {L"31/04/19", -1},
      {L"30/02/19", -1},
      {L"00/01/19", -1},
      {L"01/13/19", -1},
      {L"01/00/19", -1},
      {L"-1/01/19", -1},
      {L"01/01/-1", -1},
      {L"01/01", -1},
      {L"", -1},
      {L"ab/cd/ef", -1},
  };
  // Each case follows MAIN_DayNumber's formula: 730486 for 01/01/00, then 365 a year plus (year -
  // 1) / 4 extra days, so "29/02/19" is 730486 + 19 * 365 + 4 + 31 + 28.
  for (const auto& c : cases) EXPECT_EQ(MAIN_DayNumber(c.date), c.day) << narrow(c.date);
  // A null date answers -1 before any scan takes place.
  EXPECT_EQ(MAIN_DayNumber(nullptr), -1);
}

TEST(Dates, FormatsYyyyMmDdAsDdMmYy) {
  const struct {
    const wchar_t* source;
    const wchar_t* text;
  } cases[] = {{L"20190615", L"15/06/19"}, {L"19991231.5", L"31/12/99"}, {L"2019061", L""}, {L"", L""}};
  for (const auto& c : cases) {
    ACHAR text[9];
    // The buffer is filled with '#' so that a text left unterminated would not compare equal.
    std::fill(text, text + 9, L'#');
    MAIN_FormatDate(c.source, text);
    EXPECT_EQ(std::wstring(text), c.text) << narrow(c.source);
  }
}

TEST(Dates, TodayAndTheCreationTimeFromTheHost) {
  simhost::resetSession(true);
  ACHAR today[9], formatted[9];
  MAIN_CurrentDate(today);
  // The host's cdate yields eight digits, YYYYMMDD, beginning with "20".
  ASSERT_EQ(std::wstring(today).size(), 8u) << narrow(today);
  for (ACHAR c : std::wstring(today)) EXPECT_TRUE(std::iswdigit(c)) << narrow(today);
  EXPECT_EQ(std::wstring(today).substr(0, 2), L"20");
  MAIN_FormatDate(today, formatted);
  // Once formatted as DD/MM/YY, today must count after 01/01/00, whose number is 730486.
  EXPECT_GT(MAIN_DayNumber(formatted), 730486) << narrow(formatted);

  // The creation time of a new drawing is a Julian day: the first eight
  // characters of it written with eight significant digits. Within 0.05 of a
  // whole day (around noon UTC) that is a whole day, with no point.
  simhost::newDrawing();
  const std::wstring julian = simhost::evalLisp(L"(getvar \"TDUCREATE\")");
  wchar_t eight[64];
  // The expected text is built the same way as MAIN_CreationDate's: %.8g of the value, then its
  // first eight characters.
  std::swprintf(eight, 64, L"%.8g", std::wcstod(julian.c_str(), nullptr));
  ACHAR created[9];
  MAIN_CreationDate(created);
  EXPECT_EQ(std::wstring(created), std::wstring(eight).substr(0, 8)) << narrow(julian);

  // With no drawing the creation time cannot be read as a real, so the creation text is empty.
  simhost::resetSession(false); // no drawing: no creation time
  MAIN_CreationDate(created);
  EXPECT_EQ(std::wstring(created), L"");
  // The session is restored with a drawing for the tests that follow.
  simhost::resetSession(true);
}

} // namespace
