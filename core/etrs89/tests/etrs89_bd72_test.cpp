// ETRS89_BD72 through simhost: the answer in both host forms, the argument checks with their
// messages, and the load-time binding to Corvel (main does not load without it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "corvel/corvel.h"
#include "entry/lisp_function.h"
#include "simhost/testapi.h"
#include "testing/main_plugin.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace simhost;
namespace fs = std::filesystem;

namespace {

// The three reals of a result such as "(148855.39 170699.55 60.14)".
std::vector<double> Reals(const std::wstring& list) {
  // If there is no '(' at all, find gives npos, and npos + 1 wraps to 0, so the whole text is
  // read.
  std::vector<double> out;
  std::wstringstream ss(list.substr(list.find(L'(') + 1));
  double v;
  while (ss >> v) out.push_back(v);
  return out;
}

class Etrs89Bd72 : public MainPlugin {};

// Compares the host's answer with a direct call to the library on the same inputs, so the
// library's own result is what is checked. EXPECT_DOUBLE_EQ allows only a few units in the last
// place.
TEST_P(Etrs89Bd72, AnswersLambert72AndOrthometricHeight) {
  struct Case {
    const wchar_t* call;
    double lat, lon, h;
  } cases[] = {
      {L"(ETRS89_BD72 50.8467 4.3525 103.0)", 50.8467, 4.3525, 103.0},
      {L"(ETRS89_BD72 50.8467 4.3525 103.0 \"more\" 4)", 50.8467, 4.3525, 103.0}, // later arguments ignored
      {L"(ETRS89_BD72 48.0 0.5 100.0)", 48.0, 0.5, 100.0},                        // outside every grid
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.call));
    const std::vector<double> got = Reals(eval(c.call));
    double x, y, H;
    GeoETRS89ToLambert72(c.lat, c.lon, c.h, &x, &y, &H);
    // ASSERT so that got[0..2] are never read from a shorter vector.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_DOUBLE_EQ(got[0], x);
    EXPECT_DOUBLE_EQ(got[1], y);
    EXPECT_DOUBLE_EQ(got[2], H);
    EXPECT_EQ(lastCall().printed, L"");
    // A zero delta of the host's counters means the result list built by ETRS89_BD72 was given
    // back after the call.
    EXPECT_EQ(lastCall().delta, Counters{}) << "the result list is released";
  }
  // Brussels: Lambert 72 within a centimetre of the official value, H = h - N with N about 42.85 m.
  const std::vector<double> brussels = Reals(eval(L"(ETRS89_BD72 50.8467 4.3525 103.0)"));
  // Fixed values for Brussels, each to within 0.01. 103.0 - 60.146 gives a geoid height N of
  // 42.854 m.
  EXPECT_NEAR(brussels[0], 148855.393, 0.01);
  EXPECT_NEAR(brussels[1], 170699.554, 0.01);
  EXPECT_NEAR(brussels[2], 60.146, 0.01);
  const std::vector<double> outside = Reals(eval(L"(ETRS89_BD72 48.0 0.5 100.0)"));
  // Outside every grid the test expects H to come back as the ellipsoidal height unchanged:
  // exactly 100.0.
  EXPECT_EQ(outside[2], 100.0);
}

