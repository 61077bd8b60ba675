// Derives Corvel's compiled-in grids from the two grids of the Belgian national geographic
// institute (CC BY 4.0) through PROJ, and writes corvel/src/grid_data.cpp. Run by hand with
// generate.sh; the build never runs it.
//
// dX, dY over the Lambert 72 grid: node values fitted so that the library's bilinear lookup matches
// the official transformation (PROJ's BD72 -> ETRS89 shift grid and the Lambert 72 projection) in
// the least-squares sense over a dense set of points in every cell, in both directions, for points
// at ellipsoidal height 95 m:
// - ETRS89 -> Lambert 72: at an uncorrected position (x, y), the correction wanted is the official
//   position of the ETRS89 point P that Corvel's uncorrected chain maps to (x, y), minus (x, y);
// - Lambert 72 -> ETRS89: at an official position (x72, y72) of a point P, the correction wanted is
//   (x72, y72) minus the position that Corvel's inverse uncorrected chain (orthometric height on
//   the Hayford ellipsoid) maps to P.
// The fit then rounds to the millimetre and moves single nodes by a millimetre while that lowers the
// sum of squares. The source grid's correction fades out across the border of the box, so the fit
// leaves out the outermost cells and the outermost ring of nodes is replaced by linear
// extrapolation from the two nearest interior nodes.
// N at every node of the one-minute grid: hBG18 sampled bilinearly by PROJ.
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "corvel_internal.h"
#include "grid_data.h"
#include "proj_pipelines.h"

namespace {

// Ellipsoidal height of the points that the fit matches (orthometric height h - N on the way back).
constexpr double kFitHeight = 95.0;
// Points per cell along each axis in the fit, at the centres of a regular subdivision.
constexpr int kPerCell = 6;

PJ* Create(PJ_CONTEXT* ctx, const char* def) {
  PJ* p = proj_create(ctx, def);
  if (!p) {
    std::fprintf(stderr, "generate_grids: PROJ cannot set up %s\n", def);
    std::exit(1);
  }
  return p;
}

bool Failed(double v) { return v == HUGE_VAL || !std::isfinite(v); }

// ETRS89 point that the uncorrected chain maps to (x, y) at ellipsoidal height h.
void SolveForward(double x, double y, double h, double* lat, double* lon) {
  double lat0, lon0;
  corvel::Lambert72UncorrectedToEtrs(x, y, h, &lat0, &lon0);
  *lat = lat0;
  *lon = lon0;
  for (int i = 0; i < 10; ++i) {
    double xc, yc;
    corvel::EtrsToLambert72Uncorrected(*lat, *lon, h, &xc, &yc);
    if (std::hypot(x - xc, y - yc) < 1e-7) return;
    double lat1, lon1;
    corvel::Lambert72UncorrectedToEtrs(xc, yc, h, &lat1, &lon1);
    *lat += lat0 - lat1;
    *lon += lon0 - lon1;
  }
  std::fprintf(stderr, "generate_grids: (%.0f, %.0f) did not converge\n", x, y);
  std::exit(1);
}

// Uncorrected position that the inverse chain maps to ETRS89 (lat, lon) with orthometric height H
// (h the ellipsoidal height of the point, used by the forward chain as the approximate inverse).
void SolveInverse(double lat, double lon, double h, double H, double* x, double* y) {
  double x0, y0;
  corvel::EtrsToLambert72Uncorrected(lat, lon, h, &x0, &y0);
  *x = x0;
  *y = y0;
  for (int i = 0; i < 10; ++i) {
    double la, lo;
    corvel::Lambert72UncorrectedToEtrs(*x, *y, H, &la, &lo);
    double x1, y1;
    corvel::EtrsToLambert72Uncorrected(la, lo, h, &x1, &y1);
    if (std::hypot(x0 - x1, y0 - y1) < 1e-7) return;
    *x += x0 - x1;
    *y += y0 - y1;
  }
  std::fprintf(stderr, "generate_grids: inverse at %.8f N %.8f E did not converge\n", lat, lon);
  std::exit(1);
}

// One point of the fit: the cell (j, k) of its lower-left node, its place (t, s) in the cell, and
// the corrections dX, dY wanted there.
struct Sample {
  int j, k;
  double t, s, dx, dy;
};

// Normal equations of the bilinear least-squares fit over the nodes (j, k), nine neighbours each.
class NormalEquations {
public:
  NormalEquations(int nu, int nv)
      : nu_(nu), nv_(nv), m_(nu * nv * 9, 0.0), b_{std::vector<double>(nu * nv), std::vector<double>(nu * nv)} {}

  void Add(const Sample& p) {
    int idx[4];
    double w[4];
    Corners(p, idx, w);
    for (int a = 0; a < 4; ++a) {
      for (int c = 0; c < 4; ++c) m_[idx[a] * 9 + Slot(idx[a], idx[c])] += w[a] * w[c];
      b_[0][idx[a]] += w[a] * p.dx;
      b_[1][idx[a]] += w[a] * p.dy;
    }
  }

