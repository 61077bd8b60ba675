#pragma once
// Entities that are not 3DFACEs, for the tests of the functions that read faces
// from a selection set: such a function must leave them out of its work, and
// alone in the drawing. They lie over the surface they are mixed into, so that
// a reader that took them for faces would change its answer: the LINE, read as
// a face, runs counter-clockwise over the surface and far above it.
#include <string>

#include "entity/tests/data_list.h"
#include "simhost/drawing.h"
#include "simhost/testapi.h"

namespace foreign_entities {

// A real in LISP notation.
inline std::wstring Number(double v) {
  std::wstring text = entity_test::Number(v);
  if (text.find_first_of(L".en") == std::wstring::npos) text += L".0";
  return text;
}

// LISP that makes, over the plan box x0 .. x1, y0 .. y1: a POINT, a LINE, a
// CIRCLE, an LWPOLYLINE, a heavy POLYLINE with three VERTEXes and a block
// reference with an attribute (the block defined first). Six entities of the
// model space; kCount says so.
constexpr int kCount = 6;
inline std::wstring Source(double x0, double y0, double x1, double y1) {
  const double w = x1 - x0, h = y1 - y0;
  auto at = [&](double fx, double fy, double z) {
    return Number(x0 + fx * w) + L" " + Number(y0 + fy * h) + L" " + Number(z);
  };
  auto at2 = [&](double fx, double fy) { return Number(x0 + fx * w) + L" " + Number(y0 + fy * h); };
  return L"(progn"
         L" (entmake '((0 . \"POINT\") (8 . \"PUNTEN\") (10 " +
         at(0.5, 0.5, 5) + L")))" + L" (entmake '((0 . \"LINE\") (8 . \"LIJNEN\") (10 " + at(0.1, 0.9, 100) +
         L") (11 " + at(0.9, 0.1, 200) + L")))" + L" (entmake '((0 . \"CIRCLE\") (8 . \"LIJNEN\") (10 " +
         at(0.4, 0.6, 50) + L") (40 . 2.5)))" + L" (entmake '((0 . \"LWPOLYLINE\") (8 . \"LIJNEN\") (90 . 3) (70 . 0)" +
         L" (10 " + at2(0.2, 0.2) + L") (10 " + at2(0.8, 0.3) + L") (10 " + at2(0.6, 0.9) + L")))" +
         L" (entmake '((0 . \"POLYLINE\") (8 . \"LIJNEN\") (66 . 1) (70 . 8)))" +
         L" (entmake '((0 . \"VERTEX\") (8 . \"LIJNEN\") (10 " + at(0.3, 0.1, 7) + L") (70 . 32)))" +
         L" (entmake '((0 . \"VERTEX\") (8 . \"LIJNEN\") (10 " + at(0.7, 0.5, 8) + L") (70 . 32)))" +
         L" (entmake '((0 . \"VERTEX\") (8 . \"LIJNEN\") (10 " + at(0.3, 0.8, 9) + L") (70 . 32)))" +
         L" (entmake '((0 . \"SEQEND\") (8 . \"LIJNEN\")))" +
         L" (if (tblsearch \"BLOCK\" \"MERK\") nil (progn"
         L"  (entmake '((0 . \"BLOCK\") (2 . \"MERK\") (10 0.0 0.0 0.0) (70 . 2)))"
         L"  (entmake '((0 . \"ATTDEF\") (10 0.0 0.0 0.0) (40 . 0.5) (1 . \"\") (3 . \"NR\") (2 . \"NR\") (70 . 0)))"
         L"  (entmake '((0 . \"ENDBLK\")))))" +
         L" (entmake '((0 . \"INSERT\") (8 . \"MERKEN\") (2 . \"MERK\") (66 . 1) (10 " + at(0.5, 0.4, 3) + L")))" +
         L" (entmake '((0 . \"ATTRIB\") (10 " + at(0.5, 0.4, 3) + L") (40 . 0.5) (1 . \"17\") (2 . \"NR\") (70 . 0)))" +
         L" (entmake '((0 . \"SEQEND\")))" + L" T)";
}

// Makes them in the current drawing; answers the value of the LISP, T when
// every one was made.
inline std::wstring Make(double x0, double y0, double x1, double y1) {
  return simhost::evalLisp(Source(x0, y0, x1, y1));
}

// The data of every live entity of the drawing that is not a 3DFACE, in
// creation order (with the VERTEXes, ATTRIBs and SEQENDs that follow a
// POLYLINE or INSERT), one entity per line; those on `skipLayer` left out.
inline std::wstring Snapshot(const std::wstring& skipLayer = L"") {
  std::wstring out;
  for (const auto& info : simhost::entities(simhost::activeDatabase())) {
    if (info.type == L"3DFACE" || (!skipLayer.empty() && info.layer == skipLayer)) continue;
    ads_name name;
    simhost::makeEntityName(info.name, name);
    out += entity_test::DataOf(name) + L"\n";
  }
  return out;
}

// The number of live entities of the drawing that are not 3DFACEs.
inline int Count() {
  int n = 0;
  for (const auto& info : simhost::entities(simhost::activeDatabase())) n += info.type != L"3DFACE";
  return n;
}

} // namespace foreign_entities
