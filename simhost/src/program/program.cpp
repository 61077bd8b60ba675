// The simhost program (see program.h): options, drawings and plug-ins, the
// expressions and scripts or a read-eval-print loop, the save at the end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include "program/program.h"
#include "simhost/classes/mfc.h"
#include "simhost/commands.h"
#include "simhost/dxf.h"
#include "simhost/interaction.h"
#include "simhost/registry.h"
#include "simhost/selection.h"
#include "simhost/testapi.h"
#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

// Flushes after every write, so stdout and stderr interleave in the order they were written.
void out(const std::wstring& w) {
  const std::string s = simUtf8FromWide(w);
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

void err(const std::wstring& w) {
  const std::string s = simUtf8FromWide(w);
  std::fwrite(s.data(), 1, s.size(), stderr);
  std::fflush(stderr);
}

} // namespace

// On Windows the wide command line is read instead of argv, so arguments beyond the narrow code
// page survive; entry 0, the program itself, is skipped.
std::vector<std::wstring> simhost::programArguments(int argc, char** argv) {
  std::vector<std::wstring> args;
#if defined(_WIN32)
  (void)argc;
  (void)argv;
  int n = 0;
  wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
  for (int i = 1; w && i < n; ++i) args.emplace_back(w[i]);
  if (w) LocalFree(w);
#else
  for (int i = 1; i < argc; ++i) args.push_back(simWideFromUtf8(argv[i]));
#endif
  return args;
}

namespace {

// Reads the whole file as bytes, drops a UTF-8 byte order mark, and decodes the rest. Answers
// false only when the file cannot be opened.
bool readFile(const std::wstring& path, std::wstring& text) {
#if defined(_WIN32)
  std::ifstream in(path.c_str(), std::ios::binary);
#else
  std::ifstream in(simUtf8FromWide(path), std::ios::binary);
#endif
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  std::string bytes = s.str();
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  text = simWideFromUtf8(bytes);
  return true;
}

// Passed to runLisp: it writes the printed text, then the value on a line of its own when the
// value is not empty.
void printValue(const std::wstring& printed, const std::wstring& value) {
  out(printed);
  if (!value.empty()) out(value + L"\n");
}

// What an exception that ended a step says, without allocating anything: the
// step ran out of memory, or simhost itself failed.
const char* failureOf(const std::exception& e) {
  // length_error also counts as memory: it is what a string throws when asked to grow past its
  // limit.
  const bool memory = dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e);
  return memory ? "not enough memory" : e.what();
}

// Reports such an exception on standard error: "simhost: <where><failure>".
void report(const char* where, const std::exception& e) {
  // Flushing stdout first keeps the report after output already written.
  std::fflush(stdout);
  std::fputs("simhost: ", stderr);
  std::fputs(where, stderr);
  std::fputs(failureOf(e), stderr);
  std::fputs("\n", stderr);
}

