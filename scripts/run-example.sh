#!/usr/bin/env bash
# Sets up, builds the optimised native target (preset `release`, build/release) and
# runs the example job, a surveyor's day in one run: survey_day_data writes a survey
# of about three thousand points in Lambert 72 (fixed seed) with a ditch and a site
# boundary; the plug-in `main`, loaded into the stand-in host simhost, makes them
# survey points, builds the surface, draws contours and elevation bands, reports
# limits, areas and volumes, checks a small map network and converts one ETRS89
# position (examples/survey_day.lsp). Prints the host's transcript and the time of
# the run, and saves the drawing as DXF (build/release/example.dxf, or the file given).
# Only the programs the job runs are built (with what they link): the test programs
# are built and run by scripts/test-all.sh, on the sanitizer build.
# SURVEY_JOBS limits the build's jobs (default: every core).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$top/build/release
drawing=$(realpath -m "${1:-$build/example.dxf}")
cd "$top"
bash scripts/setup.sh
# Build messages go to standard error; standard output carries the transcript.
cmake --preset release >&2
cmake --build --preset release -j "${SURVEY_JOBS:-$(nproc)}" --target simhost_program main_brx survey_day_data >&2
mkdir -p "$build/examples"
data=$build/examples/survey_day_points.lsp
start=$(date +%s.%N)
"$build/bin/survey_day_data" > "$data"
# The prompt language of the installation is Dutch (examples/survey_day.reg); the
# progress counter of the triangulation is shown as its last count.
"$build/bin/simhost" --load "$build/bin/main_brx.so" --registry examples/survey_day.reg \
  --save "$drawing" "$data" examples/survey_day.lsp |
  perl -pe 's/(?:\rProcessing: \d+ from \d+\.\.\.)+(\rProcessing: \d+ from \d+\.\.\.)/$1/g'
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" 'BEGIN { printf "\n-- the whole chain ran in %.1f s\n", e - s }'
echo "Drawing saved as $drawing" >&2
