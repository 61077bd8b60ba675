#pragma once
// The elevation of a surface at a point found the plain way: the face list is
// walked from its head to the first facet that holds the point. The oracle of
// the facet index.
#include "gridvol/facet_index.h"

namespace gridvol_test {

inline const FACET_NODE* FirstHolder(const FACET_NODE* head, const double* p) {
  for (const FACET_NODE* f = head; f; f = f->next)
    if (MAIN_PointOnFacet(p, f)) return f;
  return nullptr;
}

inline bool LiteralElevation(const FACET_NODE* head, const double* p, double* z) {
  const FACET_NODE* f = FirstHolder(head, p);
  if (!f) return false;
  *z = MAIN_PlaneZ(p, f);
  return true;
}

} // namespace gridvol_test
