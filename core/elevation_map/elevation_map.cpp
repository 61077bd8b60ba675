#include "elevation_map/elevation_map.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <utility>
#include "entity/entity.h"
#include "entry/barrier.h"
#include "registry/registry.h"
#include "work_limits/work_limits.h"

std::vector<ELEV_BAND> MAIN_BandList;

namespace {

// The smallest interval served: the first level is computed in whole centimetres.
constexpr double MIN_INTERVAL = 0.01;
// More levels than this through one face are taken as bad input.
constexpr double MAX_LEVELS_PER_FACE = 1e6;
// The most bands one call makes of its faces: five million, two and a half for
// every face of a survey of a million points. So many bands take the call to
// about 3 GB in the host (bench_work_limits); twice as many would not fit in 4 GB.
constexpr long MAX_BANDS = 5000000;
const ACHAR* const USER_BREAK = L"\nUser break\n";

struct Texts {
  const ACHAR* total;
  const ACHAR* cancelled;
  const ACHAR* selected;
  const ACHAR* refused;
};

const Texts DUTCH = {L"\nTotaal aantal ingekleurde 3DFACE's: %d", L"\nFunctie afgesloten.",
                     L"\nGeselecteerde DTM: %ls ", L"\n%d banden niet geschreven.\n"};
const Texts ENGLISH = {L"\nTotal coloured 3DFACE's: %d", L"\nFunction canceled.", L"\nSelected surface: %ls ",
                       L"\n%d bands not written.\n"};

enum class Edge { None, Lower, Upper };

void Copy(double* to, const double* from) {
  for (int i = 0; i < 3; ++i) to[i] = from[i];
}

void AddBand(const double* p1, const double* p2, const double* p3, const double* p4, const std::wstring& layer,
             const ACHAR* surface) {
  ELEV_BAND band;
  Copy(band.p1, p1);
  Copy(band.p2, p2);
  Copy(band.p3, p3);
  Copy(band.p4, p4);
  // The name of the band before when it is the same (the bands of a call all
  // carry one name), otherwise a copy of its own.
  if (!MAIN_BandList.empty() && *MAIN_BandList.back().surface == surface) band.surface = MAIN_BandList.back().surface;
  else band.surface = std::make_shared<const std::wstring>(surface);
  band.layer = layer;
  MAIN_BandList.push_back(std::move(band));
}

int MakeBand(const ACHAR* type, const double* c10, const double* c11, const double* c12, const double* c13,
             const ACHAR* layer, const ACHAR* surface) {
  const MAIN_OwnedResbuf list(MAIN_Allocated(acutBuildList(RTDXF0, type, 8, layer, 62, 256, 10, c10, 11, c11, 12, c12,
                                                           13, c13, -3, 1001, L"SARVIK_ELEV_MAP", 1000, surface, 0)));
  return acdbEntMake(list.head) == RTNORM ? RTNORM : RTERROR;
}

// The corners of a face's data list: from its first point group (10 to 13) on,
// group 10, then group 11 when it follows, then group 12 when that follows; group
// 13 is not used. Corners not found stay at 0.
void ReadCorners(const resbuf* data, double corner[3][3]) {
  for (int k = 0; k < 3; ++k) corner[k][0] = corner[k][1] = corner[k][2] = 0;
  const resbuf* item = data;
  while (item && (item->restype < 10 || item->restype > 13)) item = item->rbnext;
  for (int k = 0; k < 3 && item && item->restype == 10 + k; ++k, item = item->rbnext)
    Copy(corner[k], item->resval.rpoint);
}

// The corners lowest (L), middle (M) and highest (H) first; corners of equal
// height keep the order 10, 11, 12.
void SortCorners(const double corner[3][3], const double* c[3]) {
  for (int k = 0; k < 3; ++k) c[k] = corner[k];
  const int pairs[4][2] = {{0, 1}, {1, 2}, {0, 1}, {1, 2}};
  for (const auto& p : pairs)
    if (c[p[0]][2] > c[p[1]][2]) std::swap(c[p[0]], c[p[1]]);
}

// The first level of a face whose lowest corner lies at `low`, in whole
// centimetres, truncated toward zero; the interval's centimetres with a small
// tolerance, so that 0.29 gives 29.
double FirstLevel(double low, double interval) {
  const double n = std::trunc(low * 100);
  const double k = std::trunc(interval * 100 + 1e-6);
  return (n - std::fmod(n, k)) / 100;
}

// Whether the levels from `first` can cut a face up to `top`: finite, no more
// than MAX_LEVELS_PER_FACE of them, and the interval not lost against heights
// that large.
bool LevelsInRange(double first, double top, double interval) {
  return std::isfinite(first) && std::isfinite(top) && !((top - first) / interval > MAX_LEVELS_PER_FACE) &&
         first + interval > first && top + interval > top;
}

// The level after `level`, or false when adding the interval no longer changes it.
bool NextLevel(double& level, double interval) {
  const double next = level + interval;
  if (!(next > level)) return false;
  level = next;
  return true;
}

// How many bands draw_colorlevels makes of a face with these corners at most: one
// for each level below its top and the top one; none for a face it refuses.
// Counting stops past `cap`.
long BandsOf(const double corner[3][3], double interval, long cap) {
  const double* c[3];
  SortCorners(corner, c);
  double level = FirstLevel(c[0][2], interval);
  if (!(interval < 100.0) || !LevelsInRange(level, c[2][2], interval)) return 0;
  long bands = 1;
  while (c[2][2] > level && bands <= cap) {
    ++bands;
    if (!NextLevel(level, interval)) break;
  }
  return bands;
}

// Ends a call: the band list is emptied on every way out.
struct BandListGuard {
  ~BandListGuard() { MAIN_BandList.clear(); }
};

bool IsString(const resbuf* rb) { return rb && rb->restype == RTSTR && rb->resval.rstring; }

} // namespace

