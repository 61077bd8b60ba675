#!/usr/bin/env bash
# Formats the project's own C and C++ files with clang-format (.clang-format).
#   bash scripts/format.sh           rewrites them in place
#   bash scripts/format.sh --check   changes nothing; fails and lists the files that need formatting
# SURVEY_JOBS limits the clang-format processes at once (default: every core).
# Generated files and third-party sources are left as they are.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mode=${1:-}
jobs=${SURVEY_JOBS:-$(nproc)}
mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' \
  ':!:third_party/**' ':!:corvel/src/grid_data.cpp')
[ ${#files[@]} -gt 0 ] || exit 0
if [ "$mode" = "--check" ]; then
  report=$(mktemp)
  trap 'rm -f "$report"' EXIT
  if ! printf '%s\0' "${files[@]}" | xargs -0 -P "$jobs" -n 16 clang-format --dry-run -Werror 2>"$report"; then
    grep -oE '^[^:]+:[0-9]+:[0-9]+: error' "$report" | cut -d: -f1 | sort -u | sed 's/^/needs formatting: /'
    echo "format: run 'bash scripts/format.sh' and commit the result" >&2
    exit 1
  fi
  echo "format: ${#files[@]} files formatted as .clang-format says"
else
  printf '%s\0' "${files[@]}" | xargs -0 -P "$jobs" -n 16 clang-format -i
fi
