#pragma once
// The evaluator and its table of built-in functions.
#include <functional>
#include <string>
#include "lisp/value.h"

namespace simhost::lisp {

// A built-in function gets its evaluated arguments.
using Builtin = std::function<V(const std::vector<V>& args)>;
void defineBuiltin(const std::wstring& name, Builtin fn);

V eval(const V& form, int depth = 0);

// Argument checks for built-ins.
void argCount(const std::vector<V>& args, size_t min, size_t max);
const std::wstring& stringArg(const std::vector<V>& args, size_t i);

} // namespace simhost::lisp
