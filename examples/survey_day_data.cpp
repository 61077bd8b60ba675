// Writes the survey of the day's example as a LISP script on standard output: a
// rolling terrain of about three thousand points in Lambert 72 made as survey
// points with m_punt, a ditch along three axis points whose bottom is measured
// every 10 m (the breaklines), a site boundary, and a coarse grid of design
// points for a sloping platform. The points come from a fixed seed and are
// computed with additions and multiplications only, so that every platform
// writes the same digits; coordinates are printed in whole millimetres.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

const double OriginX = 152000.0;
const double OriginY = 171000.0;

struct Site_Point {
  double u, v, z;
};

// A small linear congruential generator: the same sequence everywhere.
unsigned long Survey_Seed = 20261214UL;

double Survey_Random() {
  Survey_Seed = (Survey_Seed * 1103515245UL + 12345UL) & 0x7fffffffUL;
  return static_cast<double>(Survey_Seed) / 2147483648.0;
}

// A smooth swell between -0.5 and 0.5 with period 1.
double Survey_Wave(double t) {
  const double f = t - std::floor(t);
  return 4.0 * f * (1.0 - f) - 0.5;
}

const Site_Point DitchAxis[] = {{20.0, 40.0, 0.0}, {120.0, 62.0, 0.0}, {220.0, 110.0, 0.0}};
const int DitchAxisCount = 3;
const double DitchHalfWidth = 3.0;
const double DitchDepth = 1.2;

// Corners off the whole metre, so that no grid point of the volumes lies on an edge.
const Site_Point Boundary[] = {{12.3, 15.7, 0.0},   {120.6, 8.2, 0.0},  {245.1, 20.4, 0.0}, {249.7, 119.6, 0.0},
                               {200.2, 171.3, 0.0}, {90.4, 164.8, 0.0}, {15.2, 139.9, 0.0}};
const int BoundaryCount = 7;

const Site_Point Path[] = {{150.5, 25.5, 0.0}, {158.5, 90.5, 0.0}, {140.5, 150.5, 0.0}};
const int PathCount = 3;

double Survey_Ground(double u, double v) {
  return 14.0 + 0.008 * u - 0.005 * v + 1.2 * Survey_Wave(u / 70.0 + v / 190.0) +
         0.6 * Survey_Wave(v / 45.0 - u / 300.0);
}

// Squared plan distance from (u, v) to the ditch axis.
double Survey_DitchDistance2(double u, double v) {
  double best = 1e300;
  for (int i = 0; i + 1 < DitchAxisCount; ++i) {
    const Site_Point& a = DitchAxis[i];
    const Site_Point& b = DitchAxis[i + 1];
    const double du = b.u - a.u, dv = b.v - a.v;
    double t = ((u - a.u) * du + (v - a.v) * dv) / (du * du + dv * dv);
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    const double eu = a.u + t * du - u, ev = a.v + t * dv - v;
    const double d2 = eu * eu + ev * ev;
    if (d2 < best) best = d2;
  }
  return best;
}

// Terrain height: the ground with the ditch cut into it (a V of DitchDepth).
double Survey_Terrain(double u, double v) {
  const double d2 = Survey_DitchDistance2(u, v);
  double z = Survey_Ground(u, v);
  if (d2 < DitchHalfWidth * DitchHalfWidth) {
    // Linear in the distance: the square root is exact in IEEE arithmetic.
    z -= DitchDepth * (1.0 - std::sqrt(d2) / DitchHalfWidth);
  }
  return z;
}

long Survey_Millimetres(double metres) { return static_cast<long>(std::floor(metres * 1000.0 + 0.5)); }

std::string Survey_Fixed(long mm) {
  char text[40];
  const char* sign = mm < 0 ? "-" : "";
  const long a = mm < 0 ? -mm : mm;
  std::snprintf(text, sizeof text, "%s%ld.%03ld", sign, a / 1000, a % 1000);
  return text;
}

std::string Survey_PointText(double u, double v, double z) {
  return '(' + Survey_Fixed(Survey_Millimetres(OriginX + u)) + " " + Survey_Fixed(Survey_Millimetres(OriginY + v)) +
         " " + Survey_Fixed(Survey_Millimetres(z)) + ")";
}

void Survey_MakePoint(const char* layer, int colour, double u, double v, double z, const char* code, int number) {
  const std::string position = Survey_PointText(u, v, z);
  std::printf("  (m_punt \"%s\" \"\" %d '%s \"%s\" \"%s\" \"ST%d\" \"%d\")\n", layer, colour, position.c_str(), code,
              Survey_Fixed(Survey_Millimetres(z)).c_str(), 1 + number % 3, number);
}

} // namespace

