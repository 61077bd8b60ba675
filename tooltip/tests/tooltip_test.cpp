// The tooltip plug-in loaded into simhost: its commands and switches, the
// monitor per drawing over its lifetime, and the tooltip texts of input-point
// events over survey points with the field switches read from the registry.
#include <gtest/gtest.h>
#include <filesystem>
#include <map>
#include <string>
#include <type_traits>
#include <vector>
#include "simhost/classes/inputevents.h"
#include "simhost/classes/scripting.h"
#include "simhost/registry.h"
#include "simhost/testapi.h"
#include "tooltip.h"

namespace {

std::string narrow(const std::wstring& w) { return std::filesystem::path(w).string(); }

const wchar_t* const kKey = TOOLTIP_SETTINGS_KEY;

// The record is the only owner of its drawing's monitor: neither can be copied.
static_assert(!std::is_copy_constructible_v<CDocData> && !std::is_copy_assignable_v<CDocData>);
static_assert(!std::is_copy_constructible_v<My_IPM> && !std::is_copy_assignable_v<My_IPM>);

const wchar_t* const kApps[16] = {L"SARVIK_NR",         L"SARVIK_STN",  L"SARVIK_BKB",        L"SARVIK_ELEV",
                                  L"SARVIK_FEAT",       L"SARVIK_CONS", L"SARVIK_ADMIN_FILE", L"SARVIK_ADMIN_DATE",
                                  L"SARVIK_ADMIN_HOUR", L"SARVIK_LINE", L"SARVIK_RL",         L"SARVIK_USER",
                                  L"SARVIK_TYPE",       L"SARVIK_CQ3D", L"SARVIK_CQPOS",      L"SARVIK_CQHEIGHT"};
const wchar_t* const kCaptions[16] = {
    L"Nr: ",   L"Stn: ",  L"Bkb: ",       L"Elev: ",  L"Feat: ", L"Constr: ",     L"File: ",       L"Date: ",
    L"Hour: ", L"Line: ", L"Reflector: ", L"UData: ", L"Type: ", L"Quality 3D: ", L"Quality xy: ", L"Quality z: "};

// The registry values of the field switches: every field named, "0" unless given.
std::string fieldsReg(const std::map<std::string, std::string>& values) {
  std::string reg =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Sarvik bvba\\Sarvik\\settings\\FENRIK_TOOLTIP\\TOOLTIP]\r\n";
  for (const wchar_t* app : kApps) {
    const std::string n = narrow(app);
    auto it = values.find(n);
    reg += "\"" + n + "\"=\"" + (it == values.end() ? "0" : it->second) + "\"\r\n";
  }
  return reg;
}

class Tooltip : public ::testing::Test {
protected:
  void SetUp() override {
    simhost::resetSession(true);
    simhost::deleteRegistryKey(simreg::CurrentUser, kKey);
  }
  void TearDown() override {
    simhost::resetSession(true);
    simhost::deleteRegistryKey(simreg::CurrentUser, kKey);
  }

  static void setFields(const std::map<std::string, std::string>& values) {
    simhost::deleteRegistryKey(simreg::CurrentUser, kKey);
    std::wstring error;
    ASSERT_TRUE(simhost::seedRegistry(fieldsReg(values), &error)) << narrow(error);
  }
  void load() {
    std::wstring error;
    app = simhost::loadApplication(simhost::pluginBesideExecutable(L"tooltip"), simhost::Form::Brx, &error);
    ASSERT_NE(app, 0) << narrow(error);
  }

