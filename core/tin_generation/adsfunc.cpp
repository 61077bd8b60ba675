#include "tin_generation/adsfunc.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include "entity/entity.h"
#include "entry/barrier.h"
#include "tin_generation/delaunay.h"

namespace {

// Points closer than this in x and in y are one point.
constexpr double MERGE_TOLERANCE = 1e-5;

// The surface is built to tolerances of 1e-6 (a crossing on a corner, an end on a
// corner) and 1e-5 (the merge), which the doubles no longer tell apart from 2^33
// (1e-6) on. The triangulation alone, its tests worked out relative to a corner,
// gives the faces of the same points near the origin far beyond that; the
// breakline stage does not: dense points (2 cm apart) with breaklines gave faces
// of their own (a crossing split twice, 1e-6 apart) from 2^28 on, where the
// doubles lie a seventeenth of 1e-6 apart. A coordinate is taken only where the
// doubles lie at most a hundredth of the finer tolerance apart, a quarter of that:
// below 2^26 = 67108864 in x and in y, which holds every projected coordinate of a
// survey, false origins included.
constexpr double COORDINATE_RESOLUTION = 1e-6 / 100;

// The first power of two at which the doubles lie further apart than that.
constexpr double CoordinateLimit() {
  double limit = 1.0;
  while (limit * DBL_EPSILON <= COORDINATE_RESOLUTION) limit *= 2;
  return limit;
}
constexpr double COORDINATE_LIMIT = CoordinateLimit();
static_assert(COORDINATE_LIMIT == 67108864.0, "the texts below name the limit");

const ACHAR* TriangulationText(short language) {
  switch (language) {
  case 0: return L"\nBerekenen facetten...\n";
  case 1: return L"\nBerechnen...\n";
  case 2: return L"\nCalculating triangles...\n";
  case 3: return L"\nCalcul ...\n";
  default: return nullptr;
  }
}

const ACHAR* NoPointText(short language) {
  switch (language) {
  case 0: return L"\nGeen punten in de selectieset: geen facetten gemaakt.\n";
  case 1: return L"\nKeine Punkte im Auswahlsatz: keine Flächen erstellt.\n";
  case 3: return L"\nAucun point dans le jeu de sélection : aucune face créée.\n";
  default: return L"\nNo points in the selection set: no faces made.\n";
  }
}

const ACHAR* RefusedText(short language) {
  switch (language) {
  case 0: return L"\n%d facetten niet geschreven (is TIMBRIX_DTM geregistreerd?)\n";
  case 1: return L"\n%d Flächen nicht geschrieben (ist TIMBRIX_DTM registriert?)\n";
  case 3: return L"\n%d faces non écrites (TIMBRIX_DTM est-il enregistré ?)\n";
  default: return L"\n%d faces not written (is TIMBRIX_DTM registered?)\n";
  }
}

const ACHAR* UnresolvedText(short language) {
  switch (language) {
  case 0:
    return L"\nBreeklijnen niet in te passen: de coördinaten zijn te groot voor de tolerantie van 1e-6. Geen facetten "
           L"geschreven.\n";
  case 1:
    return L"\nBruchkanten nicht einzufügen: die Koordinaten sind zu groß für die Toleranz von 1e-6. Keine Flächen "
           L"geschrieben.\n";
  case 3:
    return L"\nLignes de rupture impossibles à insérer : coordonnées trop grandes pour la tolérance de 1e-6. Aucune "
           L"face écrite.\n";
  default:
    return L"\nBreaklines cannot be forced in: the coordinates are too large for the tolerance of 1e-6. No faces "
           L"written.\n";
  }
}

const ACHAR* TooLargeText(short language) {
  switch (language) {
  case 0:
    return L"\nDe coördinaten zijn te groot voor de toleranties van 1e-6 en 1e-5: x en y moeten tussen -67108864 en "
           L"67108864 liggen. Geen facetten geschreven.\n";
  case 1:
    return L"\nDie Koordinaten sind zu groß für die Toleranzen von 1e-6 und 1e-5: x und y müssen zwischen "
           L"-67108864 und 67108864 liegen. Keine Flächen geschrieben.\n";
  case 3:
    return L"\nCoordonnées trop grandes pour les tolérances de 1e-6 et 1e-5 : x et y doivent être compris entre "
           L"-67108864 et 67108864. Aucune face écrite.\n";
  default:
    return L"\nThe coordinates are too large for the tolerances of 1e-6 and 1e-5: x and y must lie between -67108864 "
           L"and 67108864. No faces written.\n";
  }
}

const ACHAR* HeightNotFiniteText(short language) {
  switch (language) {
  case 0: return L"\nDe hoogte van een punt of breeklijn is geen eindig getal. Geen facetten geschreven.\n";
  case 1:
    return L"\nDie Höhe eines Punktes oder einer Bruchkante ist keine endliche Zahl. Keine Flächen geschrieben.\n";
  case 3: return L"\nLa hauteur d'un point ou d'une ligne de rupture n'est pas un nombre fini. Aucune face écrite.\n";
  default: return L"\nThe height of a point or breakline end is not a finite number. No faces written.\n";
  }
}

enum class Coordinates { Taken, TooLarge, HeightNotFinite };

// Whether x and y lie where the tolerances are resolved (a coordinate that is not
// finite does not), and the height is a number the faces can carry: a height that
// is not finite makes the crossings of a breakline NaN.
Coordinates Check(const double* p) {
  if (!(std::fabs(p[0]) < COORDINATE_LIMIT && std::fabs(p[1]) < COORDINATE_LIMIT)) return Coordinates::TooLarge;
  if (!std::isfinite(p[2])) return Coordinates::HeightNotFinite;
  return Coordinates::Taken;
}

Coordinates CheckBreaklines(const SEGMENT_NODE* breaklines) {
  for (const SEGMENT_NODE* s = breaklines; s; s = s->next)
    for (const double* end : {s->p, s->q})
      if (const Coordinates c = Check(end); c != Coordinates::Taken) return c;
  return Coordinates::Taken;
}

const ACHAR* RefusalText(Coordinates c, short language) {
  return c == Coordinates::TooLarge ? TooLargeText(language) : HeightNotFiniteText(language);
}

// What one call holds; released on every way out.
struct SurfaceRun {
  SEGMENT_NODE* breaklines = nullptr;
  POLYGON_VERTEX* polygon = nullptr;
  int polygonCount = 0;
  FACET_NODE* triangles = nullptr;

