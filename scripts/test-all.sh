#!/usr/bin/env bash
# Sets up, builds both targets and runs every test: native Linux (with sanitizers), a short run of
# every fuzz target, and Windows under Wine.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
bash scripts/setup.sh
jobs=${SURVEY_JOBS:-$(nproc)}

status=0
# House style first: unformatted C and C++ code fails the run (the tests still run).
SURVEY_JOBS=$jobs bash scripts/format.sh --check || status=1

cmake --preset linux >/dev/null
cmake --build --preset linux -j "$jobs"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

ctest --preset linux -j "$jobs" || status=1
# Every fuzz target for a few seconds from its seeds (clang, libFuzzer, ASan + UBSan).
SURVEY_JOBS=$jobs bash scripts/fuzz.sh "${SURVEY_FUZZ_SECONDS:-5}" || status=1

source scripts/wine-env.sh
# One persistent wineserver for the whole Windows run: each test then starts in well under a second.
wine_session_ready
trap '"$SURVEY_WINESERVER" -k 2>/dev/null || true' EXIT
ctest --preset windows -j "$jobs" || status=1
exit $status