  // Makes an entity from LISP data and answers its object id.
  static AcDbObjectId make(const std::wstring& data) {
    EXPECT_EQ(simhost::evalLisp(L"(progn (entmake '" + data + L") T)"), L"T") << narrow(data);
    ads_name name;
    AcDbObjectId id;
    if (acdbEntLast(name) == RTNORM) acdbGetObjectId(id, name);
    return id;
  }
  // A POINT with the given xdata sections, e.g. (\"SARVIK_NR\" (1000 . \"7\")).
  static AcDbObjectId point(const std::wstring& xdata) {
    for (const wchar_t* app : kApps) simhost::evalLisp(std::wstring(L"(regapp \"") + app + L"\")");
    return make(L"((0 . \"POINT\") (10 1.0 2.0 3.0) (-3 " + xdata + L"))");
  }
  // The one answer of the current drawing's monitor to a computed point.
  static simhost::MonitorAnswer hover(const std::vector<AcDbObjectId>& aperture) {
    const std::vector<simhost::MonitorAnswer> answers =
        simhost::fireInputPoint(simhost::currentDrawing(), true, aperture);
    EXPECT_EQ(answers.size(), 1u);
    return answers.empty() ? simhost::MonitorAnswer() : answers[0];
  }
  static std::wstring symbol() {
    resbuf* value = nullptr;
    if (acedGetSym(L"#tooltip#", &value) != RTNORM) return L"(unset)";
    const std::wstring text = !value || value->restype == RTNIL ? L"nil" : value->restype == RTT ? L"T" : L"other";
    if (value) acutRelRb(value);
    return text;
  }
  static int rollover() {
    resbuf value;
    return acedGetVar(L"ROLLOVERTIPS", &value) == RTNORM && value.restype == RTSHORT ? value.resval.rint : -1;
  }
  static size_t countOf(const std::wstring& text, const std::wstring& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size())) ++n;
    return n;
  }
  static bool anyLeftover() {
    for (const auto& e : simhost::events())
      if (e.kind == simhost::EventKind::Leftover || e.kind == simhost::EventKind::Fail) return true;
    return false;
  }

  int app = 0;
};

TEST_F(Tooltip, LoadRegistersTheCommandsAndSwitchesOn) {
  setFields({});
  load();
  std::vector<std::wstring> commands;
  for (const auto& c : simhost::registeredCommands()) {
    EXPECT_EQ(c.group, L"SARVIK");
    EXPECT_EQ(c.globalName, c.localName);
    EXPECT_EQ(c.flags, 0);
    EXPECT_EQ(c.functionCode, -1);
    commands.push_back(c.globalName);
  }
  EXPECT_EQ(commands, (std::vector<std::wstring>{L"TTON", L"TTOFF"}));
  // TTON runs at initialisation and again for the drawing loaded; one monitor.
  EXPECT_EQ(simhost::printedText(), L"\nSarvik TOOLTIP is ON\nSarvik TOOLTIP is ON");
  EXPECT_EQ(symbol(), L"T");
  EXPECT_EQ(rollover(), 0);
  EXPECT_EQ(simhost::pointMonitorCount(simhost::currentDrawing()), 1);
}