  ~SurfaceRun() {
    MAIN_FreeSegments(&breaklines);
    delete[] polygon;
    MAIN_FreeFacets(&triangles);
    MAIN_FreePoints(&MAIN_PointStack);
  }
};

// The points kept so far, by cells of twice the merge distance: a point within the
// merge distance in x and in y of a kept one lies in its cell or in one of the
// eight around it. Kept points with coordinates too large (or not finite) for the
// cells are checked one by one; a point is looked up in the cells up to ten times
// as far, so that no kept point near it falls between the two.
class KeptPoints {
public:
  bool Merges(const double* p) const {
    for (const auto& k : odd_)
      if (Close(k.data(), p)) return true;
    long long cx, cy;
    if (!CellOf(p, 10 * CELL_LIMIT, &cx, &cy)) return false;
    for (long long dx = -1; dx <= 1; ++dx)
      for (long long dy = -1; dy <= 1; ++dy) {
        const auto it = cells_.find({cx + dx, cy + dy});
        if (it == cells_.end()) continue;
        for (const auto& k : it->second)
          if (Close(k.data(), p)) return true;
      }
    return false;
  }

  void Keep(const double* p) {
    long long cx, cy;
    if (CellOf(p, CELL_LIMIT, &cx, &cy)) cells_[{cx, cy}].push_back({p[0], p[1]});
    else odd_.push_back({p[0], p[1]});
  }

private:
  using Cell = std::pair<long long, long long>;
  struct CellHash {
    size_t operator()(const Cell& c) const {
      // Unsigned, so that the cells of far coordinates wrap instead of overflowing.
      const auto x = static_cast<unsigned long long>(c.first), y = static_cast<unsigned long long>(c.second);
      return std::hash<unsigned long long>()(x * 1000003ULL ^ y);
    }
  };

  static bool Close(const double* kept, const double* p) {
    return std::fabs(kept[0] - p[0]) < MERGE_TOLERANCE && std::fabs(kept[1] - p[1]) < MERGE_TOLERANCE;
  }

  static constexpr double CELL_LIMIT = 1e11;

