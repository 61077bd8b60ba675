#include "sarvik_surface/sarvik_surface.h"

#include <array>
#include <cwchar>
#include <vector>

#include "entity/entity.h"
#include "entry/barrier.h"

namespace {

using Corner = std::array<double, 3>;
using Triangle = std::array<Corner, 3>;

// One segment of the breakline table.
struct BREAKLINE {
  ads_point p;
  ads_point q;
};

const ACHAR* ImportText(short language) {
  switch (language) {
  case 0: return L"\nImporteren breeklijnen...\n";
  case 1: return L"\nImportiere Linien...\n";
  case 2: return L"\nImporting breaklines...\n";
  case 3: return L"\nImportation des lignes...\n";
  default: return nullptr;
  }
}

const ACHAR* ComputingText(short language) {
  switch (language) {
  case 0: return L"\nBerekenen breeklijnen...\n";
  case 1: return L"\nLinien berechnen...\n";
  case 2: return L"\nComputing breaklines...\n";
  case 3: return L"\nCalculer des lignes...\n";
  default: return nullptr;
  }
}

const ACHAR* TotalText(short language) {
  switch (language) {
  case 0: return L"\nTotaal aantal breeklijn segmenten : %d";
  case 1: return L"\nTotalzahl Linien : %d";
  case 2: return L"\nTotal breakline segments : %d";
  case 3: return L"\nTotal nombre des lignes des rupture : %d";
  default: return nullptr;
  }
}

const ACHAR* KeptWholeText(short language) {
  switch (language) {
  case 0: return L"\n%d facetten niet gesplitst (is TIMBRIX_DTM geregistreerd?)\n";
  case 1: return L"\n%d Flächen nicht geteilt (ist TIMBRIX_DTM registriert?)\n";
  case 3: return L"\n%d faces non divisées (TIMBRIX_DTM est-il enregistré ?)\n";
  default: return L"\n%d faces not split (is TIMBRIX_DTM registered?)\n";
  }
}

int Fail(const ACHAR* message) {
  acutPrintf(L"%ls", message);
  return 0;
}

void Copy(double* to, const double* from) {
  for (int i = 0; i < 3; ++i) to[i] = from[i];
}

// The table of a breakline list: one segment per sub-list that holds at least two
// 3D points (its first two); other items and shapes are passed over. Answers the
// item after the list's matching end, or null when the chain ends first.
const resbuf* ReadBreaklineTable(const resbuf* listBegin, std::vector<BREAKLINE>& table) {
  int depth = 0;
  int points = 0;
  BREAKLINE segment{};
  for (const resbuf* item = listBegin; item; item = item->rbnext) {
    if (item->restype == RTLB) {
      if (++depth == 2) points = 0;
    } else if (item->restype == RTLE) {
      if (depth == 2 && points >= 2) table.push_back(segment);
      if (--depth <= 0) return item->rbnext;
    } else if (item->restype == RT3DPOINT && depth == 2) {
      if (points == 0) Copy(segment.p, item->resval.rpoint);
      if (points == 1) Copy(segment.q, item->resval.rpoint);
      ++points;
    }
  }
  return nullptr;
}

// Corners 10, 11 and 12 of a face (zero for a group it lacks); false when its
// data cannot be read.
bool ReadCorners(const ads_name face, Corner& p10, Corner& p11, Corner& p12) {
  const MAIN_OwnedResbuf data(acdbEntGet(face));
  if (!data.head) return false;
  p10 = p11 = p12 = Corner{0.0, 0.0, 0.0};
  bool seen[3] = {false, false, false};
  for (const resbuf* item = data.head; item; item = item->rbnext) {
    const int k = item->restype - 10;
    if (k < 0 || k > 2 || seen[k]) continue;
    seen[k] = true;
    Copy((k == 0 ? p10 : k == 1 ? p11 : p12).data(), item->resval.rpoint);
  }
  return true;
}

bool EndsAt(const BREAKLINE& s, const Corner& corner) {
  return MAIN_SamePoint2D(s.p, corner.data()) || MAIN_SamePoint2D(s.q, corner.data());
}

// The segment crosses the edge x-y in plan (both limited, not within 1e-6 of x
// or y); the crossing takes its height along the segment.
bool Crosses(const BREAKLINE& s, const Corner& x, const Corner& y, Corner& crossing) {
  const double sp[3] = {s.p[0], s.p[1], 0.0};
  const double sq[3] = {s.q[0], s.q[1], 0.0};
  const double xp[3] = {x[0], x[1], 0.0};
  const double yp[3] = {y[0], y[1], 0.0};
  double k[3] = {0.0, 0.0, 0.0};
  if (!MAIN_SegmentsIntersect(sp, sq, xp, yp, 1, k)) return false;
  crossing = Corner{k[0], k[1], MAIN_EdgeZ(s.p, s.q, k)};
  return true;
}

double Plan2(const Corner& a, const Corner& b) { return MAIN_SquaredDistance2D(a.data(), b.data()); }

// The replacements of face (P10, P11, P12) by the first split rule that applies,
// as corners 10, 11, 12 in order; none when no rule applies.
std::vector<Triangle> SplitFace(const BREAKLINE& s, const Corner& P10, const Corner& P11, const Corner& P12) {
  Corner X, P, Q;
  if (EndsAt(s, P10) && Crosses(s, P11, P12, X)) return {{P10, P11, X}, {P10, X, P12}};
  if (EndsAt(s, P11) && Crosses(s, P12, P10, X)) return {{X, P11, P12}, {P10, P11, X}};
  if (EndsAt(s, P12) && Crosses(s, P11, P10, X)) return {{P10, X, P12}, {X, P11, P12}};
  if (Crosses(s, P10, P11, P) && Crosses(s, P10, P12, Q)) {
    if (Plan2(Q, P11) > Plan2(P, P12)) return {{P10, P, Q}, {P, P11, P12}, {P, P12, Q}};
    return {{P10, P, Q}, {Q, P11, P12}, {P, P11, Q}};
  }
  if (Crosses(s, P10, P11, P) && Crosses(s, P11, P12, Q)) {
    if (Plan2(Q, P10) > Plan2(P, P12)) return {{P11, Q, P}, {P, P12, P10}, {Q, P12, P}};
    return {{P11, Q, P}, {Q, P12, P10}, {P, Q, P10}};
  }
  if (Crosses(s, P11, P12, P) && Crosses(s, P10, P12, Q)) {
    if (Plan2(Q, P11) > Plan2(P, P10)) return {{P12, Q, P}, {P, P10, P11}, {Q, P10, P}};
    return {{P12, Q, P}, {Q, P10, P11}, {Q, P11, P}};
  }
  return {};
}

// Makes the replacements of a face and erases the face once all of them are in
// the drawing, each kept in the call's `work`. When the host refuses one, those
// already made are erased again and the face stays; answers false then.
bool ReplaceFace(const ads_name face, const std::vector<Triangle>& triangles, const ACHAR* surface,
                 MAIN_MadeEntities& work) {
  const size_t mark = work.Count();
  for (const Triangle& t : triangles) {
    const MAIN_OwnedResbuf list(
        MAIN_Allocated(acutBuildList(RTDXF0, L"3DFACE", 8, surface, 10, t[0].data(), 11, t[1].data(), 12, t[2].data(),
                                     13, t[2].data(), -3, 1001, L"TIMBRIX_DTM", 1000, surface, 0)));
    if (acdbEntMake(list.head) != RTNORM || !work.RecordLast()) {
      work.TakeBack(mark);
      return false;
    }
  }
  work.Erase(face);
  return true;
}

// Splits the surface's faces that one segment crosses; answers how many faces
// had to stay whole because the host refused their replacements.
int ApplySegment(const BREAKLINE& s, const std::wstring& filterName, const ACHAR* surface, MAIN_MadeEntities& work) {
  const MAIN_OwnedResbuf filter(MAIN_Allocated(acutBuildList(RTDXF0, L"3DFACE", 8, filterName.c_str(), 0)));
  const double a[2] = {s.p[0], s.p[1]};
  const double b[2] = {s.q[0], s.q[1]};
  const MAIN_OwnedResbuf fence(MAIN_Allocated(acutBuildList(RTPOINT, a, RTPOINT, b, 0)));
  int keptWhole = 0;
  MAIN_OwnedSet ss;
  if (acedSSGet(L"_F", fence.head, nullptr, filter.head, ss.name) == RTNORM) {
    ss.held = true;
    int32_t length = 0;
    if (acedSSLength(ss.name, &length) != RTNORM) length = 0;
    for (int32_t i = 0; i < length; ++i) {
      ads_name face;
      Corner p10, p11, p12;
      if (acedSSName(ss.name, i, face) != RTNORM || !ReadCorners(face, p10, p11, p12)) break;
      const std::vector<Triangle> triangles = SplitFace(s, p10, p11, p12);
      if (!triangles.empty() && !ReplaceFace(face, triangles, surface, work)) ++keptWhole;
    }
  }
  return keptWhole;
}

bool TooLong(const Corner& a, const Corner& b, double maxSide) { return acutDistance(a.data(), b.data()) > maxSide; }

// Erases the faces whose centroid lies outside the polygon or, without one, the
// faces with a side longer than maxSide; each is kept in the call's `work`.
void Trim(const std::wstring& filterName, const std::vector<POLYGON_VERTEX>& polygon, double maxSide,
          MAIN_MadeEntities& work) {
  const MAIN_OwnedResbuf filter(MAIN_Allocated(acutBuildList(RTDXF0, L"3DFACE", 8, filterName.c_str(), 0)));
  MAIN_OwnedSet ss;
  if (acedSSGet(L"_X", nullptr, nullptr, filter.head, ss.name) == RTNORM) {
    ss.held = true;
    int32_t length = 0;
    if (acedSSLength(ss.name, &length) != RTNORM) length = 0;
    const int count = static_cast<int>(polygon.size());
    for (int32_t i = 0; i < length; ++i) {
      ads_name face;
      Corner p10, p11, p12;
      if (acedSSName(ss.name, i, face) != RTNORM || !ReadCorners(face, p10, p11, p12)) break;
      const bool erase =
          count > 0 ? MAIN_CentroidOutsidePolygon(polygon.data(), count, p10.data(), p11.data(), p12.data()) == 1
                    : TooLong(p10, p11, maxSide) || TooLong(p11, p12, maxSide) || TooLong(p12, p10, maxSide);
      if (erase) work.Erase(face);
    }
  }
}

} // namespace