// The LISP error of an expression whose own message could not be made.
void lispFailure(const std::exception& e) {
  std::fflush(stdout);
  std::fputs("; error: ", stdout);
  std::fputs(failureOf(e), stdout);
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

// Runs one source; answers false after a LISP error (reported on both streams).
bool runSource(const std::wstring& source, const std::wstring& origin) {
  try {
    const simhost::LispOutcome r = simhost::runLisp(source, printValue);
    if (r.ok) return true;
    out(L"; error: " + r.error + L"\n");
    err(L"simhost: " + origin + L" line " + std::to_wstring(r.line) + L": error: " + r.error + L"\n");
  } catch (const std::exception& e) {
    // Even the error's own text could not be made.
    lispFailure(e);
    report("error: ", e);
  }
  return false;
}

// Incomplete input: an open list or string that more lines may close.
bool incomplete(const simhost::LispOutcome& r) {
  return !r.ok && (r.error.find(L"missing right paren") != std::wstring::npos ||
                   r.error.find(L"without closing quote") != std::wstring::npos);
}

void repl() {
  // The program's own strings are made before the loop: nothing in the loop but
  // the input itself needs memory outside the loop's handlers.
  const std::wstring origin = L"input";
  std::string line;
  std::wstring pending;
  // A line that cannot be held is an error of its expression, not the end of the input.
  std::cin.exceptions(std::ios::badbit);
  for (;;) {
    try {
      if (!std::getline(std::cin, line)) break;
      pending += simWideFromUtf8(line) + L"\n";
      // Check the input reads completely before evaluating any of it.
      const simhost::LispOutcome probe = simhost::runLisp(L"(quote (" + pending + L"\n))", nullptr);
      if (incomplete(probe)) continue;
    } catch (const std::exception& e) {
      // The input read so far is dropped, as after any other error; the loop goes on.
      lispFailure(e);
      pending = std::wstring();
      // After a failed read, the stream is cleared and the rest of that line skipped, so the next
      // getline starts fresh.
      if (std::cin.bad()) {
        std::cin.clear();
        std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
      }
      continue;
    }
    runSource(pending, origin);
    pending = std::wstring();
  }
  std::cin.exceptions(std::ios::goodbit);
  // At end of input, an unfinished expression is still run so that its error is reported.
  if (!pending.empty()) runSource(pending, origin);
}

int usage(const std::wstring& why) {
  err(L"simhost: " + why +
      L"\nusage: simhost [--load PLUGIN]... [--form arx|brx] [-e EXPR]... [--no-drawing] "
      L"[--strict] [--log FILE] [--open FILE.dxf]... [--save FILE.dxf] [--registry FILE.reg]... "
      L"[--support FOLDER]... [--cfg FILE] [--nomatch empty|error] [SCRIPT.lsp]...\n");
  return 2;
}

// One line per event: the kind's name, a tab, then the text.
void writeLog(const std::wstring& path) {
#if defined(_WIN32)
  std::ofstream f(path.c_str(), std::ios::binary);
#else
  std::ofstream f(simUtf8FromWide(path), std::ios::binary);
#endif
  for (const auto& e : simhost::events())
    f << simUtf8FromWide(std::wstring(simhost::eventKindName(e.kind)) + L"\t" + e.text) << "\n";
}

} // namespace

