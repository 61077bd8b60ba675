// The simhost program when memory runs out: a whole run (through runProgram, in
// this process) is repeated with each of its allocations failing in turn. No
// run aborts. A batch run either ends as without any shortage, or with status 1
// after what it printed so far and the words "not enough memory": as the LISP
// error of the expression it happened in, or from the program itself. The
// read-eval-print loop gives that error for the expression and goes on with
// the next one.
//
// Linux only: under Windows every module has its own allocator, which a test
// program cannot replace.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>
#include "program/program.h"
#include "testing/failing_allocator.h"

namespace {

struct Outcome {
  int status = 0;
  std::string out, err;
  long inputRead = 0; // bytes of standard input read
};

std::string contents(FILE* f) {
  std::string text;
  std::rewind(f);
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  return text;
}

// Runs the program with standard input read from `input` and its output
// captured, with the allocator armed by `arm` for the run alone.
template <class Arm>
Outcome runCaptured(const std::vector<std::wstring>& args, const std::string& input, Arm arm) {
  FILE* in = std::tmpfile();
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  std::fwrite(input.data(), 1, input.size(), in);
  std::fflush(in);
  std::rewind(in);
  std::fflush(stdout);
  std::fflush(stderr);
  const int savedIn = dup(0), savedOut = dup(1), savedErr = dup(2);
  dup2(fileno(in), 0);
  dup2(fileno(out), 1);
  dup2(fileno(err), 2);
  // Standard input starts afresh: nothing a run before left in its buffer.
  std::fseek(stdin, 0, SEEK_SET);
  std::clearerr(stdin);
  std::cin.clear();
  Outcome run;
  arm();
  run.status = simhost::runProgram(args);
  failing_allocator::off();
  std::fflush(stdout);
  std::fflush(stderr);
  run.inputRead = static_cast<long>(lseek(fileno(in), 0, SEEK_CUR));
  dup2(savedIn, 0);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedIn);
  close(savedOut);
  close(savedErr);
  run.out = contents(out);
  run.err = contents(err);
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  return run;
}

const std::string kMemory = "not enough memory";
const std::string kLispError = "; error: not enough memory\n";
// Memory ran out as the session was cleared after the run: the run's results stand.
const std::string kAtTheEnd = "simhost: at the end: not enough memory\n";

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    out.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class ProgramMemory : public ::testing::Test {
protected:
  void SetUp() override {
    if (!failing_allocator::targetEverything()) GTEST_SKIP() << "the process's allocations cannot be replaced here";
  }
  void TearDown() override { failing_allocator::off(); }

  // The run without any shortage, and how many allocations it makes (once
  // whatever a first run of the process sets up for good is there).
  Outcome Normal(const std::vector<std::wstring>& args, const std::string& input, long& points) {
    runCaptured(args, input, [] {});
    const Outcome run = runCaptured(args, input, failing_allocator::countOnly);
    points = failing_allocator::counted();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return run;
  }
};

// Arms the allocator for the n-th allocation alone, or from it on (memory that stays short).
void failAt(long n, bool lasting) {
  if (lasting) failing_allocator::failFrom(n);
  else failing_allocator::failOnly(n);
}

class ProgramMemoryModes : public ProgramMemory, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(Shortage, ProgramMemoryModes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "FromTheNthOn" : "TheNthAlone";
                         });

TEST_P(ProgramMemoryModes, ABatchRunEndsWithTheErrorOfTheExpressionThatRanOut) {
  const bool lasting = GetParam();
  const std::vector<std::wstring> args = {L"-e", L"(setq x (list 1 2.5 \"a\"))", L"-e", L"(princ \"hi\")"};
  long points = 0;
  const Outcome normal = Normal(args, "", points);
  ASSERT_EQ(normal.out, "(1 2.5 \"a\")\nhi\"hi\"\n");
  long lispErrors = 0;
  for (long n = 1; n <= points; ++n) {
    const Outcome run = runCaptured(args, "", [n, lasting] { failAt(n, lasting); });
    const std::string at = "allocation " + std::to_string(n) + " of " + std::to_string(points) + ": status " +
                           std::to_string(run.status) + "\n" + run.out + "\n" + run.err;
    EXPECT_TRUE(failing_allocator::failed()) << at;
    if (run.status == 0) {
      EXPECT_EQ(run.out, normal.out) << at;
      EXPECT_TRUE(run.err.empty() || run.err == kAtTheEnd) << at;
    } else {
      EXPECT_EQ(run.status, 1) << at;
      EXPECT_NE(run.err.find(kMemory), std::string::npos) << at;
      // What was printed before the shortage, then the expression's error if it had one.
      std::string printed = run.out;
      if (endsWith(printed, kLispError)) {
        printed.resize(printed.size() - kLispError.size());
        ++lispErrors;
      }
      EXPECT_EQ(normal.out.substr(0, printed.size()), printed) << at;
    }
    if (HasFailure()) return;
  }
  EXPECT_GT(lispErrors, 0) << "no shortage fell inside an expression";
  std::printf("%ld allocation points tried (%s), %ld of them inside an expression\n", points,
              lasting ? "from the n-th on" : "the n-th alone", lispErrors);
}

TEST_P(ProgramMemoryModes, TheReadEvalPrintLoopGoesOnAfterAnExpressionThatRanOut) {
  const bool lasting = GetParam();
  const std::string input = "(setq x (list 1 2.5 \"a\"))\n(princ \"hi\")\n";
  long points = 0;
  const Outcome normal = Normal({}, input, points);
  const std::vector<std::string> expected = lines(normal.out);
  ASSERT_EQ(expected, (std::vector<std::string>{"(1 2.5 \"a\")", "hi\"hi\""}));
  long goneOn = 0;
  for (long n = 1; n <= points; ++n) {
    const Outcome run = runCaptured({}, input, [n, lasting] { failAt(n, lasting); });
    const std::string at = "allocation " + std::to_string(n) + " of " + std::to_string(points) + ": status " +
                           std::to_string(run.status) + ", input read " + std::to_string(run.inputRead) + "\n" +
                           run.out + "\n" + run.err;
    EXPECT_TRUE(failing_allocator::failed()) << at;
    if (run.status != 0) {
      // The program itself, before the loop: the loop never ends on a shortage,
      // so the input is either read to its end or not at all.
      EXPECT_EQ(run.status, 1) << at;
      EXPECT_NE(run.err.find(kMemory), std::string::npos) << at;
      EXPECT_EQ(run.inputRead, 0) << at << ": the loop ended part way";
      EXPECT_EQ(run.out, "") << at;
    } else {
      EXPECT_EQ(run.inputRead, static_cast<long>(input.size())) << at << ": the loop ended part way";
      // Each expression gives its value, or its error and the loop goes on.
      const std::vector<std::string> got = lines(run.out);
      EXPECT_EQ(got.size(), expected.size()) << at;
      for (size_t k = 0; k < got.size() && k < expected.size(); ++k)
        EXPECT_TRUE(got[k] == expected[k] || endsWith(got[k], "; error: not enough memory")) << at;
      goneOn += got.size() == 2 && got[0] != expected[0] && got[1] == expected[1];
    }
    if (HasFailure()) return;
  }
  if (!lasting) {
    EXPECT_GT(goneOn, 0) << "no shortage in the first expression was followed by the second";
  }
  std::printf("%ld allocation points tried (%s)\n", points, lasting ? "from the n-th on" : "the n-th alone");
}

} // namespace
