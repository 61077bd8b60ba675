// vol_model_model, vol_vlak_model and dtm_square.
#include "gridvol/grid_volumes.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "entity/entity.h"
#include "entry/barrier.h"
#include "geometry/left_out.h"
#include "gridvol/facet_index.h"
#include "work_limits/work_limits.h"

namespace {

const ACHAR* const kNoArguments = L"\nGeen argumenten toegekend !";
const ACHAR* const kLanguage = L"\nFOUT : MAIN.ARX : derde argument is geen integer !";
const ACHAR* const kUserBreak = L"\nBerekening door gebruiker onderbroken.\n";

int Fail(const ACHAR* message) {
  acutPrintf(L"%ls", message);
  return 0;
}

bool IsShort(const resbuf* rb) { return rb && rb->restype == RTSHORT; }
bool IsReal(const resbuf* rb) { return rb && rb->restype == RTREAL; }
bool IsSet(const resbuf* rb) { return rb && rb->restype == RTPICKS; }
bool IsList(const resbuf* rb) { return rb && rb->restype == RTLB; }
// A grid spacing that ends the walk: positive and finite.
bool IsGrid(const resbuf* rb) { return IsReal(rb) && rb->resval.rreal > 0 && std::isfinite(rb->resval.rreal); }

void SetName(ads_name ss, const resbuf* rb) {
  ss[0] = rb->resval.rlname[0];
  ss[1] = rb->resval.rlname[1];
}

// The plan extremes of a polygon list's 3D points; empty when it has none.
struct Box {
  bool empty = true;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// The vertices of the polygon list that begins at `list`.
std::vector<POLYGON_VERTEX> ReadPolygon(const resbuf* list) {
  std::vector<POLYGON_VERTEX> vertices(static_cast<size_t>(MAIN_CountPolygonPoints(list)));
  if (!vertices.empty()) MAIN_ReadPolygon(list, vertices.data());
  return vertices;
}

Box Extremes(const std::vector<POLYGON_VERTEX>& vertices) {
  Box box;
  for (const POLYGON_VERTEX& v : vertices) {
    if (box.empty) {
      box = {false, v.x, v.x, v.y, v.y};
      continue;
    }
    box.xmin = std::fmin(box.xmin, v.x);
    box.xmax = std::fmax(box.xmax, v.x);
    box.ymin = std::fmin(box.ymin, v.y);
    box.ymax = std::fmax(box.ymax, v.y);
  }
  return box;
}

// A face list read from a selection set, freed with the object.
class Surface {
public:
  // Reads the set's 3DFACEs; false when MAIN_ReadFacets failed (it printed why).
  // Says in one line each, in `language`, how many entities of the set were not
  // 3DFACEs and how many faces no point look-up finds (corners 10, 11, 12
  // counter-clockwise), when there are any.
  bool Read(const ads_name ss, MAIN_TEXT_LANGUAGE language, MAIN_SELECTION selection = MAIN_THE_SELECTION) {
    MAIN_FACE_READ read;
    if (!MAIN_ReadFacetList(ss, faces_, &read)) return false;
    MAIN_PrintLeftOut(language, MAIN_LEFT_OUT_NOT_A_FACE, static_cast<long>(read.others.size()), read.entities,
                      selection);
    MAIN_PrintLeftOut(language, MAIN_LEFT_OUT_COUNTER_CLOCKWISE, MAIN_CountClockwiseFacets(faces_.head), read.faces,
                      selection);
    index_ = std::make_unique<MAIN_FACET_INDEX>(faces_.head);
    return true;
  }
  bool Elevation(const double* p, double* z) const { return index_->Elevation(p, z); }

private:
  MAIN_OwnedFacets faces_;
  std::unique_ptr<MAIN_FACET_INDEX> index_;
};

// Walks the grid of spacing g over the box column by column (increasing x),
// each column from one step above floor(ymin) up to the first row above ymax,
// polling the user break before each point. visit(x, y) answers false to make
// the current column the last. Answers false after a user break (its message printed).
template <class Visit>
bool WalkGrid(const Box& box, double g, Visit visit) {
  if (box.empty) return true;
  bool lastColumn = false;
  for (double x = std::floor(box.xmin); x <= box.xmax && !lastColumn; x += g) {
    double y = std::floor(box.ymin);
    while (y <= box.ymax) {
      y += g;
      if (acedUsrBrk()) {
        acutPrintf(L"%ls", kUserBreak);
        return false;
      }
      if (!visit(x, y)) lastColumn = true;
    }
  }
  return true;
}

// The most grid points of one call. A grid whose points are all kept (the list of
// dtm_square, the raster POINTs of a volume function that draws) holds ten
// million, ten points for every point of a survey of a million; a grid that is
// only summed runs ten times as far, a tenth of a metre over a square kilometre.
constexpr long kMaxKeptGridPoints = 10000000;
constexpr long kMaxSummedGridPoints = 100000000;

// How many positions a walk from `from` by steps of g takes while it is not above
// `to`, each step added as WalkGrid adds it. Counting stops past `cap`, and a step
// that no longer moves the position counts as past it. A step moves by at most
// twice g, so more than twice `cap` spacings between the ends are past it at once.
double Positions(double from, double to, double g, double cap) {
  if (!((to - from) / g <= 2 * cap)) return cap + 1;
  double n = 0;
  for (double at = from; at <= to; at += g)
    if (++n > cap || !(at + g > at)) return cap + 1;
  return n;
}

// Whether WalkGrid over the box visits at most `limit` points; otherwise prints
// why the call is refused.
bool GridWithin(const Box& box, double g, long limit) {
  if (box.empty) return true;
  const double cap = static_cast<double>(limit);
  const double columns = Positions(std::floor(box.xmin), box.xmax, g, cap);
  const double rows =
      columns <= cap ? Positions(std::floor(box.ymin), box.ymax, g, std::floor(cap / std::fmax(columns, 1))) : cap + 1;
  if (columns * rows <= cap) return true;
  MAIN_PrintTooMuchWork(L"grid spacing", limit, L"grid points");
  return false;
}

// The sums of the two volume functions, with the raster POINTs they draw. The
// POINTs are kept so that a call whose work, run through raster.Run, ends by
// an exception (the host out of memory) erases them again; a user break keeps
// them.
struct Sums {
  double upper = 0, lower = 0;
  int32_t upperCount = 0, lowerCount = 0;
  MAIN_MadeEntities raster;

