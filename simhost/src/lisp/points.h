#pragma once
// Point arguments of the drawing-side LISP functions.
#include "lisp/value.h"

namespace simhost::lisp {
// A list of two or three numbers as a point (z 0 for two); false otherwise.
bool pointOf(const V& v, ads_point p);
} // namespace simhost::lisp
