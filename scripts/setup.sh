#!/usr/bin/env bash
# Installs every Debian package the project needs. Run as root; does nothing when all is there.
set -euo pipefail
packages=(
  cmake ninja-build g++ make pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  wine wine64 xvfb xauth xdotool imagemagick
  libshp-dev shapelib
  python3 python3-ezdxf
  proj-bin libproj-dev
  fonts-wine ghostscript           # the editor's caption symbols; printed pages as text
  clang-format                     # the house style (scripts/format.sh)
  clang libclang-rt-14-dev         # fuzz targets (libFuzzer)
  libcgal-dev gdal-bin             # references for benchmarks only (bench/)
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=900 update -qq
apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
