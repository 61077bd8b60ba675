#!/usr/bin/env bash
# Sets up, builds the native Linux target and runs the example job: the plug-in
# `main` loaded into the stand-in host simhost registers SARVIK_PUNTEN, makes
# survey points with m_punt, reads them back with entget and toggles the flag
# with set_sarvik_s / get_sarvik_s. Prints the host's transcript.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
bash scripts/setup.sh
# Build messages go to standard error; standard output carries the transcript.
cmake --preset linux >&2
cmake --build --preset linux -j "$(nproc)" >&2
exec build/linux/bin/simhost --load build/linux/bin/main_brx.so examples/survey_points.lsp