namespace {

// Options are read left to right, and -e expressions and script paths keep their relative order.
// Exit status: 0 success, 1 a failed source, read or save, 2 bad usage or setup, 3 a leak under
// --strict, and 4 a runaway prompt loop.
int run(const std::vector<std::wstring>& args) {
  std::vector<std::wstring> plugins;
  std::vector<std::pair<bool, std::wstring>> sources; // (is expression, text or path)
  simhost::Form form = simhost::Form::Auto;
  bool withDrawing = true, strict = false;
  std::wstring logPath, savePath, cfgPath;
  bool noMatchError = false;
  std::vector<std::wstring> opens, registries, supports;
  // Seeded before any --registry file; each byte becomes one wide character, with no UTF-8
  // decoding.
  if (const char* env = std::getenv("SIMHOST_REGISTRY"); env && *env)
    registries.push_back(std::wstring(env, env + std::strlen(env)));
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& a = args[i];
    // Takes the next argument as the option's value and advances i past it; answers false when
    // none is left.
    auto value = [&](std::wstring& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    std::wstring v;
    if (a == L"--load") {
      if (!value(v)) return usage(L"--load needs a plug-in");
      plugins.push_back(v);
    } else if (a == L"--form") {
      if (!value(v)) return usage(L"--form needs arx or brx");
      if (v == L"arx") form = simhost::Form::Arx;
      else if (v == L"brx") form = simhost::Form::Brx;
      else return usage(L"unknown form " + v);
    } else if (a == L"-e") {
      if (!value(v)) return usage(L"-e needs an expression");
      sources.emplace_back(true, v);
    } else if (a == L"--no-drawing") {
      withDrawing = false;
    } else if (a == L"--strict") {
      strict = true;
    } else if (a == L"--log") {
      if (!value(logPath)) return usage(L"--log needs a file");
    } else if (a == L"--open") {
      if (!value(v)) return usage(L"--open needs a drawing file");
      opens.push_back(v);
    } else if (a == L"--save") {
      if (!value(savePath)) return usage(L"--save needs a file");
    } else if (a == L"--registry") {
      if (!value(v)) return usage(L"--registry needs a .reg file");
      registries.push_back(v);
    } else if (a == L"--support") {
      if (!value(v)) return usage(L"--support needs a folder");
      supports.push_back(v);
    } else if (a == L"--cfg") {
      if (!value(cfgPath)) return usage(L"--cfg needs a file");
    } else if (a == L"--nomatch") {
      if (!value(v) || (v != L"empty" && v != L"error")) return usage(L"--nomatch needs empty or error");
      noMatchError = v == L"error";
    } else if (a.size() > 1 && a[0] == L'-') {
      return usage(L"unknown option " + a);
    } else {
      sources.emplace_back(false, a);
    }
  }

  // Opened drawings replace the initial empty one.
  simhost::resetSession(withDrawing && opens.empty());
  simhost::setNoMatchError(noMatchError);
  // A plug-in that re-asks forever on an exhausted answer queue ends the run.
  simhost::setRunawayHandler([&logPath] {
    err(L"simhost: runaway prompt loop\n");
    if (!logPath.empty()) writeLog(logPath);
    std::fflush(stdout);
    std::_Exit(4);
  });
  int status = 0;
  // Every registry file is tried even after one fails; status 2 then stops the drawings and
  // plug-ins below.
  for (const auto& r : registries) {
    std::wstring why;
    if (!simhost::seedRegistryFile(r, &why)) {
      err(L"simhost: registry " + r + L": " + why + L"\n");
      status = 2;
    }
  }
  for (const auto& f : supports) simhost::addSupportFolder(f);
  if (!cfgPath.empty()) simhost::loadConfiguration(cfgPath);
  int first = 0;
  for (const auto& o : opens) {
    if (status) break;
    std::wstring why;
    const int d = simhost::openDrawingFile(o, &why);
    if (!d) {
      err(L"simhost: cannot open " + o + L": " + why + L"\n");
      status = 2;
    }
    // The first drawing that opens becomes current; a failed open gives 0 and is passed over.
    if (!first) first = d;
  }
  if (first) simhost::setCurrentDrawing(first);
  for (const auto& p : plugins) {
    if (status) break;
    std::wstring why;
    if (simhost::loadApplication(p, form, &why) == 0) {
      err(L"simhost: cannot load " + p + L": " + why + L"\n");
      status = 2;
      break;
    }
  }
  out(simhost::printedText());
  // Taken after loading, so --strict compares only what the sources themselves left behind.
  const simhost::Counters baseline = simhost::counters();
  if (status == 0) {
    if (sources.empty()) {
      // Errors in the loop are reported but leave the status at 0.
      repl();
    } else {
      const std::wstring expression = L"-e";
      for (const auto& [isExpr, text] : sources) {
        std::wstring read;
        if (!isExpr) {
          bool readable = false;
          try {
            readable = readFile(text, read);
          } catch (const std::exception& e) {
            report("error: ", e);
            status = 1;
            break;
          }
          if (!readable) {
            err(L"simhost: cannot read " + text + L"\n");
            status = 1;
            break;
          }
        }
        // The first source that fails stops the rest.
        if (!runSource(isExpr ? text : read, isExpr ? expression : text)) {
          status = 1;
          break;
        }
      }
    }
  }
  // An exception that escaped fails the run even when every source succeeded.
  if (status == 0 && simhost::escapedExceptions() > 0) status = 1;
  if (status == 0 && strict && !(simhost::counters() == baseline)) {
    err(L"simhost: leak: " + simhost::describeDelta(baseline, simhost::counters()) + L"\n");
    status = 3;
  }
  if (status == 0 && !savePath.empty()) {
    std::wstring why;
    bool saved = false;
    try {
      saved = simhost::saveDrawingFile(0, savePath, &why);
    } catch (const std::exception& e) {
      why = simWideFromUtf8(failureOf(e));
    }
    if (!saved) {
      err(L"simhost: cannot save " + savePath + L": " + why + L"\n");
      status = 1;
    }
  }
  // Configuration and log are written whatever the status.
  if (!cfgPath.empty()) simhost::saveConfiguration(cfgPath);
  if (!logPath.empty()) writeLog(logPath);
  return status;
}

} // namespace

// Whatever run does, the session is reset afterwards; failures of the reset are reported but do
// not change the status.
int simhost::runProgram(const std::vector<std::wstring>& args) noexcept {
  int status = 1;
  try {
    status = run(args);
  } catch (const std::exception& e) {
    report("", e);
    status = 1;
  } catch (...) {
    std::fputs("simhost: internal failure\n", stderr);
    status = 1;
  }
  try {
    simhost::resetSession(false);
  } catch (const std::exception& e) {
    report("at the end: ", e);
  } catch (...) {
    std::fputs("simhost: at the end: internal failure\n", stderr);
  }
  return status;
}
