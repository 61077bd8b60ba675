// The registration functions, sel_entiteit with scripted picks, autocad_version
// for several host generations and the marker POINTs, through simhost in both
// host forms.
#include <sstream>
#include <string>
#include <vector>
#include "simhost/drawing.h"
#include "simhost/dxf.h"
#include "simhost/interaction.h"
#include "registration/registration.h"
#include "testing/main_plugin.h"

using namespace simhost;

namespace {

// The application names of the drawing's APPID table, in table order (from its file text).
std::vector<std::wstring> ApplicationNames() {
  // Reads the saved drawing text as lines that alternate group code and value. For each
  // "0"/"APPID" record, it takes the first group 2 value found before the next group 0.
  std::string text;
  EXPECT_TRUE(drawingText(0, text));
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const size_t start = line.find_first_not_of(' ');
    lines.push_back(start == std::string::npos ? std::string() : line.substr(start));
  }
  std::vector<std::wstring> names;
  // Steps by two so that each code stays paired with its value line.
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    if (lines[i] != "0" || lines[i + 1] != "APPID") continue;
    for (size_t k = i + 2; k + 1 < lines.size() && lines[k] != "0"; k += 2)
      if (lines[k] == "2") {
        names.emplace_back(lines[k + 1].begin(), lines[k + 1].end());
        break;
      }
  }
  return names;
}

int64_t MakeEntity(const wchar_t* type) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
  // A CIRCLE needs a centre and a radius (40); every other type here gets two points (10 and 11).
  resbuf* list = std::wstring(type) == L"CIRCLE" ? acutBuildList(RTDXF0, type, 10, a, 40, 1.0, 0)
                                                 : acutBuildList(RTDXF0, type, 10, a, 11, b, 0);
  EXPECT_EQ(acdbEntMake(list), RTNORM);
  acutRelRb(list);
  ads_name e;
  EXPECT_EQ(acdbEntLast(e), RTNORM);
  return e[0];
}

void Pick(int64_t id) {
  ads_name e;
  makeEntityName(id, e);
  const double at[3] = {0.5, 0.5, 0};
  // Queues a scripted pick of the entity, to be consumed by the next entity prompt.
  answerPick(e, at);
}

// Prompt texts only, from event index `from` onwards, so each check sees just its own call's
// prompts.
std::vector<std::wstring> Prompts(size_t from) {
  std::vector<std::wstring> out;
  for (const Event& e : events(from))
    if (e.kind == EventKind::Prompt) out.push_back(e.text);
  return out;
}

} // namespace

class Registration : public MainPlugin {};
MAIN_PLUGIN_FORMS(Registration);

// Each row starts from a fresh session. The expected list is the drawing's own names followed by
// the row's names in order. reg_cad also shows that extra arguments are ignored.
TEST_P(Registration, EachFunctionRegistersItsNamesInOrder) {
  const struct {
    const wchar_t* call;
    std::vector<std::wstring> names;
  } cases[] = {
      {L"(reg_dtm)",
       {L"TIMBRIX_DTM", L"TIMBRIX_DTM_PUNTEN", L"TIMBRIX_BREAKLINE", L"TIMBRIX_BREAKLINE_POINTS", L"TIMBRIX_BORDERLINE",
        L"TIMBRIX_BORDERLINE_POINTS", L"TIMBRIX_DTM_SCHIJF"}},
      {L"(reg_cad 1 \"ignored\")", {L"SARVIK_PUNTEN", L"TIMBRIX_LIJNEN", L"TIMBRIX_PLANNEN", L"TIMBRIX_TRANSFORM"}},
      {L"(reg_prof)", {L"TIMBRIX_LENGTEPROFIEL", L"TIMBRIX_LP", L"TIMBRIX_DWARSPROFIEL", L"TIMBRIX_DP"}},
      {L"(reg_riool)", {L"TIMBRIX_RIOOL_LP", L"TIMBRIX_RIOOL_DP", L"TIMBRIX_RIOOL_TABEL"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.call));
    resetSession(true);
    ASSERT_NE(app = loadApplication(pluginPath(GetParam()), GetParam()), 0);
    std::vector<std::wstring> expected = ApplicationNames(); // the drawing's own first
    expected.insert(expected.end(), c.names.begin(), c.names.end());
    EXPECT_EQ(callNil(c.call), L"");
    EXPECT_EQ(ApplicationNames(), expected);
    // A second call finds every name there and adds nothing.
    EXPECT_EQ(callNil(c.call), L"");
    EXPECT_EQ(ApplicationNames(), expected);
  }
}