std::wstring MAIN_BandLayerName(double level) {
  return L"ELEV_" + std::to_wstring(static_cast<long long>(std::llround(level * 100)));
}

int MAIN_EdgePointAtLevel(const double* a, const double* b, double za, double zb, double level, double* point) {
  if (za > level || level > zb) return 0;
  if (level == za) {
    point[0] = a[0];
    point[1] = a[1];
  } else if (level == zb) {
    point[0] = b[0];
    point[1] = b[1];
  } else {
    const double t = (level - za) / (zb - za);
    const double from[3] = {a[0], a[1], 0.0};
    const double to[3] = {b[0], b[1], 0.0};
    double at[3] = {0.0, 0.0, 0.0};
    acutPolar(from, acutAngle(from, to), t * acutDistance(from, to), at);
    point[0] = at[0];
    point[1] = at[1];
  }
  point[2] = level;
  return 1;
}

int MAIN_WriteBandFace(const double* p1, const double* p2, const double* p4, const double* p3, const ACHAR* layer,
                       const ACHAR* surface) {
  return MakeBand(L"3DFACE", p1, p2, p4, p3, layer, surface);
}

int MAIN_WriteBandSolid(const double* p1, const double* p2, const double* p3, const double* p4, const ACHAR* layer,
                        const ACHAR* surface) {
  const double c1[3] = {p1[0], p1[1], 0.0};
  const double c2[3] = {p2[0], p2[1], 0.0};
  const double c3[3] = {p3[0], p3[1], 0.0};
  const double c4[3] = {p4[0], p4[1], 0.0};
  return MakeBand(L"SOLID", c1, c2, c3, c4, layer, surface);
}

int draw_colorlevels(const ads_name face, double interval, const ACHAR* surface) {
  double corner[3][3];
  {
    const MAIN_OwnedResbuf data(acdbEntGet(face));
    if (!data.head) {
      acutPrintf(L"\nError using ads_entget in function draw_colorlevels");
      return 0;
    }
    ReadCorners(data.head, corner);
  }

  const double* c[3];
  SortCorners(corner, c);
  const double* L = c[0];
  const double* M = c[1];
  const double* H = c[2];

  if (!(interval < 100.0)) {
    acutPrintf(L"\nError: interval submitted.");
    return 0;
  }
  double level = FirstLevel(L[2], interval);
  if (!LevelsInRange(level, H[2], interval)) {
    acutPrintf(L"\nError: face heights out of range in function draw_colorlevels");
    return 0;
  }

  bool cut = false;
  double lastA[3] = {0, 0, 0}, lastB[3] = {0, 0, 0};
  Edge lastEdge = Edge::None;
  while (H[2] > level) {
    const std::wstring layer = MAIN_BandLayerName(level);
    double A[3], B[3];
    Edge edge = Edge::None;
    if (MAIN_EdgePointAtLevel(L, M, L[2], M[2], level, B)) edge = Edge::Lower;
    else if (MAIN_EdgePointAtLevel(M, H, M[2], H[2], level, B)) edge = Edge::Upper;
    if (edge != Edge::None && MAIN_EdgePointAtLevel(L, H, L[2], H[2], level, A)) {
      if (!cut) {
        if (edge == Edge::Lower) AddBand(L, A, B, B, layer, surface);
        else AddBand(M, L, B, A, layer, surface);
      } else if (edge == lastEdge) {
        AddBand(lastA, lastB, A, B, layer, surface);
      } else if (edge == Edge::Upper) {
        AddBand(lastA, A, B, B, layer, surface);
        AddBand(lastA, B, lastB, lastB, layer, surface);
        AddBand(lastB, M, B, B, layer, surface);
      }
      cut = true;
      Copy(lastA, A);
      Copy(lastB, B);
      lastEdge = edge;
    }
    if (!NextLevel(level, interval)) break; // the interval is lost against heights this large
  }

  const std::wstring layer = MAIN_BandLayerName(level);
  if (!cut) AddBand(L, M, H, H, layer, surface);
  else if (lastEdge == Edge::Upper) AddBand(lastA, H, lastB, lastB, layer, surface);
  else AddBand(lastA, H, lastB, M, layer, surface);
  return 1;
}

