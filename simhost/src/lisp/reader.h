#pragma once
#include <string>
#include <vector>
#include "lisp/value.h"

namespace simhost::lisp {

struct Form {
  V value;
  int line = 0; // line where the form begins (1-based)
};

struct ReadError {
  std::wstring text;
  int line = 0;
};

// Reads every top-level form; throws ReadError at the first malformed one.
std::vector<Form> readAll(const std::wstring& source);

} // namespace simhost::lisp