int main() {
#if defined(_WIN32)
  // The same bytes on every platform: no carriage returns added.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  // The ditch bottom every 10 m along its axis.
  std::vector<Site_Point> ditch;
  for (int i = 0; i + 1 < DitchAxisCount; ++i) {
    const Site_Point& a = DitchAxis[i];
    const Site_Point& b = DitchAxis[i + 1];
    const double length = std::sqrt((b.u - a.u) * (b.u - a.u) + (b.v - a.v) * (b.v - a.v));
    const int steps = static_cast<int>(std::ceil(length / 10.0));
    for (int k = 0; k < steps; ++k) {
      const double t = static_cast<double>(k) / steps;
      ditch.push_back({a.u + t * (b.u - a.u), a.v + t * (b.v - a.v), 0.0});
    }
  }
  ditch.push_back(DitchAxis[DitchAxisCount - 1]);
  for (Site_Point& p : ditch) p.z = Survey_Ground(p.u, p.v) - DitchDepth;

  std::printf("; The day's survey, written by survey_day_data: points, ditch and boundary.\n");
  std::printf("; The drawing's application names: survey points, then surfaces.\n");
  std::printf("(progn (reg_cad) (reg_dtm) (princ))\n");
  std::printf("(progn\n");
  int number = 1;
  int count = 0;
  // Terrain points: a 4 m grid over the site, each point moved at random by up
  // to 1.5 m, none on the ditch axis itself (its bottom is measured apart).
  for (int i = 0; i < 65; ++i) {
    for (int j = 0; j < 45; ++j) {
      const double u = 4.0 * i + 3.0 * (Survey_Random() - 0.5);
      const double v = 4.0 * j + 3.0 * (Survey_Random() - 0.5);
      if (Survey_DitchDistance2(u, v) < 1.0) continue;
      Survey_MakePoint("PUNTEN", 7, u, v, Survey_Terrain(u, v), "MV", number++);
      ++count;
    }
  }
  for (const Site_Point& p : ditch) {
    Survey_MakePoint("PUNTEN", 5, p.u, p.v, p.z, "GRACHT", number++);
    ++count;
  }
  for (int i = 0; i < BoundaryCount; ++i) {
    const Site_Point& p = Boundary[i];
    Survey_MakePoint("PUNTEN", 1, p.u, p.v, Survey_Terrain(p.u, p.v), "GRENS", number++);
    ++count;
  }
  // Design points of the platform: a 20 m grid sloping 0.4 % east and 0.2 % north.
  for (int i = 0; i <= 13; ++i) {
    for (int j = 0; j <= 9; ++j) {
      const double u = 20.0 * i, v = 20.0 * j;
      Survey_MakePoint("ONTWERP", 3, u, v, 13.6 + 0.004 * u + 0.002 * v, "ONTW", number++);
    }
  }
  std::printf("  (princ))\n");

  // Breaklines of the surface: the ditch bottom, then the boundary's edges
  // (closed), so that the surface ends on the boundary.
  std::printf("(progn (setq breaklines '(");
  for (size_t k = 0; k + 1 < ditch.size(); ++k) {
    std::printf("\n  (%s %s)", Survey_PointText(ditch[k].u, ditch[k].v, ditch[k].z).c_str(),
                Survey_PointText(ditch[k + 1].u, ditch[k + 1].v, ditch[k + 1].z).c_str());
  }
  for (int i = 0; i < BoundaryCount; ++i) {
    const Site_Point& a = Boundary[i];
    const Site_Point& b = Boundary[(i + 1) % BoundaryCount];
    std::printf("\n  (%s %s)", Survey_PointText(a.u, a.v, Survey_Terrain(a.u, a.v)).c_str(),
                Survey_PointText(b.u, b.v, Survey_Terrain(b.u, b.v)).c_str());
  }
  std::printf(")) (princ))\n");
  std::printf("(progn (setq boundary '(");
  for (int i = 0; i < BoundaryCount; ++i) {
    const Site_Point& p = Boundary[i];
    std::printf("\n  %s", Survey_PointText(p.u, p.v, Survey_Terrain(p.u, p.v)).c_str());
  }
  std::printf(")) (princ))\n");
  // A field path measured later, forced into the finished surface.
  std::printf("(progn (setq path '(");
  for (int i = 0; i + 1 < PathCount; ++i) {
    const Site_Point& a = Path[i];
    const Site_Point& b = Path[i + 1];
    std::printf("\n  (%s %s)", Survey_PointText(a.u, a.v, Survey_Terrain(a.u, a.v)).c_str(),
                Survey_PointText(b.u, b.v, Survey_Terrain(b.u, b.v)).c_str());
  }
  std::printf(")) (princ))\n");
  std::fprintf(stderr, "survey_day_data: %d survey points\n", count);
  return 0;
}
