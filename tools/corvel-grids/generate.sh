#!/usr/bin/env bash
# Regenerates corvel/src/grid_data.cpp from the Belgian grids through PROJ (Debian's proj-bin and
# libproj-dev). Run by hand: bash tools/corvel-grids/generate.sh [folder with the GeoTIFF grids]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
grids=${1:-/work/shared/data/geodesy}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O2 -fno-fast-math -I"$top/corvel/src" \
  "$top/tools/corvel-grids/generate_grids.cpp" "$top/corvel/src/projections.cpp" "$top/corvel/src/geodesy.cpp" \
  -o "$work/generate_grids" $(pkg-config --cflags --libs proj)
PROJ_DATA="$grids:/usr/share/proj" PROJ_NETWORK=OFF "$work/generate_grids" "$top/corvel/src/grid_data.cpp"
echo "wrote corvel/src/grid_data.cpp"