  // Row i of the normal matrix times v.
  double Row(const std::vector<double>& v, int i) const {
    double sum = 0.0;
    const int j = i % nu_, k = i / nu_;
    for (int dk = -1; dk <= 1; ++dk)
      for (int dj = -1; dj <= 1; ++dj) {
        const int jj = j + dj, kk = k + dk;
        if (jj < 0 || kk < 0 || jj >= nu_ || kk >= nv_) continue;
        sum += m_[i * 9 + (dk + 1) * 3 + (dj + 1)] * v[kk * nu_ + jj];
      }
    return sum;
  }
  double Diagonal(int i) const { return m_[i * 9 + 4]; }

  // Conjugate gradients with a diagonal preconditioner; nodes without data stay 0.
  std::vector<double> Solve(int component) const {
    const int n = nu_ * nv_;
    const std::vector<double>& b = b_[component];
    std::vector<double> v(n, 0.0), r = b, z(n), p(n), q(n);
    auto active = [&](int i) { return Diagonal(i) > 0.0; };
    for (int i = 0; i < n; ++i) z[i] = active(i) ? r[i] / Diagonal(i) : 0.0;
    p = z;
    double rz = 0.0, bb = 0.0;
    for (int i = 0; i < n; ++i) rz += r[i] * z[i], bb += b[i] * b[i];
    for (int it = 0; it < 5000; ++it) {
      double pq = 0.0;
      for (int i = 0; i < n; ++i) {
        q[i] = active(i) ? Row(p, i) : 0.0;
        pq += p[i] * q[i];
      }
      const double alpha = rz / pq;
      double rr = 0.0;
      for (int i = 0; i < n; ++i) {
        v[i] += alpha * p[i];
        r[i] -= alpha * q[i];
        rr += r[i] * r[i];
      }
      if (rr <= 1e-26 * bb) return v;
      double rz1 = 0.0;
      for (int i = 0; i < n; ++i) {
        z[i] = active(i) ? r[i] / Diagonal(i) : 0.0;
        rz1 += r[i] * z[i];
      }
      for (int i = 0; i < n; ++i) p[i] = z[i] + (rz1 / rz) * p[i];
      rz = rz1;
    }
    std::fprintf(stderr, "generate_grids: the fit did not converge\n");
    std::exit(1);
  }

  // Whole millimetres: rounds v, then moves single nodes by 1 mm while that lowers the sum of squares.
  std::vector<double> RoundToMillimetre(const std::vector<double>& v, int component) const {
    const int n = nu_ * nv_;
    std::vector<double> mm(n);
    for (int i = 0; i < n; ++i) mm[i] = std::round(v[i] * 1000.0) / 1000.0;
    for (bool moved = true; moved;) {
      moved = false;
      for (int i = 0; i < n; ++i) {
        if (Diagonal(i) <= 0.0) continue;
        // Change of the sum of squares when node i moves by d: d^2 M_ii + 2 d (M v - b)_i.
        const double g = Row(mm, i) - b_[component][i];
        for (double d : {0.001, -0.001}) {
          if (d * d * Diagonal(i) + 2.0 * d * g < -1e-15) {
            mm[i] = std::round((mm[i] + d) * 1000.0) / 1000.0;
            moved = true;
            break;
          }
        }
      }
    }
    return mm;
  }

private:
  void Corners(const Sample& p, int idx[4], double w[4]) const {
    idx[0] = (p.k - 1) * nu_ + (p.j - 1);
    idx[1] = idx[0] + 1;
    idx[2] = idx[0] + nu_ + 1;
    idx[3] = idx[0] + nu_;
    w[0] = (1 - p.t) * (1 - p.s);
    w[1] = p.t * (1 - p.s);
    w[2] = p.t * p.s;
    w[3] = (1 - p.t) * p.s;
  }
  int Slot(int i, int other) const {
    const int dj = other % nu_ - i % nu_, dk = other / nu_ - i / nu_;
    return (dk + 1) * 3 + (dj + 1);
  }

  int nu_, nv_;
  std::vector<double> m_;
  std::vector<double> b_[2];
};

long RoundMm(double metres) { return std::lround(metres * 1000.0); }

void ReplaceRing(std::vector<double>& g, int nu, int nv) {
  auto at = [&](int j, int k) -> double& { return g[(k - 1) * nu + (j - 1)]; };
  for (int k = 2; k < nv; ++k) {
    at(1, k) = 2 * at(2, k) - at(3, k);
    at(nu, k) = 2 * at(nu - 1, k) - at(nu - 2, k);
  }
  for (int j = 2; j < nu; ++j) {
    at(j, 1) = 2 * at(j, 2) - at(j, 3);
    at(j, nv) = 2 * at(j, nv - 1) - at(j, nv - 2);
  }
  at(1, 1) = 2 * at(2, 2) - at(3, 3);
  at(nu, 1) = 2 * at(nu - 1, 2) - at(nu - 2, 3);
  at(1, nv) = 2 * at(2, nv - 1) - at(3, nv - 2);
  at(nu, nv) = 2 * at(nu - 1, nv - 1) - at(nu - 2, nv - 2);
}

void WriteArray(std::FILE* out, const char* type, const char* name, const std::vector<long>& mm) {
  std::fprintf(out, "const %s %s[%zu] = {\n", type, name, mm.size());
  for (size_t i = 0; i < mm.size(); ++i) {
    std::fprintf(out, "%s%ld,", i % 20 == 0 ? "" : " ", mm[i]);
    if (i % 20 == 19 || i + 1 == mm.size()) std::fputc('\n', out);
  }
  std::fprintf(out, "};\n\n");
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: generate_grids OUTPUT.cpp   (PROJ_DATA must hold the two GeoTIFF grids)\n");
    return 2;
  }
  PJ_CONTEXT* ctx = proj_context_create();
  PJ* l72 = Create(ctx, kL72Pipeline);
  PJ* geoid = Create(ctx, kGeoidPipeline);