  static bool CellOf(const double* p, double limit, long long* cx, long long* cy) {
    if (!(std::fabs(p[0]) < limit && std::fabs(p[1]) < limit)) return false;
    *cx = static_cast<long long>(std::floor(p[0] / (2 * MERGE_TOLERANCE)));
    *cy = static_cast<long long>(std::floor(p[1] / (2 * MERGE_TOLERANCE)));
    return true;
  }

  std::unordered_map<Cell, std::vector<std::array<double, 2>>, CellHash> cells_;
  std::vector<std::array<double, 2>> odd_;
};

enum class ReadResult { Done, Failed, Refused };

// Pushes one point per group-10 item of every entity of the set, merging close
// points; counts the points pushed. Stops at the first point whose coordinates
// are refused, and says why in *taken.
ReadResult ReadPoints(const ads_name ss, long* count, Coordinates* taken) {
  *count = 0;
  KeptPoints kept;
  int32_t length = 0;
  if (acedSSLength(ss, &length) != RTNORM) {
    acutPrintf(L"\nFout opgetreden bij acedSSLength\n");
    return ReadResult::Failed;
  }
  for (int32_t i = 0; i < length; ++i) {
    ads_name entity;
    if (acedSSName(ss, i, entity) != RTNORM) {
      acutPrintf(L"\nFout opgetreden bij acedSSName\n");
      return ReadResult::Failed;
    }
    const MAIN_OwnedResbuf data(acdbEntGet(entity));
    if (!data.head) {
      acutPrintf(L"\nFout opgetreden bij acdbEntGet");
      return ReadResult::Failed;
    }
    for (const resbuf* item = data.head; item; item = item->rbnext) {
      if (item->restype == 10 && (*taken = Check(item->resval.rpoint)) != Coordinates::Taken)
        return ReadResult::Refused;
      if (item->restype == 10 && !kept.Merges(item->resval.rpoint)) {
        MAIN_PushPoint(&MAIN_PointStack, item->resval.rpoint);
        kept.Keep(item->resval.rpoint);
        ++*count;
      }
      if (acedUsrBrk()) {
        acutPrintf(L"\nUser break\n");
        return ReadResult::Failed;
      }
    }
  }
  return ReadResult::Done;
}

// Keeps the triangles whose plan centroid lies inside the polygon. A triangle
// with the same plan corners as an earlier one has the same centroid, so the
// earlier ones are gone when it is reached: removing the first such triangle
// of the list is removing this one.
void ClipToPolygon(FACET_NODE** triangles, const POLYGON_VERTEX* polygon, int count) {
  FACET_NODE** link = triangles;
  while (*link) {
    FACET_NODE* t = *link;
    double centroid[3] = {0.0, 0.0, 0.0};
    MAIN_FacetCentroid(centroid, t);
    if (MAIN_PointOutsidePolygon(polygon, count, centroid) == 1) {
      *link = t->next;
      delete t;
    } else {
      link = &t->next;
    }
  }
}

// Writes every triangle whose three sides (in space) are at most maxSide as a
// 3DFACE of the named surface; answers how many faces the host refused. A call
// that ends by an exception (the host out of memory) takes back the faces it
// wrote: no half surface is left.
int WriteFaces(const FACET_NODE* triangles, double maxSide, const ACHAR* name) {
  size_t count = 0;
  for (const FACET_NODE* t = triangles; t; t = t->next) ++count;
  MAIN_MadeEntities made(count);
  return made.Run([&] {
    int refused = 0;
    for (const FACET_NODE* t = triangles; t; t = t->next) {
      if (acutDistance(t->C, t->B) > maxSide) continue;
      if (acutDistance(t->B, t->A) > maxSide) continue;
      if (acutDistance(t->A, t->C) > maxSide) continue;
      const MAIN_OwnedResbuf face(MAIN_Allocated(acutBuildList(RTDXF0, L"3DFACE", 8, name, 10, t->C, 11, t->B, 12, t->A,
                                                               13, t->A, -3, 1001, L"TIMBRIX_DTM", 1000, name, 0)));
      if (acdbEntMake(face.head) != RTNORM) ++refused;
      else made.RecordLast();
    }
    return refused;
  });
}

int Fail(const ACHAR* message) {
  acutPrintf(L"%ls", message);
  return 0;
}

} // namespace