TEST_F(Tooltip, TextsOfSurveyPoints) {
  struct Case {
    std::map<std::string, std::string> fields;
    std::vector<std::wstring> points; // xdata of each POINT, in aperture order
    std::wstring text;
  };
  const Case cases[] = {
      {{{"SARVIK_NR", "1"}}, {L"(\"SARVIK_NR\" (1000 . \"123\"))"}, L"Nr:   123  \n"},
      // A short item adds its two blanks, not its value.
      {{{"SARVIK_ELEV", "1"}}, {L"(\"SARVIK_ELEV\" (1000 . \"12.30\") (1070 . 5))"}, L"Elev:   12.30    \n"},
      // A field whose application the point lacks adds no line; a disabled one neither.
      {{{"SARVIK_NR", "1"}, {"SARVIK_STN", "1"}},
       {L"(\"SARVIK_NR\" (1000 . \"5\")) (\"SARVIK_BKB\" (1000 . \"x\"))"},
       L"Nr:   5  \n"},
      // Every string item, each followed by two blanks; lines in field order.
      {{{"SARVIK_NR", "1"}, {"SARVIK_FEAT", "1"}, {"SARVIK_CQHEIGHT", "1"}},
       {L"(\"SARVIK_CQHEIGHT\" (1000 . \"0.02\")) (\"SARVIK_FEAT\" (1000 . \"BOOM\") (1000 . \"eik\")) "
        L"(\"SARVIK_NR\" (1000 . \"9\"))"},
       L"Nr:   9  \nFeat:   BOOM  eik  \nQuality z:   0.02  \n"},
      // The File line: one or two backslashes shown whole, three or more shortened.
      {{{"SARVIK_ADMIN_FILE", "1"}}, {L"(\"SARVIK_ADMIN_FILE\" (1000 . \"C:\\\\a.txt\"))"}, L"File: C:\\a.txt\n"},
      {{{"SARVIK_ADMIN_FILE", "1"}},
       {L"(\"SARVIK_ADMIN_FILE\" (1000 . \"C:\\\\data\\\\a.txt\"))"},
       L"File: C:\\data\\a.txt\n"},
      {{{"SARVIK_ADMIN_FILE", "1"}},
       {L"(\"SARVIK_ADMIN_FILE\" (1000 . \"old\") (1000 . \"C:\\\\data\\\\2019\\\\job\\\\points.txt\"))"},
       L"File: C:\\...\\points.txt\n"},
      {{{"SARVIK_ADMIN_FILE", "1"}},
       {L"(\"SARVIK_ADMIN_FILE\" (1000 . \"C:\\\\a\\\\b\\\\c.txt\"))"},
       L"File: C:\\...\\c.txt\n"},
      {{{"SARVIK_ADMIN_FILE", "1"}}, {L"(\"SARVIK_ADMIN_FILE\" (1070 . 3))"}, L"File: \n"},
      // Only "1" switches a field on.
      {{{"SARVIK_NR", "1 "}, {"SARVIK_STN", "yes"}, {"SARVIK_BKB", "1"}},
       {L"(\"SARVIK_NR\" (1000 . \"1\")) (\"SARVIK_STN\" (1000 . \"2\")) (\"SARVIK_BKB\" (1000 . \"3\"))"},
       L"Bkb:   3  \n"},
      // Two points: a block each, each followed by a blank line.
      {{{"SARVIK_NR", "1"}},
       {L"(\"SARVIK_NR\" (1000 . \"1\"))", L"(\"SARVIK_NR\" (1000 . \"2\"))"},
       L"Nr:   1  \n\nNr:   2  \n\n"},
      // Seven points: the first five only.
      {{{"SARVIK_NR", "1"}},
       {L"(\"SARVIK_NR\" (1000 . \"1\"))", L"(\"SARVIK_NR\" (1000 . \"2\"))", L"(\"SARVIK_NR\" (1000 . \"3\"))",
        L"(\"SARVIK_NR\" (1000 . \"4\"))", L"(\"SARVIK_NR\" (1000 . \"5\"))", L"(\"SARVIK_NR\" (1000 . \"6\"))",
        L"(\"SARVIK_NR\" (1000 . \"7\"))"},
       L"Nr:   1  \n\nNr:   2  \n\nNr:   3  \n\nNr:   4  \n\nNr:   5  \n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.text));
    simhost::resetSession(true);
    setFields(c.fields);
    load();
    std::vector<AcDbObjectId> aperture;
    for (const std::wstring& xdata : c.points) aperture.push_back(point(xdata));
    const simhost::MonitorAnswer a = hover(aperture);
    EXPECT_EQ(a.status, 0);
    EXPECT_TRUE(a.appendTouched && a.append);
    EXPECT_EQ(a.text, c.text);
    EXPECT_EQ(a.delta, simhost::Counters{});
  }
}

TEST_F(Tooltip, EveryFieldInTableOrder) {
  std::map<std::string, std::string> all;
  std::wstring xdata, expected;
  for (int i = 0; i < 16; ++i) {
    const std::wstring app = kApps[i];
    all[narrow(app)] = "1";
    xdata = L"(\"" + app + L"\" (1000 . \"v" + std::to_wstring(i) + L"\")) " + xdata;
    expected += std::wstring(kCaptions[i]) + (i == 6 ? L"v6" : L"  v" + std::to_wstring(i) + L"  ") + L"\n";
  }
  setFields(all);
  load();
  EXPECT_EQ(hover({point(xdata)}).text, expected);
}

TEST_F(Tooltip, LongTextsAreCut) {
  // Two points of 300-character numbers over every field: far more than the text holds.
  std::map<std::string, std::string> all;
  for (const wchar_t* app : kApps) all[narrow(app)] = '1';
  setFields(all);
  load();
  const std::wstring number(300, L'7');
  const AcDbObjectId p = point(L"(\"SARVIK_NR\" (1000 . \"" + number + L"\"))");
  const std::wstring line = L"Nr:   " + number + L"  \n\n";
  const std::wstring whole = line + line + line + line;
  EXPECT_EQ(hover({p, p, p, p}).text, whole.substr(0, 1023));
}

TEST_F(Tooltip, OtherEntitiesAndEmptyEvents) {
  setFields({{"SARVIK_NR", "1"}});
  load();
  const AcDbObjectId line = make(L"((0 . \"LINE\") (10 0.0 0.0 0.0) (11 1.0 1.0 0.0))");
  const AcDbObjectId pt = point(L"(\"SARVIK_NR\" (1000 . \"8\"))");
  // A LINE adds nothing, yet the flag is set with an empty text.
  simhost::MonitorAnswer a = hover({line});
  EXPECT_TRUE(a.appendTouched && a.append && a.textTouched);
  EXPECT_EQ(a.text, L"");
  // The blank line follows a point whenever the aperture holds more than one entity.
  EXPECT_EQ(hover({line, pt}).text, L"Nr:   8  \n\n");
  // An entity that cannot be opened is skipped.
  EXPECT_EQ(simhost::evalLisp(L"(progn (entdel (entlast)) T)"), L"T");
  a = hover({pt});
  EXPECT_TRUE(a.appendTouched && a.append);
  EXPECT_EQ(a.text, L"");
  // No computed point, or an empty aperture: the outputs are left alone.
  for (const auto& [computed, aperture] :
       std::vector<std::pair<bool, std::vector<AcDbObjectId>>>{{false, {line}}, {true, {}}}) {
    const auto answers = simhost::fireInputPoint(simhost::currentDrawing(), computed, aperture);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, 0);
    EXPECT_FALSE(answers[0].appendTouched);
    EXPECT_FALSE(answers[0].textTouched);
  }
}

