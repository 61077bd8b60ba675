#pragma once
// The simhost program:
//   simhost [--load PLUGIN]... [--form arx|brx] [-e EXPR]... [--no-drawing] [--strict]
//           [--log FILE] [--open FILE.dxf]... [--save FILE.dxf] [--registry FILE.reg]...
//           [--support FOLDER]... [--cfg FILE] [--nomatch empty|error] [SCRIPT.lsp]...
// Loads the plug-ins, evaluates the expressions and scripts in the order given
// (a read-eval-print loop on standard input when there are none) and prints the
// command-line text and each top-level value.
// Exit status: 0 success, 1 LISP error, 2 failed load or bad command line, 3 leak (--strict).
// Memory that runs out ends nothing but the expression it happens in, which gets
// the LISP error "not enough memory"; outside any expression the run ends with
// status 1 and says so.
#include <string>
#include <vector>

namespace simhost {

// The program's arguments after its name, as wide text.
std::vector<std::wstring> programArguments(int argc, char** argv);

// Runs the program with those arguments and answers its exit status.
int runProgram(const std::vector<std::wstring>& args) noexcept;

} // namespace simhost