std::wstring MAIN_EscapeWildcards(const ACHAR* name) {
  std::wstring out;
  for (const ACHAR* c = name; *c; ++c) {
    if (std::wcschr(L"#@.*?~[]-,`", *c)) out += L'`';
    out += *c;
  }
  return out;
}

int MAIN_CentroidOutsidePolygon(const POLYGON_VERTEX* polygon, int count, const double* p1, const double* p2,
                                const double* p3) {
  FACET_NODE facet;
  Copy(facet.A, p1);
  Copy(facet.B, p2);
  Copy(facet.C, p3);
  facet.next = nullptr;
  double centroid[3] = {0.0, 0.0, 0.0};
  MAIN_FacetCentroid(centroid, &facet);
  return MAIN_PointOutsidePolygon(polygon, count, centroid) == 1 ? 1 : 0;
}

int sarvik_surface(struct resbuf* args) {
  // Arguments, checked in order; missing trailing ones count as nil.
  if (!args) return Fail(L"\nFOUT : MAIN.ARX : geen argumenten toegekend !");
  const resbuf* rb = args;
  if (rb->restype != RTREAL)
    return Fail(L"\nFOUT : MAIN.ARX : eerste argument is geen real (= maximum lengte zijde) !");
  const double maxSide = rb->resval.rreal;
  rb = rb->rbnext;
  if (!rb || rb->restype != RTSHORT) return Fail(L"\nFOUT : MAIN.ARX : tweede argument is geen integer (= taal) !");
  const short language = rb->resval.rint;
  rb = rb->rbnext;
  if (!rb || rb->restype != RTSTR || !rb->resval.rstring)
    return Fail(L"\nFOUT : MAIN.ARX : derde argument is geen string (= surface naam) !");
  const std::wstring surface = rb->resval.rstring;
  rb = rb->rbnext;

  std::vector<BREAKLINE> table;
  const resbuf* fifth = nullptr;
  if (!rb || rb->restype == RTNIL) {
    fifth = rb ? rb->rbnext : nullptr;
  } else if (rb->restype == RTLB) {
    if (const ACHAR* text = ImportText(language)) acutPrintf(L"%ls", text);
    acutPrintf(L"\n");
    fifth = ReadBreaklineTable(rb, table);
  } else {
    return Fail(L"\nFOUT : MAIN.ARX : argument is geen lijst (breaklines) !");
  }

  std::vector<POLYGON_VERTEX> polygon;
  if (fifth && fifth->restype == RTLB) {
    polygon.resize(static_cast<size_t>(MAIN_CountPolygonPoints(fifth)));
    if (!polygon.empty()) MAIN_ReadPolygon(fifth, polygon.data());
  } else if (fifth && fifth->restype != RTNIL) {
    return Fail(L"\nFOUT : MAIN.ARX : laatste argument is geen lijst (boundary) !");
  }

  const std::wstring filterName = MAIN_EscapeWildcards(surface.c_str());
  // Every face made or erased is kept: a call that ends by an exception (the host
  // out of memory) erases the new faces and restores the old ones, so the surface
  // is left as it was found.
  MAIN_MadeEntities work;
  return work.Run([&] {
    int keptWhole = 0;
    if (!table.empty()) {
      if (const ACHAR* text = ComputingText(language)) acutPrintf(L"%ls", text);
      acutPrintf(L"\n");
      for (const BREAKLINE& s : table) keptWhole += ApplySegment(s, filterName, surface.c_str(), work);
    }
    const int segments = static_cast<int>(table.size());
    table.clear();

    Trim(filterName, polygon, maxSide, work);

    if (keptWhole > 0) acutPrintf(KeptWholeText(language), keptWhole);
    if (const ACHAR* text = TotalText(language)) acutPrintf(text, segments);
    acutPrintf(L"\n");
    return 0;
  });
}