TEST_F(Tooltip, MissingKeyLeavesEveryFieldOff) {
  load();
  EXPECT_EQ(countOf(simhost::printedText(), L"\nWarning: Registry Reading Failure. Registry Key not found."), 16u);
  EXPECT_EQ(hover({point(L"(\"SARVIK_NR\" (1000 . \"1\"))")}).text, L"");
}

TEST_F(Tooltip, OffAndOnAgain) {
  setFields({{"SARVIK_NR", "1"}});
  load();
  const int dwg = simhost::currentDrawing();
  const AcDbObjectId pt = point(L"(\"SARVIK_NR\" (1000 . \"4\")) (\"SARVIK_ELEV\" (1000 . \"2.5\"))");
  for (int round = 0; round < 2; ++round) { // TTOFF also when already off
    const size_t mark = simhost::eventCount();
    ASSERT_TRUE(simhost::runCommand(L"TTOFF"));
    EXPECT_EQ(simhost::printedText(mark), L"\nSarvik TOOLTIP is OFF");
    EXPECT_EQ(symbol(), L"nil");
    EXPECT_EQ(rollover(), 1);
    EXPECT_EQ(simhost::pointMonitorCount(dwg), 0);
    EXPECT_TRUE(simhost::fireInputPoint(dwg, true, {pt}).empty());
  }
  // The switches are read again by the new monitor.
  setFields({{"SARVIK_ELEV", "1"}});
  for (int round = 0; round < 2; ++round) { // a second TTON keeps the one monitor
    const size_t mark = simhost::eventCount();
    ASSERT_TRUE(simhost::runCommand(L"TTON"));
    EXPECT_EQ(simhost::printedText(mark), L"\nSarvik TOOLTIP is ON");
    EXPECT_EQ(symbol(), L"T");
    EXPECT_EQ(rollover(), 0);
    EXPECT_EQ(simhost::pointMonitorCount(dwg), 1);
  }
  EXPECT_EQ(hover({pt}).text, L"Elev:   2.5  \n");
  EXPECT_FALSE(anyLeftover());
}

