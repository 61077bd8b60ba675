// The simhost program (program.h).
#include <cstdio>
#include <new>
#include "program/program.h"
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#if defined(_WIN32)
  // Binary mode keeps "\n" from becoming "\r\n" and lets UTF-8 bytes through unchanged.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  std::vector<std::wstring> args;
  try {
    args = simhost::programArguments(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("simhost: not enough memory for the arguments\n", stderr);
    return 1;
  }
  return simhost::runProgram(args);
}