// The integers 50, 4 and 100 are refused like strings, lists and nil, since only RTREAL passes.
// The message names the first argument that fails: "(ETRS89_BD72 50.8)" fails at argument 2
// because the list ends there. A single quoted list counts as argument 1.
TEST_P(Etrs89Bd72, RefusesMissingAndNonRealArguments) {
  const LispCase cases[] = {
      {L"(ETRS89_BD72)", L"\nError: no arguments to ETRS89_BD72!"},
      {L"(ETRS89_BD72 50 4.35 100.0)", L"\nError: ETRS89_BD72 argument 1 is not a real."},
      {L"(ETRS89_BD72 \"50.8\" 4.35 100.0)", L"\nError: ETRS89_BD72 argument 1 is not a real."},
      {L"(ETRS89_BD72 '(50.8 4.35 100.0))", L"\nError: ETRS89_BD72 argument 1 is not a real."},
      {L"(ETRS89_BD72 nil 4.35 100.0)", L"\nError: ETRS89_BD72 argument 1 is not a real."},
      {L"(ETRS89_BD72 50.8)", L"\nError: ETRS89_BD72 argument 2 is not a real."},
      {L"(ETRS89_BD72 50.8 4 100.0)", L"\nError: ETRS89_BD72 argument 2 is not a real."},
      {L"(ETRS89_BD72 50.8 4.35)", L"\nError: ETRS89_BD72 argument 3 is not a real."},
      {L"(ETRS89_BD72 50.8 4.35 100)", L"\nError: ETRS89_BD72 argument 3 is not a real."},
  };
  for (const LispCase& c : cases) EXPECT_EQ(callNil(c.source), c.expected) << narrow(c.source);
}

TEST_P(Etrs89Bd72, RefusesValuesThatAreNotFinite) {
  const wchar_t* const notFinite[3] = {L"\nError: ETRS89_BD72 argument 1 is not a finite number.",
                                       L"\nError: ETRS89_BD72 argument 2 is not a finite number.",
                                       L"\nError: ETRS89_BD72 argument 3 is not a finite number."};
  // 1e400 reads as +inf; NaN has no literal and goes in as a built argument list.
  const LispCase cases[] = {
      {L"(ETRS89_BD72 1e400 4.35 100.0)", notFinite[0]},
      {L"(ETRS89_BD72 -1e400 4.35 100.0)", notFinite[0]},
      {L"(ETRS89_BD72 50.8 1e400 100.0)", notFinite[1]},
      {L"(ETRS89_BD72 50.8 -1e400 100.0)", notFinite[1]},
      {L"(ETRS89_BD72 50.8 4.35 1e400)", notFinite[2]},
      {L"(ETRS89_BD72 50.8 4.35 -1e400)", notFinite[2]},
      {L"(ETRS89_BD72 1e400 1e400 1e400)", notFinite[0]},
      {L"(ETRS89_BD72 1e400 4 100.0)", L"\nError: ETRS89_BD72 argument 2 is not a real."}, // types first
  };
  for (const LispCase& c : cases) EXPECT_EQ(callNil(c.source), c.expected) << narrow(c.source);

  // The code is looked up by name rather than written as 17, so the test does not depend on the
  // function's place in the table.
  int code = -1;
  for (int i = 0; i < MAIN_LispFunctionCount; ++i)
    if (std::wstring(MAIN_LispFunctions[i].name) == L"ETRS89_BD72") code = i;
  ASSERT_GE(code, 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN is put in each position in turn, the other two being ordinary values. The message must
  // name exactly that position.
  for (int position = 0; position < 3; ++position) {
    double in[3] = {50.8, 4.35, 100.0};
    in[position] = nan;
    const simhost::Counters before = simhost::counters();
    // The argument list is built here and passed by code to the host, bypassing the LISP reader,
    // which cannot write a NaN.
    const simhost::CallRecord record =
        simhost::invokeCode(app, code, acutBuildList(RTREAL, in[0], RTREAL, in[1], RTREAL, in[2], 0));
    EXPECT_EQ(record.printed, notFinite[position]);
    EXPECT_EQ(record.result, L"nil");
    // Equal counters before and after: refusing the call leaves nothing of the host's held.
    EXPECT_EQ(simhost::counters(), before);
  }
}

// Values far outside the projection must still reach the library and come back as it answered
// them, rather than being refused. Only infinities and NaN are refused.
TEST_P(Etrs89Bd72, EveryFiniteValueIsConvertedAsItComes) {
  // Far outside every grid and the projection's reach: the library's answer,
  // whatever it is, comes back.
  const double cases[][3] = {
      {91.0, 4.35, 100.0},
      {1e300, 4.35, 100.0},
      {50.8, -1e300, 100.0},
      {50.8, 4.35, 1e308},
      {50.8, 4.35, -1.7976931348623157e308},
      {4.9e-324, 0.0, -0.0},
      {-90.0, 180.0, -1e6},
  };
  int code = -1;
  for (int i = 0; i < MAIN_LispFunctionCount; ++i)
    if (std::wstring(MAIN_LispFunctions[i].name) == L"ETRS89_BD72") code = i;
  ASSERT_GE(code, 0);
  for (const auto& c : cases) {
    // std::to_string prints six fixed decimals, so 4.9e-324 shows as 0.000000 in the trace.
    SCOPED_TRACE(std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]));
    double want[3];
    GeoETRS89ToLambert72(c[0], c[1], c[2], &want[0], &want[1], &want[2]);
    const simhost::CallRecord record =
        simhost::invokeCode(app, code, acutBuildList(RTREAL, c[0], RTREAL, c[1], RTREAL, c[2], 0));
    EXPECT_EQ(record.printed, L"");
    // The three reals of the answer as the host shows them ("NaN", "1.0e+308").
    ASSERT_EQ(record.result.front(), L'(');
    // Skips the '(' and reads with wcstod, which, unlike stream extraction, also accepts "NaN" and
    // "inf".
    const wchar_t* at = record.result.c_str() + 1;
    for (int k = 0; k < 3; ++k) {
      wchar_t* end = nullptr;
      const double got = std::wcstod(at, &end);
      // end == at means no number could be read at this point. ASSERT stops before the next read
      // starts from the same place.
      ASSERT_NE(end, at) << narrow(record.result);
      at = end;
      // A NaN never compares equal to itself, so it is matched with isnan instead.
      if (std::isnan(want[k])) EXPECT_TRUE(std::isnan(got)) << narrow(record.result);
      else EXPECT_EQ(got, want[k]) << narrow(record.result);
    }
    // Once the three reals are read, only ")" may remain: no fourth element and no trailing space.
    EXPECT_EQ(std::wstring(at), L")");
  }
}

