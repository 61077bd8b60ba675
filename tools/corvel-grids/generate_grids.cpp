// Derives Corvel's compiled-in grids from the two grids of the Belgian national geographic
// institute (CC BY 4.0) through PROJ, and writes corvel/src/grid_data.cpp. Run by hand with
// generate.sh; the build never runs it.
//
// dX, dY at every node (x, y) of the Lambert 72 grid: the official Lambert 72 position of the ETRS89
// point P that Corvel's uncorrected chain maps to (x, y) at ellipsoidal height 95 m, minus (x, y).
// The official position is PROJ's BD72 -> ETRS89 shift grid (inverse) followed by the Lambert 72
// projection. The outermost ring of nodes is replaced by linear extrapolation from the two nearest
// interior nodes, as the source grid fades out across that border.
// N at every node of the one-minute grid: hBG18 sampled bilinearly by PROJ.
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "corvel_internal.h"
#include "grid_data.h"

namespace {

const char* kL72Pipeline =
    "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
    "+step +inv +proj=hgridshift +grids=be_ign_bd72lb72_etrs89lb08.tif "
    "+step +proj=lcc +lat_0=90 +lon_0=4.36748666666667 +lat_1=51.1666672333333 +lat_2=49.8333339 "
    "+x_0=150000.013 +y_0=5400088.438 +ellps=intl";
const char* kGeoidPipeline =
    "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
    "+step +proj=vgridshift +grids=be_ign_hBG18.tif +multiplier=1";

constexpr double kNodeHeight = 95.0;

PJ* Create(PJ_CONTEXT* ctx, const char* def) {
    PJ* p = proj_create(ctx, def);
    if (!p) {
        std::fprintf(stderr, "generate_grids: PROJ cannot set up %s\n", def);
        std::exit(1);
    }
    return p;
}

// ETRS89 point that the uncorrected chain maps to (x, y) at the node height.
void SolveNode(double x, double y, double* lat, double* lon) {
    double lat0, lon0;
    corvel::Lambert72UncorrectedToEtrs(x, y, kNodeHeight, &lat0, &lon0);
    *lat = lat0;
    *lon = lon0;
    for (int i = 0; i < 10; ++i) {
        double xc, yc;
        corvel::EtrsToLambert72Uncorrected(*lat, *lon, kNodeHeight, &xc, &yc);
        if (std::hypot(x - xc, y - yc) < 1e-7) return;
        double lat1, lon1;
        corvel::Lambert72UncorrectedToEtrs(xc, yc, kNodeHeight, &lat1, &lon1);
        *lat += lat0 - lat1;
        *lon += lon0 - lon1;
    }
    std::fprintf(stderr, "generate_grids: node (%.0f, %.0f) did not converge\n", x, y);
    std::exit(1);
}

long RoundMm(double metres) {
    return std::lround(metres * 1000.0);
}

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

}  // namespace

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
    std::vector<double> dx(kShiftNu * kShiftNv), dy(kShiftNu * kShiftNv);
    int outside = 0;
    double x = 20000.0, y = 20000.0;
    for (int k = 1; k <= kShiftNv; ++k, y += 2000.0) {
        x = 20000.0;
        for (int j = 1; j <= kShiftNu; ++j, x += 2000.0) {
            double lat, lon;
            SolveNode(x, y, &lat, &lon);
            PJ_COORD c = proj_coord(lon, lat, 0, 0);
            proj_errno_reset(l72);
            PJ_COORD r = proj_trans(l72, PJ_FWD, c);
            const bool ring = j == 1 || k == 1 || j == kShiftNu || k == kShiftNv;
            const int idx = (k - 1) * kShiftNu + (j - 1);
            if (r.xy.x == HUGE_VAL || !std::isfinite(r.xy.x)) {
                if (!ring) ++outside;
                dx[idx] = dy[idx] = 0.0;
                continue;
            }
            dx[idx] = r.xy.x - x;
            dy[idx] = r.xy.y - y;
        }
    }
    if (outside) {
        std::fprintf(stderr, "generate_grids: %d interior nodes fall outside the shift grid\n", outside);
        return 1;
    }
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