TEST_F(Tooltip, MonitorPerDrawing) {
  setFields({{"SARVIK_NR", "1"}});
  load();
  const int first = simhost::currentDrawing();
  const AcDbObjectId p1 = point(L"(\"SARVIK_NR\" (1000 . \"first\"))");
  const int second = simhost::newDrawing();
  const AcDbObjectId p2 = point(L"(\"SARVIK_NR\" (1000 . \"second\"))");
  EXPECT_EQ(simhost::pointMonitorCount(first), 1);
  EXPECT_EQ(simhost::pointMonitorCount(second), 1);
  ASSERT_TRUE(simhost::runCommand(L"TTOFF")); // in the second drawing only
  EXPECT_EQ(simhost::pointMonitorCount(second), 0);
  const auto answers = simhost::fireInputPoint(first, true, {p1});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].text, L"Nr:   first  \n");
  EXPECT_TRUE(simhost::fireInputPoint(second, true, {p2}).empty());
  ASSERT_TRUE(simhost::runCommand(L"TTON"));
  EXPECT_EQ(simhost::fireInputPoint(second, true, {p2}).at(0).text, L"Nr:   second  \n");
  EXPECT_FALSE(anyLeftover());
}

TEST_F(Tooltip, ClosingADrawingRemovesItsMonitor) {
  setFields({{"SARVIK_NR", "1"}});
  load();
  const int first = simhost::currentDrawing();
  const int second = simhost::newDrawing();
  ASSERT_EQ(simhost::pointMonitorCount(second), 1);
  const size_t mark = simhost::eventCount();
  ASSERT_TRUE(simhost::closeDrawing(second));
  EXPECT_EQ(simhost::pointMonitorCount(second), 0);
  bool removed = false;
  for (const auto& e : simhost::events(mark))
    removed |=
        e.text == L"removePointMonitor drawing " + std::to_wstring(second) + L" application " + std::to_wstring(app);
  EXPECT_TRUE(removed);
  EXPECT_FALSE(anyLeftover());
  EXPECT_EQ(simhost::escapedExceptions(), 0);
  // The other drawing keeps its monitor; a drawing opened later gets its own.
  EXPECT_EQ(simhost::pointMonitorCount(first), 1);
  const int third = simhost::newDrawing();
  EXPECT_EQ(simhost::pointMonitorCount(third), 1);
  EXPECT_EQ(hover({point(L"(\"SARVIK_NR\" (1000 . \"3\"))")}).text, L"Nr:   3  \n");
}

TEST_F(Tooltip, UnloadingRemovesCommandsAndMonitors) {
  setFields({{"SARVIK_NR", "1"}});
  load();
  const int first = simhost::currentDrawing();
  const int second = simhost::newDrawing();
  ASSERT_TRUE(simhost::unloadApplication(app));
  EXPECT_TRUE(simhost::registeredCommands().empty());
  EXPECT_EQ(simhost::pointMonitorCount(first), 0);
  EXPECT_EQ(simhost::pointMonitorCount(second), 0);
  EXPECT_FALSE(anyLeftover());
  EXPECT_FALSE(simhost::runCommand(L"TTON"));
  // Loaded again, it works as before.
  load();
  EXPECT_EQ(simhost::pointMonitorCount(second), 1);
  EXPECT_EQ(hover({point(L"(\"SARVIK_NR\" (1000 . \"2\"))")}).text, L"Nr:   2  \n");
}

TEST_F(Tooltip, LoadedWithoutADrawing) {
  setFields({{"SARVIK_NR", "1"}});
  simhost::resetSession(false);
  load();
  EXPECT_EQ(simhost::registeredCommands().size(), 2u);
  EXPECT_EQ(simhost::printedText(), L"");
  const size_t mark = simhost::eventCount();
  const int dwg = simhost::newDrawing();
  EXPECT_EQ(simhost::printedText(mark), L"\nSarvik TOOLTIP is ON");
  EXPECT_EQ(simhost::pointMonitorCount(dwg), 1);
  EXPECT_EQ(hover({point(L"(\"SARVIK_NR\" (1000 . \"1\"))")}).text, L"Nr:   1  \n");
}

} // namespace