TEST_P(Registration, SelEntiteitAsksUntilAnEntityOfTheTypeIsPicked) {
  const int64_t line = MakeEntity(L"LINE");
  const int64_t circle = MakeEntity(L"CIRCLE");
  const std::wstring circleName = eval(L"(entlast)");
  // (entnext) with no argument gives the drawing's first entity, the line, kept in l to compare
  // results with.
  eval(L"(setq l (entnext))"); // the first entity: the line
  ASSERT_NE(eval(L"l"), circleName);
  const std::wstring select = L"\nSelect line please.\n";
  const struct {
    const char* what;
    std::vector<int> answers; // entity id, 0 nothing picked, -1 Enter, -2 Esc
    std::wstring printed;
    bool picksLine;
  } cases[] = {
      {"a line at once", {int(line)}, L"", true},
      {"a circle first", {int(circle), int(line)}, select, true},
      {"nothing picked, then Enter",
       {0, -1, int(line)},
       L"\nWrong user input\n" + select + L"\nWrong user input\n" + select,
       true},
      {"circle, nothing, line", {int(circle), 0, int(line)}, select + L"\nWrong user input\n" + select, true},
      {"Esc", {-2}, L"\nUser break\n", false},
      {"circle, then Esc", {int(circle), -2}, select + L"\nUser break\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops any unused answers from the previous row before this row's script is queued.
    clearAnswers();
    for (int a : c.answers) {
      if (a > 0) Pick(a);
      if (a == 0) answerNothing();
      if (a == -1) answerNone();
      if (a == -2) answerCancel();
    }
    const size_t mark = eventCount();
    std::wstring printed;
    const std::wstring value = call(L"(sel_entiteit \"line\" \"Kies een lijn: \")", &printed);
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(value, c.picksLine ? eval(L"l") : L"nil");
    // Every scripted answer, valid or not, is used by exactly one prompt, and the next line
    // confirms that none is left.
    EXPECT_EQ(Prompts(mark), std::vector<std::wstring>(c.answers.size(), L"Kies een lijn: "));
    EXPECT_EQ(pendingAnswers(), 0u);
  }
  // The type is compared without regard to case; the prompt is shown unchanged.
  Pick(circle);
  // "Circle" matches the CIRCLE entity although the case differs, and an empty prompt is still
  // accepted.
  EXPECT_EQ(call(L"(sel_entiteit \"Circle\" \"\")"), circleName);
}

TEST_P(Registration, SelEntiteitEndsAtOnceOnBadArgumentsEmptyTypeOrBreak) {
  const size_t mark = eventCount();
  // Missing arguments, non-string arguments and a nil type end the call with nothing printed and
  // nil returned.
  for (const wchar_t* source : {L"(sel_entiteit)", L"(sel_entiteit \"LINE\")", L"(sel_entiteit 1 \"p\")",
                                L"(sel_entiteit \"LINE\" 2)", L"(sel_entiteit nil \"p\")"})
    EXPECT_EQ(callNil(source), L"") << narrow(source);
  // The empty type gives a null entity name without asking.
  std::wstring printed;
  // The empty type gives entity name 0 without a prompt; (entget n) on that name is nil.
  const std::wstring value = call(L"(setq n (sel_entiteit \"\" \"p\"))", &printed);
  EXPECT_EQ(printed, L"");
  EXPECT_EQ(value, L"<Entity name: 0>");
  EXPECT_EQ(eval(L"(entget n)"), L"nil");
  EXPECT_TRUE(Prompts(mark).empty());
  // A break before the first pick.
  breakAtPoll(1);
  EXPECT_EQ(callNil(L"(sel_entiteit \"LINE\" \"p\")"), L"\nUser break\n");
  breakAtPoll(0);
  EXPECT_TRUE(Prompts(mark).empty());
}

TEST_P(Registration, AutocadVersionTellsGenerationFifteenFromTheRest) {
  // Only a value that begins with "15" gives 15. The extra arguments in the calls below are
  // ignored.
  EXPECT_EQ(call(L"(autocad_version)"), L"14"); // simhost's own ACADVER
  const LispCase cases[] = {{L"15.0", L"15"},
                            {L"15.06s (LMS Tech)", L"15"},
                            {L"15", L"15"},
                            {L"16.2s", L"14"},
                            {L"20.1s (LMS Tech)", L"14"},
                            {L"24.0 simhost", L"14"},
                            {L"1", L"14"},
                            {L"", L"14"},
                            {L"R15", L"14"}};
  for (const LispCase& c : cases) {
    ASSERT_TRUE(setStringVariable(L"ACADVER", c.source));
    EXPECT_EQ(call(L"(autocad_version 1 2)"), c.expected) << narrow(c.source);
  }
}

TEST_P(Registration, MarkersMakeOnePointWithTheHandleCode) {
  // The application names are registered first; otherwise the host refuses the xdata POINT, as the
  // last test shows.
  eval(L"(reg_dtm)");
  const struct {
    const wchar_t* function;
    const wchar_t* application;
  } kinds[] = {{L"m_punt_dtm_break", L"TIMBRIX_BREAKLINE_POINTS"},
               {L"m_punt_dtm_border", L"TIMBRIX_BORDERLINE_POINTS"}};
  for (const auto& k : kinds) {
    const std::wstring f = k.function;
    const std::wstring app = k.application;
    // Fetches the last entity together with its xdata for the application, so the -3 group shows
    // the handle code.
    const std::wstring query = L"(list (assoc 0 (setq e (entget (entlast) '(\"" + app +
                               L"\")))) (assoc 8 e) (assoc 62 e) (assoc 10 e) (assoc -3 e))";
    EXPECT_EQ(callNil(L"(" + f + L" \"BREAK\" \"unused\" 1 '(10.5 20.25 3.5) \"1A2\")"), L"");
    EXPECT_EQ(eval(query), L"((0 . \"POINT\") (8 . \"BREAK\") (62 . 1) (10 10.5 20.25 3.5) (-3 (\"" + app +
                               L"\" (1000 . \"1A2\"))))");
    // A 2D position lies at height 0.
    EXPECT_EQ(callNil(L"(" + f + L" \"B2\" \"x\" 5 '(1.0 2.0) \"FF\")"), L"");
    EXPECT_EQ(eval(query),
              L"((0 . \"POINT\") (8 . \"B2\") (62 . 5) (10 1.0 2.0 0.0) (-3 (\"" + app + L"\" (1000 . \"FF\"))))");
  }
  // Two POINTs from each of the two functions. The second string argument ("unused", "x") shows up
  // nowhere in the results.
  EXPECT_EQ(entities(activeDatabase()).size(), 4u);
}

TEST_P(Registration, MarkerArgumentMessagesAndRefusedPoints) {
  eval(L"(reg_dtm)");
  // Each row is missing one argument or gets one of the wrong type, in argument order. The colour
  // must be a short, so 3.0 is refused. None of the rows makes an entity.
  const LispCase cases[] = {
      {L"", L"\nGeen argumenten.\n"},
      {L"1 \"x\" 3 '(0 0) \"h\"", L"\n1 : string\n"},
      {L"\"L\"", L"\n2 : string\n"},
      {L"\"L\" 2 3 '(0 0) \"h\"", L"\n2 : string\n"},
      {L"\"L\" \"x\"", L"\n3 : short\n"},
      {L"\"L\" \"x\" 3.0 '(0 0) \"h\"", L"\n3 : short\n"},
      {L"\"L\" \"x\" 3", L"\n4 : rtpoint\n"},
      {L"\"L\" \"x\" 3 \"p\" \"h\"", L"\n4 : rtpoint\n"},
      {L"\"L\" \"x\" 3 '(0 0)", L"\n5 : handle_code\n"},
      {L"\"L\" \"x\" 3 '(0 0 0) 7", L"\n5 : handle_code\n"},
  };
  for (const wchar_t* f : {L"m_punt_dtm_break", L"m_punt_dtm_border"})
    for (const LispCase& c : cases) {
      const std::wstring source = std::wstring(L"(") + f + (*c.source ? L" " : L"") + c.source + L")";
      EXPECT_EQ(callNil(source), c.expected) << narrow(source);
    }
  EXPECT_TRUE(entities(activeDatabase()).empty());

  // Without the application name in the drawing the host refuses the POINT: said, nothing made.
  resetSession(true);
  ASSERT_NE(app = loadApplication(pluginPath(GetParam()), GetParam()), 0);
  EXPECT_EQ(callNil(L"(m_punt_dtm_border \"L\" \"x\" 3 '(0 0 0) \"A\")"),
            L"\n1 point not written (is TIMBRIX_BORDERLINE_POINTS registered?)\n");
  EXPECT_TRUE(entities(activeDatabase()).empty());
}

// The handlers' own status, which stays inside the plug-in: called here directly.
TEST(RegistrationStatus, HandlersAnswerTheirStatus) {
  resetSession(true);
  acdbRegApp(L"TIMBRIX_BREAKLINE_POINTS");
  const double at[3] = {1, 2, 3};
  resbuf* good = acutBuildList(RTSTR, L"L", RTSTR, L"x", RTSHORT, 3, RT3DPOINT, at, RTSTR, L"A", 0);
  resbuf* bad = acutBuildList(RTSTR, L"L", RTSTR, L"x", RTSHORT, 3, RT3DPOINT, at, 0);
  resbuf* noType = acutBuildList(RTSHORT, 1, 0);
  EXPECT_EQ(reg_dtm(nullptr), RTNORM);
  EXPECT_EQ(reg_cad(nullptr), RTNORM);
  EXPECT_EQ(reg_prof(good), RTNORM);
  EXPECT_EQ(reg_riool(nullptr), RTNORM);
  EXPECT_EQ(sel_entiteit(noType), RTNORM);
  EXPECT_EQ(autocad_version(nullptr), 0);
  EXPECT_EQ(m_punt_dtm_break(good), RTNORM);
  EXPECT_EQ(m_punt_dtm_break(bad), 0);
  EXPECT_EQ(m_punt_dtm_border(nullptr), 0);
  acutRelRb(good);
  acutRelRb(bad);
  acutRelRb(noType);
  resetSession(true);
}