  using corvel::kShiftNu;
  using corvel::kShiftNv;
  // The cells whose four nodes lie inside the outermost ring, kPerCell x kPerCell points each, every
  // point once for each direction.
  NormalEquations fit(kShiftNu, kShiftNv);
  for (int k = 2; k <= kShiftNv - 2; ++k) {
    for (int j = 2; j <= kShiftNu - 2; ++j) {
      for (int b = 0; b < kPerCell; ++b) {
        for (int a = 0; a < kPerCell; ++a) {
          const double t = (a + 0.5) / kPerCell, s = (b + 0.5) / kPerCell;
          const double x = 20000.0 + 2000.0 * (j - 1 + t), y = 20000.0 + 2000.0 * (k - 1 + s);
          double lat, lon;
          SolveForward(x, y, kFitHeight, &lat, &lon);
          const PJ_COORD official = proj_trans(l72, PJ_FWD, proj_coord(lon, lat, 0, 0));
          const PJ_COORD back = proj_trans(l72, PJ_INV, proj_coord(x, y, 0, 0));
          const PJ_COORD n = proj_trans(geoid, PJ_FWD, proj_coord(back.lp.lam, back.lp.phi, 0, 0));
          if (Failed(official.xy.x) || Failed(back.lp.lam) || Failed(n.xyz.z)) {
            std::fprintf(stderr, "generate_grids: no official value at (%.1f, %.1f)\n", x, y);
            return 1;
          }
          fit.Add({j, k, t, s, official.xy.x - x, official.xy.y - y});
          double ux, uy;
          SolveInverse(back.lp.phi, back.lp.lam, kFitHeight, kFitHeight - n.xyz.z, &ux, &uy);
          fit.Add({j, k, t, s, x - ux, y - uy});
        }
      }
    }
  }
  std::vector<double> dx = fit.RoundToMillimetre(fit.Solve(0), 0);
  std::vector<double> dy = fit.RoundToMillimetre(fit.Solve(1), 1);
  ReplaceRing(dx, kShiftNu, kShiftNv);
  ReplaceRing(dy, kShiftNu, kShiftNv);

  using corvel::kGeoidNu;
  using corvel::kGeoidNv;
  std::vector<long> nmm(kGeoidNu * kGeoidNv);
  // Node positions by successive addition, as the lookup places them.
  double lat = 48.5;
  const double dlon = (7.0 - 1.0) / (kGeoidNu - 1), dlat = (52.5 - 48.5) / (kGeoidNv - 1);
  for (int k = 1; k <= kGeoidNv; ++k, lat += dlat) {
    double lon = 1.0;
    for (int j = 1; j <= kGeoidNu; ++j, lon += dlon) {
      PJ_COORD r = proj_trans(geoid, PJ_FWD, proj_coord(lon, lat, 0, 0));
      if (r.xyz.z == HUGE_VAL || !std::isfinite(r.xyz.z)) {
        std::fprintf(stderr, "generate_grids: hBG18 has no value at %.6f E %.6f N\n", lon, lat);
        return 1;
      }
      nmm[(k - 1) * kGeoidNu + (j - 1)] = RoundMm(r.xyz.z);
    }
  }

  std::vector<long> dxmm, dymm;
  for (double v : dx) dxmm.push_back(RoundMm(v));
  for (double v : dy) dymm.push_back(RoundMm(v));

  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out,
               "// Generated by tools/corvel-grids/generate.sh from the BD72 -> ETRS89 shift grid and the hBG18\n"
               "// quasi-geoid of the Belgian national geographic institute (CC BY 4.0); see corvel/NOTICE.\n"
               "// Do not edit: run the generator again.\n"
               "#include \"grid_data.h\"\n\nnamespace corvel {\n\n");
  WriteArray(out, "std::int16_t", "kGridDxMm", dxmm);
  WriteArray(out, "std::int16_t", "kGridDyMm", dymm);
  WriteArray(out, "std::uint16_t", "kGridNMm", nmm);
  std::fprintf(out, "}  // namespace corvel\n");
  std::fclose(out);

  proj_destroy(l72);
  proj_destroy(geoid);
  proj_context_destroy(ctx);
  return 0;
}
