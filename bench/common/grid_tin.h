#pragma once
// Shared by the benchmarks that run TIN functions through simhost: a grid TIN
// of 3DFACEs in the current drawing and a set of its faces bound to a LISP symbol.
#include <cmath>
#include <cstdint>

#include "simhost/selection.h"
#include "simhost/testapi.h"

namespace bench {

// A bump of height 1 rising and falling over each unit of u, from whole
// arithmetic only (no maths library), so that every target gets the same heights.
inline double Bump(double u) {
  const double f = u - std::floor(u);
  return 4 * f * (1 - f);
}

// The grid of MakeGridTin: `columns` by `rows` squares of 2 m.
inline void GridSize(long faces, long* columns, long* rows) {
  const long squares = faces / 2;
  *columns = static_cast<long>(std::sqrt(static_cast<double>(squares)));
  *rows = squares / *columns;
}

// About `faces` faces: a grid of 2 m squares, two faces each, at the heights of `height`.
inline void MakeGridTin(long faces, double (*height)(double x, double y)) {
  long columns = 0, rows = 0;
  GridSize(faces, &columns, &rows);
  for (long i = 0; i < columns; ++i)
    for (long j = 0; j < rows; ++j) {
      const double x = i * 2.0, y = j * 2.0;
      const ads_point a = {x, y, height(x, y)}, b = {x + 2, y, height(x + 2, y)};
      const ads_point c = {x + 2, y + 2, height(x + 2, y + 2)}, d = {x, y + 2, height(x, y + 2)};
      resbuf* one = acutBuildList(RTDXF0, L"3DFACE", 10, c, 11, b, 12, a, 13, a, 0);
      resbuf* two = acutBuildList(RTDXF0, L"3DFACE", 10, d, 11, c, 12, a, 13, a, 0);
      acdbEntMake(one);
      acdbEntMake(two);
      acutRelRb(one);
      acutRelRb(two);
    }
}

// Every face (on `layer`, when one is named) as a set `ss` held by the LISP
// variable `symbol`; answers its length.
inline long SelectFaces(const wchar_t* symbol, ads_name ss, const wchar_t* layer = nullptr) {
  resbuf* filter = layer ? acutBuildList(RTDXF0, L"3DFACE", 8, layer, 0) : acutBuildList(RTDXF0, L"3DFACE", 0);
  simhost::ssGet(L"X", nullptr, nullptr, filter, ss, true);
  acutRelRb(filter);
  resbuf* value = acutNewRb(RTPICKS);
  value->resval.rlname[0] = ss[0];
  value->resval.rlname[1] = ss[1];
  acedPutSym(symbol, value);
  acutRelRb(value);
  int32_t n = 0;
  acedSSLength(ss, &n);
  return n;
}

} // namespace bench