// Instantiates the parameterised tests above for each host form the macro gives, so every case
// runs in both forms.
MAIN_PLUGIN_FORMS(Etrs89Bd72);

// ---- the simhost program, in a folder of its own ----------------------------------------

struct ProgramRun {
  // Stays -1 when the process could not be started or, on POSIX, did not exit normally, for
  // example when killed by a signal.
  int status = -1;
  std::string output; // standard output and standard error together
};

// Runs `program args...` in `dir` with its output in a file there.
ProgramRun RunProgram(const fs::path& dir, const fs::path& program, const std::vector<std::wstring>& args) {
  // The log lives in the run's folder and is recreated empty on each run, by CREATE_ALWAYS or
  // O_TRUNC.
  const fs::path log = dir / "output.txt";
  ProgramRun run;
#if defined(_WIN32)
  // Each part is quoted so a path with spaces stays one argument.
  std::wstring cmd = L"\"" + program.wstring() + L"\"";
  for (const auto& a : args) cmd += L" \"" + a + L"\"";
  // The handle is inheritable, and CreateProcessW below is asked to inherit handles, so the child
  // can write its standard output and standard error to it.
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE out = CreateFileW(log.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out;
  si.hStdError = out;
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may write into the command line, hence the mutable cmd.data(). The child starts
  // in dir. If creation fails, status keeps -1.
  if (CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.wstring().c_str(), &si, &pi)) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    run.status = static_cast<int>(code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  // The parent's copy is closed once the child has exited, before the log is read back.
  CloseHandle(out);
#else
  std::vector<std::string> argv_s = {program.string()};
  for (const auto& a : args) argv_s.push_back(narrow(a));
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, descriptor 1 is opened onto the log, and then descriptor 2 is made a copy of it,
  // so both streams go to one file.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // posix_spawn is given no working directory here, so the test process switches its own directory
  // to dir for the spawn. The child inherits it, and the old directory is restored afterwards.
  const std::string cwd = fs::current_path().string();
  fs::current_path(dir);
  pid_t pid = 0;
  // The program is passed by full path; posix_spawn, unlike posix_spawnp, does not search PATH.
  // The child gets the test's environment.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  }
  fs::current_path(cwd);
  posix_spawn_file_actions_destroy(&actions);
#endif
  // Read only after the child has been waited for, in binary so the bytes come back as written.
  std::ifstream in(log, std::ios::binary);
  run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

// Copies the simhost program, its host library and both plugin files into a fresh folder, but not
// Corvel. Each test then decides whether Corvel sits beside them.
class SimhostProgram : public ::testing::Test {
protected:
  void SetUp() override {
    bin = fs::path(executableDirectory());
#if defined(_WIN32)
    program = L"simhost.exe", hostLib = L"simhost.dll", corvel = L"Corvel.dll";
#else
    program = L"simhost", hostLib = L"libsimhost.so", corvel = L"libCorvel.so";
#endif
    // The folder name joins the random seed and the test's name, so the two tests below get
    // folders of their own.
    dir = fs::temp_directory_path() /
          ("etrs89_bd72_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears leftovers from an earlier run with the same name; copy_file fails on a file that
    // already exists.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const std::wstring& f : {program, hostLib, fs::path(pluginBesideExecutable(L"main_arx")).filename().wstring(),
                                  fs::path(pluginBesideExecutable(L"main_brx")).filename().wstring()})
      fs::copy_file(bin / f, dir / f);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing during teardown.
    fs::remove_all(dir, ec);
  }
  // Loads the plugin copied into the folder and evaluates the Brussels conversion.
  ProgramRun Simhost(const wchar_t* plugin) {
    const std::wstring file = fs::path(pluginBesideExecutable(plugin)).filename().wstring();
    return RunProgram(dir, dir / program,
                      {L"--load", (dir / file).wstring(), L"-e", L"(ETRS89_BD72 50.8467 4.3525 103.0)"});
  }
  fs::path bin, dir;
  std::wstring program, hostLib, corvel;
};

TEST_F(SimhostProgram, MainDoesNotLoadWithoutCorvel) {
  for (const wchar_t* plugin : {L"main_arx", L"main_brx"}) {
    SCOPED_TRACE(narrow(plugin));
    const ProgramRun run = Simhost(plugin);
    // Exit status 2 with the "cannot load" line shows that loading failed. The absence of 148855
    // in the output shows the -e expression was never evaluated.
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("simhost: cannot load "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("148855"), std::string::npos) << "nothing evaluated";
#if !defined(_WIN32)
    EXPECT_NE(run.output.find("libCorvel.so"), std::string::npos) << "the loader names the missing library";
#endif
  }
}

TEST_F(SimhostProgram, MainLoadsBesideCorvelAndAnswers) {
  // With Corvel copied beside them, both plugins must load, exit with 0, and print the Brussels
  // values. The output bytes are widened one by one for Reals.
  fs::copy_file(bin / corvel, dir / corvel);
  for (const wchar_t* plugin : {L"main_arx", L"main_brx"}) {
    SCOPED_TRACE(narrow(plugin));
    const ProgramRun run = Simhost(plugin);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::vector<double> got = Reals(std::wstring(run.output.begin(), run.output.end()));
    ASSERT_EQ(got.size(), 3u) << run.output;
    EXPECT_NEAR(got[0], 148855.393, 0.01);
    EXPECT_NEAR(got[1], 170699.554, 0.01);
    EXPECT_NEAR(got[2], 60.146, 0.01);
  }
}

} // namespace