const resbuf* MAIN_ReadBreaklines(const resbuf* listBegin, SEGMENT_NODE** segments) {
  int depth = 0;
  const double* first = nullptr;
  for (const resbuf* item = listBegin; item; item = item->rbnext) {
    if (item->restype == RTLB) {
      ++depth;
    } else if (item->restype == RTLE) {
      if (--depth <= 0) return item->rbnext;
    } else if (item->restype == RT3DPOINT) {
      if (!first) {
        first = item->resval.rpoint;
        continue;
      }
      SEGMENT_NODE* segment = new SEGMENT_NODE;
      for (int i = 0; i < 3; ++i) {
        segment->p[i] = first[i];
        segment->q[i] = item->resval.rpoint[i];
      }
      segment->next = *segments;
      *segments = segment;
      first = nullptr;
    }
  }
  return nullptr;
}

int adsfunc(struct resbuf* args) {
  SurfaceRun run;
  MAIN_FreePoints(&MAIN_PointStack);

  // Arguments, checked in order.
  if (!args) return Fail(L"\nGeen argumenten toegekend !");
  const resbuf* rb = args;
  if (rb->restype != RTREAL) return Fail(L"\nFOUT : MAIN.ARX : eerste argument is geen real !");
  const double maxSide = rb->resval.rreal;
  rb = rb->rbnext;
  if (!rb || rb->restype != RTSHORT) return Fail(L"\nFOUT : MAIN.ARX : tweede argument is geen integer !");
  const short language = rb->resval.rint;
  rb = rb->rbnext;
  if (!rb || rb->restype != RTSTR || !rb->resval.rstring)
    return Fail(L"\nFOUT : MAIN.ARX : derde argument is geen string !");
  const std::wstring name = rb->resval.rstring;
  rb = rb->rbnext;
  if (!rb || rb->restype != RTPICKS) return Fail(L"\nFOUT : MAIN.ARX : vierde argument is geen selectieset !");
  ads_name ss = {rb->resval.rlname[0], rb->resval.rlname[1]};
  rb = rb->rbnext;

  // Fifth: breaklines (missing counts as nil); the sixth follows its list.
  bool withBreaklines = false;
  const resbuf* sixth = nullptr;
  if (!rb || rb->restype == RTNIL) {
    sixth = rb ? rb->rbnext : nullptr;
  } else if (rb->restype == RTLB) {
    withBreaklines = true;
    sixth = MAIN_ReadBreaklines(rb, &run.breaklines);
  } else {
    return Fail(L"\nFOUT : MAIN.ARX : vijfde argument is geen lijst \n!");
  }

  // Sixth: boundary polygon (missing counts as nil).
  if (sixth && sixth->restype == RTLB) {
    run.polygonCount = MAIN_CountPolygonPoints(sixth);
    if (run.polygonCount > 0) {
      run.polygon = new POLYGON_VERTEX[run.polygonCount];
      MAIN_ReadPolygon(sixth, run.polygon);
    }
  } else if (sixth && sixth->restype != RTNIL) {
    return Fail(L"\nFOUT : ARXMAIN : Vierde argument is geen lijst !");
  }

  if (const ACHAR* text = TriangulationText(language)) acutPrintf(L"%ls", text);
  acutPrintf(L"\n");

  // Coordinates the tolerances cannot be resolved at, and heights that are not
  // finite, are refused before any work.
  Coordinates taken = CheckBreaklines(run.breaklines);
  if (taken != Coordinates::Taken) return Fail(RefusalText(taken, language));
  long count = 0;
  const ReadResult read = ReadPoints(ss, &count, &taken);
  if (read == ReadResult::Refused) return Fail(RefusalText(taken, language));
  if (read != ReadResult::Done) return 0;
  if (count == 0) return Fail(NoPointText(language));

  double frameLeft = 0.0, frameRight = 0.0;
  MAIN_TriangulatePoints(count, &run.triangles, &frameLeft, &frameRight);

  if (withBreaklines) {
    const int forced = MAIN_ForceBreaklines(&run.triangles, &run.breaklines, language);
    if (forced == 0) return Fail(L"\nUser break\n");
    if (forced < 0) return Fail(UnresolvedText(language));
  }

  if (run.polygonCount == 0) MAIN_RemoveFrameFacets(frameRight, frameLeft, &run.triangles);
  else ClipToPolygon(&run.triangles, run.polygon, run.polygonCount);

  const int refused = WriteFaces(run.triangles, maxSide, name.c_str());
  if (refused > 0) acutPrintf(RefusedText(language), refused);

  delete[] run.polygon;
  run.polygon = nullptr;
  acedRedraw(nullptr, 1);
  return 0;
}