  void Add(double x, double y, double d, bool draw) {
    if (draw) {
      const ads_point at = {x, y, d};
      const MAIN_OwnedResbuf point(
          MAIN_Allocated(acutBuildList(RTDXF0, L"POINT", 8, L"SARVIK_VOLUME_RASTER", 62, d > 0 ? 3 : 1, 10, at, 0)));
      if (acdbEntMake(point.head) == RTNORM) raster.RecordLast();
    }
    if (d > 0) {
      upper += std::fabs(d);
      ++upperCount;
    } else {
      lower += std::fabs(d);
      ++lowerCount;
    }
  }

  void Return(double g) const {
    const MAIN_OwnedResbuf result(MAIN_Allocated(
        acutBuildList(RTREAL, g * upper * g, RTLONG, upperCount, RTREAL, g * lower * g, RTLONG, lowerCount, 0)));
    acedRetList(result.head);
  }
};

void PrintProgress(short language, const ACHAR* const lines[4]) {
  if (language >= 0 && language <= 3) acutPrintf(L"%ls", lines[language]);
}

} // namespace

int vol_vlak_model(resbuf* args) {
  if (!args) return Fail(kNoArguments);
  const resbuf* rb = args;
  if (!IsShort(rb)) return Fail(kLanguage);
  const short language = rb->resval.rint;
  rb = rb->rbnext;
  if (!IsSet(rb)) return Fail(L"\nFOUT : MAIN.ARX : eerste argument : SSET = selectieset !");
  ads_name ss;
  SetName(ss, rb);
  rb = rb->rbnext;
  if (!IsShort(rb)) return Fail(L"\nFOUT : MAIN.ARX : tweede argument : RASTER TEKENEN = integer !");
  const bool draw = rb->resval.rint != 0;
  rb = rb->rbnext;
  if (!IsReal(rb)) return Fail(L"\nFOUT : MAIN.ARX : derde argument : HOOGTE VLAK = real !");
  const double plane = rb->resval.rreal;
  rb = rb->rbnext;
  if (!IsGrid(rb)) return Fail(L"\nFOUT : MAIN.ARX : vierde argument : GRID =  real !");
  const double g = rb->resval.rreal;
  rb = rb->rbnext;
  const bool wholeBox = rb && rb->restype == RTT;
  if (rb) rb = MAIN_NextArgument(rb);
  if (!IsList(rb)) return Fail(L"\nFOUT : MAIN.ARX : zevende argument : POLYGOON = lijst !");

  const std::vector<POLYGON_VERTEX> polygon = ReadPolygon(rb);
  const int n = static_cast<int>(polygon.size());
  const Box box = Extremes(polygon);
  if (!GridWithin(box, g, draw ? kMaxKeptGridPoints : kMaxSummedGridPoints)) return 0;
  Surface surface;
  if (!surface.Read(ss, MAIN_TextLanguage(language))) return 0;
  static const ACHAR* const progress[4] = {L"\nBerekenen...\n", L"\nBerechnen...\n", L"\nCalculating...\n",
                                           L"\nCalcul...\n"};
  PrintProgress(language, progress);

  Sums sums;
  return sums.raster.Run([&] {
    const bool done = WalkGrid(box, g, [&](double x, double y) {
      const ads_point p = {x, y, 0.0};
      if (!wholeBox && MAIN_PointOutsidePolygon(polygon.data(), n, p)) return true;
      double z;
      if (surface.Elevation(p, &z)) sums.Add(x, y, z - plane, draw);
      return true;
    });
    if (done) sums.Return(g);
    return 0;
  });
}

int vol_model_model(resbuf* args) {
  if (!args) return Fail(kNoArguments);
  const resbuf* rb = args;
  if (!IsShort(rb)) return Fail(kLanguage);
  const short language = rb->resval.rint;
  rb = rb->rbnext;
  if (!IsSet(rb)) return Fail(L"\nFOUT : MAIN.ARX : eerste argument is geen selectieset !");
  ads_name first;
  SetName(first, rb);
  rb = rb->rbnext;
  if (!IsSet(rb)) return Fail(L"\nFOUT : MAIN.ARX : tweede argument is geen selectieset of nil!");
  ads_name second;
  SetName(second, rb);
  rb = rb->rbnext;
  if (!IsShort(rb)) return Fail(L"\nFOUT : MAIN.ARX : derde argument is geen integer !");
  const bool draw = rb->resval.rint != 0;
  rb = rb->rbnext;
  if (!IsReal(rb)) return Fail(L"\nFOUT : MAIN.ARX : vierde argument is geen real !");
  rb = rb->rbnext;
  if (!IsGrid(rb)) return Fail(L"\nFOUT : MAIN.ARX : vijfde argument is geen real !");
  const double g = rb->resval.rreal;
  rb = rb->rbnext;
  const bool wholeBox = rb && rb->restype == RTT;
  if (rb) rb = MAIN_NextArgument(rb);
  if (!IsList(rb)) return Fail(L"\nFOUT : MAIN.ARX : zevende argument is geen lijst of niet nil!");

  const std::vector<POLYGON_VERTEX> polygon = ReadPolygon(rb);
  const int n = static_cast<int>(polygon.size());
  const Box box = Extremes(polygon);
  if (!GridWithin(box, g, draw ? kMaxKeptGridPoints : kMaxSummedGridPoints)) return 0;
  static const ACHAR* const progress[4] = {L"\nEven geduld...berekenen...\n", L"\nMoment bitte...Berechnen...\n",
                                           L"\nPlease wait... computing...\n", L"\nCalcul...\n"};
  PrintProgress(language, progress);
  Surface top, bottom;
  if (!top.Read(first, MAIN_TextLanguage(language), MAIN_FIRST_SELECTION) ||
      !bottom.Read(second, MAIN_TextLanguage(language), MAIN_SECOND_SELECTION))
    return 0;

  Sums sums;
  return sums.raster.Run([&] {
    bool covered = true;
    const bool done = WalkGrid(box, g, [&](double x, double y) {
      const ads_point p = {x, y, 0.0};
      if (!wholeBox && MAIN_PointOutsidePolygon(polygon.data(), n, p)) return true;
      double z1 = 0, z2 = 0;
      const bool on1 = top.Elevation(p, &z1), on2 = bottom.Elevation(p, &z2);
      if (on1 && on2) sums.Add(x, y, z1 - z2, draw);
      else if (!wholeBox && on1 != on2) covered = false;
      return covered;
    });
    if (!done) return 0;
    if (covered) sums.Return(g);
    else acedRetNil();
    return 0;
  });
}

int dtm_square(resbuf* args) {
  if (!args) return Fail(kNoArguments);
  const resbuf* rb = args;
  if (!IsSet(rb)) return Fail(L"\nFOUT : MAIN.ARX : eerste argument : SSET = selectieset !");
  ads_name ss;
  SetName(ss, rb);
  rb = rb->rbnext;
  if (!IsGrid(rb)) return Fail(L"\nFOUT : MAIN.ARX : tweede argument : GRID =  real !");
  const double g = rb->resval.rreal;
  rb = rb->rbnext;
  if (!IsList(rb)) return Fail(L"\nFOUT : MAIN.ARX : derde argument : POLYGOON = lijst !");

  const std::vector<POLYGON_VERTEX> polygon = ReadPolygon(rb);
  const Box box = Extremes(polygon);
  if (!GridWithin(box, g, kMaxKeptGridPoints)) return 0;
  Surface surface;
  if (!surface.Read(ss, MAIN_TEXT_DUTCH)) return 0;

  // Each point goes in front of the chain, so the last grid point comes first.
  MAIN_OwnedResbuf chain;
  const bool done = WalkGrid(box, g, [&](double x, double y) {
    resbuf* item = MAIN_Allocated(acutNewRb(RT3DPOINT));
    item->rbnext = chain.head;
    chain.head = item;
    const ads_point p = {x, y, 0.0};
    double z = 0.0;
    if (!surface.Elevation(p, &z)) z = 0.0;
    item->resval.rpoint[0] = x;
    item->resval.rpoint[1] = y;
    item->resval.rpoint[2] = z;
    return true;
  });
  if (done && chain.head) acedRetList(chain.head);
  return 0;
}