int elevation_map(struct resbuf* args) {
  BandListGuard guard;
  MAIN_BandList.clear();
  const Texts& texts = MAIN_Language() == MAIN_LANGUAGE_DUTCH ? DUTCH : ENGLISH;

  if (!args) {
    acutPrintf(L"\nError: no arguments to elevation_map!");
    return 0;
  }
  const resbuf* rb = args;
  if (rb->restype != RTREAL) {
    acutPrintf(L"\nError: elevation_map argument 1 is not a real.");
    return 0;
  }
  const double interval = rb->resval.rreal;
  rb = rb->rbnext;
  if (!IsString(rb)) {
    acutPrintf(L"\nError: elevation_map argument 2 is not a string.");
    return 0;
  }
  const std::wstring surface = rb->resval.rstring;
  rb = rb->rbnext;
  if (!IsString(rb)) {
    acutPrintf(L"\nError: elevation_map argument 3 is not a string.");
    return 0;
  }
  const bool flat = std::wcscmp(rb->resval.rstring, L"2D") == 0;
  // Below a centimetre the levels cannot be formed (and a non-positive interval
  // would never reach the top of a face).
  if (!(interval >= MIN_INTERVAL)) {
    acutPrintf(L"\nError: interval submitted.");
    return 0;
  }

  if (resbuf* app = acdbTblSearch(L"appid", L"SARVIK_ELEV_MAP", 0)) acutRelRb(app);
  else acdbRegApp(L"SARVIK_ELEV_MAP");

  if (surface.empty()) {
    acutPrintf(texts.cancelled);
    acedRetVoid();
    return 0;
  }
  acutPrintf(texts.selected, surface.c_str());

  MAIN_OwnedSet ss;
  {
    const MAIN_OwnedResbuf filter(MAIN_Allocated(acutBuildList(RTDXF0, L"3DFACE", -3, 1001, L"TIMBRIX_DTM", 0)));
    if (acedSSGet(L"_x", nullptr, nullptr, filter.head, ss.name) != RTNORM) {
      acedRetVoid();
      return 0;
    }
    ss.held = true;
  }
  int32_t length = 0;
  if (acedSSLength(ss.name, &length) != RTNORM || length == 0) {
    acutPrintf(L"Empty selection set in ARX function 'elevation_map'\n");
    acedRetNil();
    acedRetVoid();
    return 0;
  }

  // Ends the call without a result (nil) after its message: bands made so far are
  // discarded, those already written stay. The set goes with its owner.
  auto endCall = [&](const ACHAR* message) {
    if (message) acutPrintf(L"%ls", message);
    return 0;
  };

  // The faces of the surface, with the bands they will give counted before any is made.
  std::vector<std::array<int64_t, 2>> faces;
  long bands = 0;
  {
    const MAIN_OwnedResbuf apps(MAIN_Allocated(acutBuildList(RTSTR, L"TIMBRIX_DTM", 0)));
    for (int32_t i = 0; i < length; ++i) {
      if (acedUsrBrk()) return endCall(USER_BREAK);
      ads_name face;
      if (acedSSName(ss.name, i, face) != RTNORM)
        return endCall(L"\nError using ads_ssname in ARX function 'elevation_map'\n");
      const MAIN_OwnedResbuf data(acdbEntGetX(face, apps.head));
      if (!data.head) return endCall(L"\nFout opgetreden bij ads_entget");
      bool named = false;
      for (const resbuf* item = data.head; item && !named; item = item->rbnext)
        named = item->restype == 1000 && item->resval.rstring && surface == item->resval.rstring;
      if (named) {
        double corner[3][3];
        ReadCorners(data.head, corner);
        if (bands <= MAX_BANDS) bands += BandsOf(corner, interval, MAX_BANDS - bands);
        faces.push_back({face[0], face[1]});
      }
    }
  }
  if (bands > MAX_BANDS) {
    MAIN_PrintTooMuchWork(L"interval", MAX_BANDS, L"bands");
    return endCall(nullptr);
  }

  for (const auto& face : faces) {
    if (acedUsrBrk()) return endCall(USER_BREAK);
    const ads_name name = {face[0], face[1]};
    draw_colorlevels(name, interval, surface.c_str());
  }

  // The bands written are kept: a call that ends by an exception (the host out of
  // memory) erases them again; a user break keeps them.
  MAIN_MadeEntities written(MAIN_BandList.size());
  return written.Run([&] {
    int refused = 0;
    for (const ELEV_BAND& b : MAIN_BandList) {
      if (acedUsrBrk()) return endCall(USER_BREAK);
      const int made = flat ? MAIN_WriteBandSolid(b.p1, b.p2, b.p3, b.p4, b.layer.c_str(), b.surface->c_str())
                            : MAIN_WriteBandFace(b.p1, b.p2, b.p4, b.p3, b.layer.c_str(), b.surface->c_str());
      if (made != RTNORM) ++refused;
      else written.RecordLast();
    }
    if (refused > 0) acutPrintf(texts.refused, refused);
    acutPrintf(texts.total, static_cast<int>(length));
    acedRetVoid();
    return 0;
  });
}
